#pragma once

#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/CalloutView.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/Overlay.h"
#include "platform/ui/OverlayRenderer.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class MapView;
class PanGestureRecognizer;
class TapGestureRecognizer;

// Supplies the views of annotations and the renderers of overlays, and is told about new views.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // Nothing: the map shows its default marker.
    virtual std::shared_ptr<AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<MapView>& mapView,
                             const std::shared_ptr<Annotation>& annotation) {
        (void)mapView;
        (void)annotation;
        return nullptr;
    }
    // The views made for the annotations of one addition, in the annotations' order.
    virtual void mapViewDidAddAnnotationViews(const std::shared_ptr<MapView>& mapView,
                                              const std::vector<std::shared_ptr<AnnotationView>>& views) {
        (void)mapView;
        (void)views;
    }
    // Nothing: the overlay is not drawn.
    virtual std::shared_ptr<OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<MapView>& mapView,
                              const std::shared_ptr<Overlay>& overlay) {
        (void)mapView;
        (void)overlay;
        return nullptr;
    }
};

enum class MapType { Standard, Satellite, Hybrid };

// A map: the region it shows, its annotations in the order they were added with their views,
// and its overlays with their renderers. The delegate (held weakly) is asked for the view of each
// annotation and the renderer of each overlay as they are added while it is set, and, when it is
// set, for those added while none was; then the map tells it of the new views. Views of removed
// annotations wait in a reuse queue by their identifier. Region changes that are animated move
// the shown region by the platform clock. One annotation at a time is selected, by a tap on its
// view or from code, and its view's callout shows while it is. A drag pans the region (not from
// the side edges) and zoomBy zooms around a point. Main thread only.
class MapView : public View {
public:
    MapView();
    explicit MapView(const Rect& frame);
    ~MapView() override;

    std::string className() const override { return "MapView"; }

    std::shared_ptr<MapViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MapViewDelegate>& delegate);

    MapType mapType() const { return m_mapType; }
    void setMapType(MapType type) {
        m_mapType = type;
        setNeedsDisplay();
    }

    // The region: the target of a running animation, at once. A region that is not valid (a centre
    // off the earth, a negative or non-finite span) is refused with a log line and changes nothing.
    const CoordinateRegion& region() const { return m_region; }
    void setRegion(const CoordinateRegion& region, bool animated);
    Coordinate centerCoordinate() const { return m_region.center; }
    // Moves the centre; the span (the zoom) stays.
    void setCenterCoordinate(const Coordinate& center, bool animated);
    // Fits the region to the annotations' positions, with a small margin of the map's own.
    void showAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations, bool animated);
    // Zooms by the factor (above 1 closer, below 1 farther) so that the place under the point (in
    // the map's coordinates) stays under it; the span stays within the earth's.
    void zoomBy(double factor, Point anchor);
    // What is on screen now: the region, or between the old and the new one while an animation
    // runs, fitted to the map's proportions.
    CoordinateRegion presentationRegion() const;
    // The region widened one way to the map's proportions (at the Mercator scale of its latitudes)
    // about the same centre, as the map shows it; it contains the region.
    CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
    // How positions fall in the map's coordinates for what is on screen now.
    MapProjection projection() const;
    bool isAnimatingRegion() const;

    // Annotations: one per object (adding a shown one again does nothing); records that are their
    // own annotations may be passed as they are.
    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return m_annotations; }
    void addAnnotation(const std::shared_ptr<Annotation>& annotation) { addAnnotations({annotation}); }
    template <class T> void addAnnotation(const std::shared_ptr<T>& object) {
        addAnnotations({annotationFor(object)});
    }
    void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    template <class T> void removeAnnotation(const std::shared_ptr<T>& object) {
        removeAnnotationWithIdentity(identityOf(object));
    }
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    // The view shown for an annotation (or a record shown as one) of the map, or nothing.
    template <class T>
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<T>& object) const {
        return viewWithIdentity(identityOf(object));
    }
    // Selection: at most one annotation, whose view must be enabled; selecting another deselects
    // the first, and removing the selected annotation deselects it. A tap on an enabled marker
    // selects its annotation, a tap on the map elsewhere (not on the callout) deselects. While
    // selected, a view that can show a callout and whose annotation has a title shows the callout.
    std::vector<std::shared_ptr<Annotation>> selectedAnnotations() const;
    void selectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
        selectAnnotationWithIdentity(annotation ? annotation->identity() : nullptr, animated);
    }
    template <class T> void selectAnnotation(const std::shared_ptr<T>& object, bool animated) {
        selectAnnotationWithIdentity(identityOf(object), animated);
    }
    void deselectAnnotation(const std::shared_ptr<Annotation>& annotation, bool animated) {
        deselectAnnotationWithIdentity(annotation ? annotation->identity() : nullptr, animated);
    }
    template <class T> void deselectAnnotation(const std::shared_ptr<T>& object, bool animated) {
        deselectAnnotationWithIdentity(identityOf(object), animated);
    }
    // The callout on show above the selected marker, or nothing.
    const std::shared_ptr<CalloutView>& calloutView() const { return m_callout; }

    // A view waiting for reuse with the identifier, or nothing.
    std::shared_ptr<AnnotationView>
    dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);

    // Overlays, drawn in the order they were added.
    const std::vector<std::shared_ptr<Overlay>>& overlays() const { return m_overlays; }
    void addOverlay(const std::shared_ptr<Overlay>& overlay);
    // A missing overlay (also nothing) is ignored.
    void removeOverlay(const std::shared_ptr<Overlay>& overlay);
    void removeOverlays(const std::vector<std::shared_ptr<Overlay>>& overlays);
    // The renderer of an overlay of the map, or nothing.
    std::shared_ptr<OverlayRenderer> rendererForOverlay(const std::shared_ptr<Overlay>& overlay) const;

    // Where a position falls in the map's coordinates, for the region shown now.
    Point convertCoordinateToPoint(const Coordinate& coordinate) const;

    void layoutSubviews() override;

    static constexpr double kRegionAnimationDuration = 0.3;
    // Drags that start this close to the map's left or right edge do not pan it.
    static constexpr double kSideEdgeWidth = 20.0;
    static constexpr double kFitMarginFraction = 0.1;
    static constexpr double kFitMinimumMeters = 500.0;
    // The callout stands above every marker, whatever their z-positions.
    static constexpr double kCalloutZPosition = 1.0e9;

