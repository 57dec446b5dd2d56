/*
 * Implements a map view whose state is a target region with an optional timed animation from an
 * earlier region, annotations with marker views keyed by annotation identity, one selection with
 * its callout, reuse queues per identifier, and overlays with renderers. A tap recogniser and a
 * pan recogniser reach the map through their view. Panning and zooming project the animated region
 * and call setRegion without animation. Region and annotation changes mark layout, and
 * layoutSubviews places the markers and refreshes the callout. The delegate supplies views and
 * renderers, and the map checks its entries again after every delegate call.
 */
#include "platform/ui/MapView.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Views kept for reuse per identifier.
constexpr size_t kMaximumQueuedViews = 64;
// Between the callout and its marker, and between the callout and the map's edges.
constexpr double kCalloutGap = 4.0;
// zoomBy refines the centre and the scale for at most this many rounds, stopping earlier once the
// centre moves less than 1e-13 degrees.
constexpr int kZoomSettleSteps = 12;

// Refuses centres off the earth and spans that are negative or not finite; spans above 180 or 360
// pass here and are capped by setRegion.
bool isValidRegion(const CoordinateRegion& region) {
    return isValidCoordinate(region.center) && std::isfinite(region.span.latitudeDelta) &&
           std::isfinite(region.span.longitudeDelta) && region.span.latitudeDelta >= 0.0 &&
           region.span.longitudeDelta >= 0.0;
}

// Linear interpolation: p 0 gives from, and p 1 gives to.
double mix(double from, double to, double p) {
    return from + (to - from) * p;
}

// The closest place on the earth: latitudes stop at the poles, longitudes go round.
Coordinate ontoEarth(Coordinate c) {
    c.latitude = std::clamp(c.latitude, -90.0, 90.0);
    // std::remainder maps into [-180, 180] (190 becomes -170), and 180 is folded onto -180 so that
    // the meridian has a single value.
    c.longitude = std::remainder(c.longitude, 360.0);
    if (c.longitude == 180.0)
        c.longitude = -180.0;
    return c;
}

// Touches that start on a control inside the map (a callout's button) are the control's.
bool touchesMap(GestureRecognizer& recognizer) {
    auto self = std::dynamic_pointer_cast<MapView>(recognizer.view());
    if (!self)
        return false;
    // Walks from the deepest view under the touch up to the map; any Control on that chain owns
    // the touch, so the recogniser does not begin.
    for (auto v = self->hitTest(recognizer.locationInView(self)); v && v != self; v = v->superview())
        if (std::dynamic_pointer_cast<Control>(v))
            return false;
    return true;
}

} // namespace

// With no frame, the map starts 320 by 480 points.
MapView::MapView() : MapView(Rect(0.0, 0.0, 320.0, 480.0)) {}

