#include "platform/ui/MapView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Views kept for reuse per identifier.
constexpr size_t kMaximumQueuedViews = 64;

bool isValidRegion(const CoordinateRegion& region) {
    return isValidCoordinate(region.center) && std::isfinite(region.span.latitudeDelta) &&
           std::isfinite(region.span.longitudeDelta) && region.span.latitudeDelta >= 0.0 &&
           region.span.longitudeDelta >= 0.0;
}

double mix(double from, double to, double p) {
    return from + (to - from) * p;
}

} // namespace

MapView::MapView() : MapView(Rect(0.0, 0.0, 320.0, 480.0)) {}

MapView::MapView(const Rect& frame) : View(frame) {
    m_region = {{0.0, 0.0}, {180.0, 360.0}};
    m_regionFrom = m_region;
    setClipsToBounds(true);
}

MapView::~MapView() = default;

void MapView::setDelegate(const std::shared_ptr<MapViewDelegate>& delegate) {
    m_delegate = delegate;
    if (delegate)
        resolveForDelegate();
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    if (!isValidRegion(region)) {
        Log::write("The map refused a region off the earth: " + std::to_string(region.center.latitude) +
                   ", " + std::to_string(region.center.longitude));
        return;
    }
    CoordinateRegion target = region;
    target.span.latitudeDelta = std::min(target.span.latitudeDelta, 180.0);
    target.span.longitudeDelta = std::min(target.span.longitudeDelta, 360.0);
    if (animated) {
        m_regionFrom = presentationRegion();
        m_regionAnimationStart = Clock::current().now();
        m_regionAnimationDuration = kRegionAnimationDuration;
    } else {
        m_regionAnimationDuration = 0.0;
    }
    m_region = target;
    setNeedsLayout();
    setNeedsDisplay();
}

void MapView::setCenterCoordinate(const Coordinate& center, bool animated) {
    setRegion({center, m_region.span}, animated);
}

void MapView::showAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations, bool animated) {
    std::vector<Coordinate> coordinates;
    for (const auto& annotation : annotations)
        if (annotation)
            coordinates.push_back(annotation->coordinate());
    if (auto region = coordinateRegionFitting(coordinates, kFitMarginFraction, kFitMinimumMeters))
        setRegion(*region, animated);
}

CoordinateRegion MapView::presentationRegion() const {
    if (!isAnimatingRegion())
        return m_region;
    double t = (Clock::current().now() - m_regionAnimationStart) / m_regionAnimationDuration;
    t = std::clamp(t, 0.0, 1.0);
    const double p = t * t * (3.0 - 2.0 * t);
    return {{mix(m_regionFrom.center.latitude, m_region.center.latitude, p),
             mix(m_regionFrom.center.longitude, m_region.center.longitude, p)},
            {mix(m_regionFrom.span.latitudeDelta, m_region.span.latitudeDelta, p),
             mix(m_regionFrom.span.longitudeDelta, m_region.span.longitudeDelta, p)}};
}

bool MapView::isAnimatingRegion() const {
    return m_regionAnimationDuration > 0.0 &&
           Clock::current().now() < m_regionAnimationStart + m_regionAnimationDuration;
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    const auto list = annotations; // may be the map's own list
    std::vector<std::shared_ptr<Annotation>> added;
    for (const auto& annotation : list) {
        if (!annotation || m_entries.count(annotation->identity()))
            continue;
        m_annotations.push_back(annotation);
        m_entries[annotation->identity()] = {annotation, nullptr, false};
        added.push_back(annotation);
    }
    const auto delegate = this->delegate();
    std::vector<std::shared_ptr<AnnotationView>> views;
    for (const auto& annotation : added) {
        auto view = makeView(annotation, delegate);
        // The delegate may have removed the annotation again while it made the view.
        auto it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || it->second.annotation != annotation || it->second.view)
            continue;
        it->second.view = view;
        it->second.askedDelegate = delegate != nullptr;
        addSubview(view);
        views.push_back(view);
    }
    if (delegate && self && !views.empty())
        delegate->mapViewDidAddAnnotationViews(self, views);
    setNeedsLayout();
}

std::shared_ptr<AnnotationView> MapView::makeView(const std::shared_ptr<Annotation>& annotation,
                                                  const std::shared_ptr<MapViewDelegate>& delegate) {
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    std::shared_ptr<AnnotationView> view;
    if (delegate && self)
        view = delegate->mapViewViewForAnnotation(self, annotation);
    if (!view)
        return std::make_shared<PinAnnotationView>(annotation, std::string());
    if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    return view;
}