private:
    struct AnnotationEntry {
        std::shared_ptr<Annotation> annotation;
        std::shared_ptr<AnnotationView> view;
        bool askedDelegate = false;
    };

    template <class T> static const void* identityOf(const std::shared_ptr<T>& object) {
        if constexpr (std::is_base_of_v<Annotation, T>)
            return object ? object->identity() : nullptr;
        else
            return object.get();
    }
    void removeAnnotationWithIdentity(const void* identity);
    std::shared_ptr<AnnotationView> viewWithIdentity(const void* identity) const;
    std::shared_ptr<AnnotationView> makeView(const std::shared_ptr<Annotation>& annotation,
                                             const std::shared_ptr<MapViewDelegate>& delegate);
    void resolveForDelegate();
    void enqueue(const std::shared_ptr<AnnotationView>& view);
    void selectAnnotationWithIdentity(const void* identity, bool animated);
    void deselectAnnotationWithIdentity(const void* identity, bool animated);
    void updateCallout();
    // The region asked for now: between the old and the new one while an animation runs.
    CoordinateRegion animatedRegion() const;
    void layoutCallout();
    void handleTap(Point point);
    void handlePan(PanGestureRecognizer& recognizer);

    std::weak_ptr<MapViewDelegate> m_delegate;
    MapType m_mapType = MapType::Standard;
    CoordinateRegion m_region;
    CoordinateRegion m_regionFrom;
    double m_regionAnimationStart = 0.0;
    double m_regionAnimationDuration = 0.0;
    std::vector<std::shared_ptr<Annotation>> m_annotations;
    std::map<const void*, AnnotationEntry> m_entries;
    std::map<std::string, std::vector<std::shared_ptr<AnnotationView>>> m_reuseQueues;
    std::vector<std::shared_ptr<Overlay>> m_overlays;
    std::map<const Overlay*, std::shared_ptr<OverlayRenderer>> m_renderers;
    const void* m_selected = nullptr;
    std::shared_ptr<CalloutView> m_callout;
    std::shared_ptr<TapGestureRecognizer> m_tapRecognizer;
    // A drag moves the region with the finger, from the region shown when it began.
    std::shared_ptr<PanGestureRecognizer> m_panRecognizer;
    CoordinateRegion m_panStartRegion;
};

} // namespace platform