MapView::MapView(const Rect& frame) : View(frame) {
    // Starts on the whole world, and m_regionFrom starts equal to it so that interpolating from it
    // changes nothing.
    m_region = {{0.0, 0.0}, {180.0, 360.0}};
    m_regionFrom = m_region;
    setClipsToBounds(true);
    // Taps select markers; a control inside the map keeps its own taps. The recogniser reaches the
    // map through its view: the map is not yet shared here.
    m_tapRecognizer = std::make_shared<TapGestureRecognizer>();
    m_tapRecognizer->setShouldBeginHandler(touchesMap);
    m_tapRecognizer->addAction([](const Sender& sender) {
        // The sender carries the recogniser as a shared_ptr inside a std::any; any other payload
        // is ignored.
        const auto* recognizer = std::any_cast<std::shared_ptr<GestureRecognizer>>(&sender);
        if (!recognizer || !*recognizer)
            return;
        // The closure finds the map again through the recogniser's view, so it holds no pointer to
        // the map itself.
        if (auto self = std::dynamic_pointer_cast<MapView>((*recognizer)->view()))
            self->handleTap((*recognizer)->locationInView(self));
    });
    addGestureRecognizer(m_tapRecognizer);
    m_panRecognizer = std::make_shared<PanGestureRecognizer>();
    // A drag from the map's side edges is left to what holds the map, so that pages around a map
    // as wide as they are can still be swiped.
    m_panRecognizer->setShouldBeginHandler([](GestureRecognizer& recognizer) {
        auto self = std::dynamic_pointer_cast<MapView>(recognizer.view());
        if (!self || !touchesMap(recognizer))
            return false;
        // translationInView(nullptr) is the drag so far, so subtracting it from the current
        // location gives the point where the finger first came down.
        const Point moved = static_cast<PanGestureRecognizer&>(recognizer).translationInView(nullptr);
        const Point at = recognizer.locationInView(self);
        const double startX = at.x - moved.x;
        const Rect b = self->bounds();
        // A band of kSideEdgeWidth points is kept free inside each side edge; a drag that starts
        // in it never begins the pan.
        return startX >= b.minX() + kSideEdgeWidth && startX <= b.maxX() - kSideEdgeWidth;
    });
    m_panRecognizer->addAction([](const Sender& sender) {
        const auto* recognizer = std::any_cast<std::shared_ptr<GestureRecognizer>>(&sender);
        if (!recognizer || !*recognizer)
            return;
        if (auto self = std::dynamic_pointer_cast<MapView>((*recognizer)->view()))
            self->handlePan(static_cast<PanGestureRecognizer&>(**recognizer));
    });
    addGestureRecognizer(m_panRecognizer);
}

void MapView::handlePan(PanGestureRecognizer& recognizer) {
    // The region at Began is kept, and each later change is measured from it, so the pan does not
    // build on the rounding of intermediate regions.
    if (recognizer.state() == GestureRecognizerState::Began)
        m_panStartRegion = animatedRegion();
    // A cancelled pan leaves the map wherever the last change put it.
    if (recognizer.state() == GestureRecognizerState::Cancelled)
        return;
    const Size size = bounds().size;
    if (size.width <= 0.0 || size.height <= 0.0)
        return;
    // The place under the finger when it went down stays under it, and the scale (the zoom) stays:
    // the region becomes what the map shows there.
    const Point moved = recognizer.translationInView(nullptr);
    const MapProjection p = mapProjectionFitting(m_panStartRegion, bounds());
    if (!(p.scale > 0.0) || !std::isfinite(p.scale))
        return;
    // The starting centre is projected and moved against the finger, then turned back into a
    // coordinate: a drag 10 points to the right puts the centre 10 points further west.
    const Point centre = p.pointForCoordinate(m_panStartRegion.center);
    const Coordinate center = ontoEarth(p.coordinateForPoint({centre.x - moved.x, centre.y - moved.y}));
    // The scale of the starting region is kept, so only the position changes, and without
    // animation.
    setRegion(coordinateRegionAtScale(center, p.scale, size), false);
}