void MapView::resolveForDelegate() {
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    const auto delegate = this->delegate();
    if (!self || !delegate)
        return;
    std::vector<std::shared_ptr<AnnotationView>> views;
    const auto annotations = m_annotations;
    for (const auto& annotation : annotations) {
        auto it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || it->second.askedDelegate)
            continue;
        it->second.askedDelegate = true;
        auto view = makeView(annotation, delegate);
        it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || it->second.annotation != annotation)
            continue;
        if (it->second.view && it->second.view != view)
            it->second.view->removeFromSuperview();
        it->second.view = view;
        addSubview(view);
        views.push_back(view);
    }
    if (!views.empty())
        delegate->mapViewDidAddAnnotationViews(self, views);
    const auto overlays = m_overlays;
    for (const auto& overlay : overlays)
        if (!m_renderers.count(overlay.get()))
            if (auto renderer = delegate->mapViewRendererForOverlay(self, overlay))
                if (std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
                    m_renderers[overlay.get()] = renderer;
    setNeedsLayout();
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    removeAnnotationWithIdentity(annotation ? annotation->identity() : nullptr);
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    const auto list = annotations; // may be the map's own list
    for (const auto& annotation : list)
        removeAnnotation(annotation);
}

void MapView::removeAnnotationWithIdentity(const void* identity) {
    auto it = m_entries.find(identity);
    if (!identity || it == m_entries.end())
        return;
    auto view = it->second.view;
    m_entries.erase(it);
    m_annotations.erase(std::remove_if(m_annotations.begin(), m_annotations.end(),
                                       [&](const auto& a) { return a->identity() == identity; }),
                        m_annotations.end());
    enqueue(view);
}

void MapView::enqueue(const std::shared_ptr<AnnotationView>& view) {
    if (!view)
        return;
    view->removeFromSuperview();
    view->setAnnotation(nullptr);
    if (view->reuseIdentifier().empty())
        return;
    auto& queue = m_reuseQueues[view->reuseIdentifier()];
    if (queue.size() < kMaximumQueuedViews && std::find(queue.begin(), queue.end(), view) == queue.end())
        queue.push_back(view);
}

std::shared_ptr<AnnotationView> MapView::viewWithIdentity(const void* identity) const {
    auto it = m_entries.find(identity);
    return identity && it != m_entries.end() ? it->second.view : nullptr;
}

std::shared_ptr<AnnotationView>
MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    auto it = m_reuseQueues.find(identifier);
    if (it == m_reuseQueues.end() || it->second.empty())
        return nullptr;
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
        return;
    m_overlays.push_back(overlay);
    setNeedsDisplay();
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    if (auto delegate = this->delegate(); delegate && self)
        if (auto renderer = delegate->mapViewRendererForOverlay(self, overlay))
            if (std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
                m_renderers[overlay.get()] = renderer;
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& overlay) {
    auto it = std::find(m_overlays.begin(), m_overlays.end(), overlay);
    if (!overlay || it == m_overlays.end())
        return;
    m_overlays.erase(it);
    m_renderers.erase(overlay.get());
    setNeedsDisplay();
}

void MapView::removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays) {
    const auto list = overlays; // may be the map's own list
    for (const auto& overlay : list)
        removeOverlay(overlay);
}

std::shared_ptr<OverlayRenderer> MapView::rendererForOverlay(const std::shared_ptr<Overlay>& overlay) const {
    auto it = m_renderers.find(overlay.get());
    return it == m_renderers.end() ? nullptr : it->second;
}

Point MapView::convertCoordinateToPoint(const Coordinate& coordinate) const {
    const CoordinateRegion region = presentationRegion();
    const Rect b = bounds();
    const double x = region.span.longitudeDelta > 0.0
                         ? (coordinate.longitude - region.center.longitude) / region.span.longitudeDelta
                         : 0.0;
    const double y = region.span.latitudeDelta > 0.0
                         ? (region.center.latitude - coordinate.latitude) / region.span.latitudeDelta
                         : 0.0;
    return {b.minX() + b.width() * (0.5 + x), b.minY() + b.height() * (0.5 + y)};
}

void MapView::layoutSubviews() {
    for (const auto& annotation : m_annotations) {
        auto it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || !it->second.view)
            continue;
        const Point p = convertCoordinateToPoint(annotation->coordinate());
        if (std::isfinite(p.x) && std::isfinite(p.y))
            it->second.view->setCenter(p);
    }
}

} // namespace platform