// A factor above 1 zooms in: 2 halves both spans. The anchor is a point in the bounds whose
// coordinate stays under it.
void MapView::zoomBy(double factor, Point anchor) {
    const Size size = bounds().size;
    if (!std::isfinite(factor) || factor <= 0.0 || size.width <= 0.0 || size.height <= 0.0)
        return;
    const CoordinateRegion from = animatedRegion();
    const MapProjection before = mapProjectionFitting(from, bounds());
    if (!(before.scale > 0.0) || !std::isfinite(before.scale))
        return;
    // The coordinate under the anchor, read from the projection as the map is drawn now.
    const Coordinate place = before.coordinateForPoint(anchor);
    CoordinateRegion region;
    region.span.latitudeDelta = std::min(from.span.latitudeDelta / factor, 180.0);
    region.span.longitudeDelta = std::min(from.span.longitudeDelta / factor, 360.0);
    region.center = from.center;
    // The centre that keeps the place under the anchor at the new scale. The scale that fits the
    // spans changes a little with the centre's latitude, so the two are settled together.
    for (int step = 0; step < kZoomSettleSteps; ++step) {
        const double scale = mapProjectionFitting(region, bounds()).scale;
        if (!(scale > 0.0) || !std::isfinite(scale))
            return;
        // Solves for the centre's Mercator position that puts the place at the anchor: the
        // anchor's offset from the middle in points, divided by the scale, is its offset in
        // Mercator units.
        const double cx = mercatorX(place.longitude) - (anchor.x - bounds().midX()) / scale;
        const double cy = mercatorY(place.latitude) - (anchor.y - bounds().midY()) / scale;
        const Coordinate center = ontoEarth({latitudeOfMercatorY(cy), longitudeOfMercatorX(cx)});
        const bool settled = std::fabs(center.latitude - region.center.latitude) < 1e-13 &&
                             std::fabs(center.longitude - region.center.longitude) < 1e-13;
        region.center = center;
        if (settled)
            break;
    }
    // Applied without animation, so repeated zoom steps start from where the map is.
    setRegion(region, false);
}

MapView::~MapView() = default;

void MapView::setDelegate(const std::shared_ptr<MapViewDelegate>& delegate) {
    // Clearing the delegate keeps the views it supplied earlier; setting one asks it about
    // anything it has not yet been asked about.
    m_delegate = delegate;
    if (delegate)
        resolveForDelegate();
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    // An invalid region is logged and dropped, leaving the current region and any running
    // animation untouched.
    if (!isValidRegion(region)) {
        Log::write("The map refused a region off the earth: " + std::to_string(region.center.latitude) +
                   ", " + std::to_string(region.center.longitude));
        return;
    }
    CoordinateRegion target = region;
    target.span.latitudeDelta = std::min(target.span.latitudeDelta, 180.0);
    target.span.longitudeDelta = std::min(target.span.longitudeDelta, 360.0);
    if (animated) {
        // Starts from where the map is drawn now, so a new animation begun mid-way continues
        // without a jump.
        m_regionFrom = animatedRegion();
        m_regionAnimationStart = Clock::current().now();
        m_regionAnimationDuration = kRegionAnimationDuration;
    } else {
        // A duration of 0 ends any running animation, and animatedRegion then returns the target.
        m_regionAnimationDuration = 0.0;
    }
    m_region = target;
    setNeedsLayout();
    setNeedsDisplay();
}

void MapView::setCenterCoordinate(const Coordinate& center, bool animated) {
    // Keeps the target span, not the one being drawn during an animation.
    setRegion({center, m_region.span}, animated);
}

void MapView::showAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations, bool animated) {
    std::vector<Coordinate> coordinates;
    for (const auto& annotation : annotations)
        if (annotation)
            coordinates.push_back(annotation->coordinate());
    // Null annotations are skipped; if no valid coordinate is left, the region stays as it is.
    if (auto region = coordinateRegionFitting(coordinates, kFitMarginFraction, kFitMinimumMeters))
        setRegion(*region, animated);
}

CoordinateRegion MapView::presentationRegion() const {
    // The region being drawn, widened to the view's proportions.
    return regionThatFits(animatedRegion());
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
    return coordinateRegionThatFits(region, bounds().size);
}

MapProjection MapView::projection() const {
    return mapProjectionFitting(animatedRegion(), bounds());
}

CoordinateRegion MapView::animatedRegion() const {
    if (!isAnimatingRegion())
        return m_region;
    // Smoothstep easing: t 0.25 gives p 0.15625 and t 0.5 gives 0.5, so the motion starts and ends
    // slowly; centre and spans are mixed separately in degrees.
    double t = (Clock::current().now() - m_regionAnimationStart) / m_regionAnimationDuration;
    t = std::clamp(t, 0.0, 1.0);
    const double p = t * t * (3.0 - 2.0 * t);
    return {{mix(m_regionFrom.center.latitude, m_region.center.latitude, p),
             mix(m_regionFrom.center.longitude, m_region.center.longitude, p)},
            {mix(m_regionFrom.span.latitudeDelta, m_region.span.latitudeDelta, p),
             mix(m_regionFrom.span.longitudeDelta, m_region.span.longitudeDelta, p)}};
}

bool MapView::isAnimatingRegion() const {
    // A zero duration never counts as animating, which also keeps animatedRegion from dividing by
    // it.
    return m_regionAnimationDuration > 0.0 &&
           Clock::current().now() < m_regionAnimationStart + m_regionAnimationDuration;
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    // self is null when no shared_ptr owns the map; views are still made then, but the delegate is
    // neither asked nor told.
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    const auto list = annotations; // may be the map's own list
    std::vector<std::shared_ptr<Annotation>> added;
    for (const auto& annotation : list) {
        // Null annotations and identities already present are skipped, including repeats within
        // the same list.
        if (!annotation || m_entries.count(annotation->identity()))
            continue;
        m_annotations.push_back(annotation);
        // All new entries are recorded before any view is made, and each starts without a view and
        // marked as not yet asked.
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
        // A view made without a delegate counts as not asked, so resolveForDelegate asks again
        // once a delegate is set.
        it->second.askedDelegate = delegate != nullptr;
        addSubview(view);
        views.push_back(view);
    }
    if (delegate && self && !views.empty())
        delegate->mapViewDidAddAnnotationViews(self, views);
    setNeedsLayout();
}

// Without a delegate, or when it returns null, a PinAnnotationView with an empty reuse identifier
// is made, which enqueue never keeps.
std::shared_ptr<AnnotationView> MapView::makeView(const std::shared_ptr<Annotation>& annotation,
                                                  const std::shared_ptr<MapViewDelegate>& delegate) {
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    std::shared_ptr<AnnotationView> view;
    if (delegate && self)
        view = delegate->mapViewViewForAnnotation(self, annotation);
    if (!view)
        return std::make_shared<PinAnnotationView>(annotation, std::string());
    // A view the delegate hands back, such as a dequeued one, is rebound when it points at another
    // annotation.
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
    // Copied because the delegate may add or remove annotations during the loop.
    const auto annotations = m_annotations;
    for (const auto& annotation : annotations) {
        auto it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || it->second.askedDelegate)
            continue;
        // Marked before the delegate call, so a nested call into this method does not ask about it
        // twice.
        it->second.askedDelegate = true;
        auto view = makeView(annotation, delegate);
        // Looked up again because the delegate may have removed or replaced the annotation.
        it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || it->second.annotation != annotation)
            continue;
        // The earlier view loses its selection and leaves the map without being queued for reuse.
        if (it->second.view && it->second.view != view) {
            it->second.view->m_selected = false;
            it->second.view->removeFromSuperview();
        }
        it->second.view = view;
        addSubview(view);
        views.push_back(view);
        // The selection stays with the annotation, in its new view.
        if (it->first == m_selected) {
            // A disabled new view cannot hold the selection, so the selection is cleared; the
            // callout is brought up to date right after the loop.
            if (view->isEnabled())
                view->m_selected = true;
            else
                m_selected = nullptr;
        }
    }
    updateCallout();
    if (!views.empty())
        delegate->mapViewDidAddAnnotationViews(self, views);
    const auto overlays = m_overlays;
    // Overlays that already have a renderer are skipped, and a renderer is kept only if its
    // overlay is still on the map after the delegate returns.
    for (const auto& overlay : overlays)
        if (!m_renderers.count(overlay.get()))
            if (auto renderer = delegate->mapViewRendererForOverlay(self, overlay))
                if (std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
                    m_renderers[overlay.get()] = renderer;
    setNeedsLayout();
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    // A null annotation becomes a null identity, which removeAnnotationWithIdentity ignores.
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
    // Deselecting first removes the callout while the entry still exists.
    if (identity == m_selected)
        deselectAnnotationWithIdentity(identity, false);
    auto view = it->second.view;
    m_entries.erase(it);
    m_annotations.erase(std::remove_if(m_annotations.begin(), m_annotations.end(),
                                       [&](const auto& a) { return a->identity() == identity; }),
                        m_annotations.end());
    // The marker view leaves the map and may go into a reuse queue.
    enqueue(view);
}

void MapView::enqueue(const std::shared_ptr<AnnotationView>& view) {
    if (!view)
        return;
    // Every view leaves the map, drops its annotation and loses its selection; only views with a
    // non-empty reuse identifier are kept, at most 64 per identifier, each once.
    view->removeFromSuperview();
    view->setAnnotation(nullptr);
    view->m_selected = false;
    if (view->reuseIdentifier().empty())
        return;
    auto& queue = m_reuseQueues[view->reuseIdentifier()];
    if (queue.size() < kMaximumQueuedViews && std::find(queue.begin(), queue.end(), view) == queue.end())
        queue.push_back(view);
}

std::vector<std::shared_ptr<Annotation>> MapView::selectedAnnotations() const {
    auto it = m_entries.find(m_selected);
    // Returns at most one annotation, since the map keeps a single selection.
    if (!m_selected || it == m_entries.end())
        return {};
    return {it->second.annotation};
}

void MapView::selectAnnotationWithIdentity(const void* identity, bool animated) {
    (void)animated; // the callout shows at once either way
    auto it = m_entries.find(identity);
    // Unknown identities and the current selection are ignored; a missing or disabled marker
    // cannot be selected, and the previous selection is kept in that case.
    if (!identity || it == m_entries.end() || identity == m_selected)
        return;
    const auto view = it->second.view;
    if (!view || !view->isEnabled())
        return;
    if (m_selected)
        deselectAnnotationWithIdentity(m_selected, animated);
    m_selected = identity;
    view->m_selected = true;
    updateCallout();
}

void MapView::deselectAnnotationWithIdentity(const void* identity, bool animated) {
    (void)animated;
    // Only the current selection can be deselected; any other identity is ignored.
    if (!identity || identity != m_selected)
        return;
    m_selected = nullptr;
    if (auto it = m_entries.find(identity); it != m_entries.end() && it->second.view)
        it->second.view->m_selected = false;
    updateCallout();
}

void MapView::updateCallout() {
    auto it = m_entries.find(m_selected);
    // The callout exists only while the selected marker can show one and its annotation has a
    // non-empty title; otherwise it is removed and released.
    const auto view = m_selected && it != m_entries.end() ? it->second.view : nullptr;
    const auto title = view && view->canShowCallout() ? it->second.annotation->title() : std::nullopt;
    if (!title || title->empty()) {
        if (m_callout) {
            m_callout->removeFromSuperview();
            m_callout.reset();
        }
        return;
    }
    if (!m_callout) {
        m_callout = std::make_shared<CalloutView>();
        // A high zPosition keeps the callout drawn above the markers.
        m_callout->layer().setZPosition(kCalloutZPosition);
    }
    m_callout->setTexts(*title, it->second.annotation->subtitle());
    // Added on first use, and later raised above any markers added since.
    if (m_callout->superview().get() != this)
        addSubview(m_callout);
    else
        bringSubviewToFront(m_callout);
    layoutCallout();
}

void MapView::layoutCallout() {
    auto it = m_entries.find(m_selected);
    if (!m_callout || !m_selected || it == m_entries.end() || !it->second.view)
        return;
    const Rect b = bounds();
    const Rect marker = it->second.view->frame();
    // The proposed width is the map's width minus a gap on each side.
    const Size size = m_callout->sizeThatFits({b.width() - 2.0 * kCalloutGap, 0.0});
    double x = marker.midX() - size.width / 2.0;
    // Centred over the marker but held at least kCalloutGap inside both edges; the max keeps the
    // range valid, pinning a callout wider than the room to the left gap. For example, bounds 320
    // wide, a callout 200 wide and a marker at midX 300 give x = 200, clamped to 116.
    x = std::clamp(x, b.minX() + kCalloutGap,
                   std::max(b.minX() + kCalloutGap, b.maxX() - kCalloutGap - size.width));
    // The callout's bottom sits kPointerHeight above the marker's top, leaving room for the
    // pointer.
    m_callout->setFrame({x, marker.minY() - CalloutView::kPointerHeight - size.height, size.width, size.height});
}

void MapView::handleTap(Point point) {
    auto hit = hitTest(point);
    // Taps inside the callout change nothing, so its controls and texts keep the selection.
    if (m_callout && hit && hit->isDescendantOfView(m_callout.get()))
        return;
    // Climbs from the hit view to the first marker that is a direct child of the map; if that
    // marker is disabled or has no annotation, the search stops and the tap deselects.
    for (auto v = hit; v && v.get() != this; v = v->superview()) {
        auto marker = std::dynamic_pointer_cast<AnnotationView>(v);
        if (!marker || marker->superview().get() != this)
            continue;
        if (marker->isEnabled() && marker->annotation()) {
            selectAnnotationWithIdentity(marker->annotation()->identity(), true);
            return;
        }
        break;
    }
    // A tap on empty map, or on any view that is not a marker, clears the selection.
    if (m_selected)
        deselectAnnotationWithIdentity(m_selected, true);
}

std::shared_ptr<AnnotationView> MapView::viewWithIdentity(const void* identity) const {
    auto it = m_entries.find(identity);
    // Null while the annotation is unknown or has no view yet.
    return identity && it != m_entries.end() ? it->second.view : nullptr;
}

std::shared_ptr<AnnotationView>
MapView::dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    auto it = m_reuseQueues.find(identifier);
    if (it == m_reuseQueues.end() || it->second.empty())
        return nullptr;
    // Hands out the most recently queued view first, after prepareForReuse.
    auto view = it->second.back();
    it->second.pop_back();
    view->prepareForReuse();
    return view;
}

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
    // Null and already-added overlays are ignored.
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
        return;
    m_overlays.push_back(overlay);
    setNeedsDisplay();
    auto self = std::static_pointer_cast<MapView>(weak_from_this().lock());
    // The renderer is kept only if the overlay is still on the map after the delegate returns.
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
    // The renderer goes together with the overlay, so adding the overlay again asks the delegate
    // again.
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
    // Null when no delegate has supplied a renderer for the overlay.
    return it == m_renderers.end() ? nullptr : it->second;
}

Point MapView::convertCoordinateToPoint(const Coordinate& coordinate) const {
    // Uses the region being drawn now, whereas layoutSubviews places the markers by the target
    // region.
    return projection().pointForCoordinate(coordinate);
}

void MapView::layoutSubviews() {
    // Projects the target region, not the animated one, as the comment below explains.
    const MapProjection target = mapProjectionFitting(m_region, bounds());
    for (const auto& annotation : m_annotations) {
        auto it = m_entries.find(annotation->identity());
        if (it == m_entries.end() || !it->second.view)
            continue;
        // Markers stand where the region being shown puts them, also while it is on its way
        // there (the painter draws them where it is now), so they are in place when it ends.
        const Point p = target.pointForCoordinate(annotation->coordinate());
        // A marker whose position does not project to a finite point keeps its previous centre.
        if (std::isfinite(p.x) && std::isfinite(p.y))
            it->second.view->setCenter(p);
    }
    // The record behind the selected annotation may have changed its texts or its place.
    if (m_callout)
        updateCallout();
}

} // namespace platform
