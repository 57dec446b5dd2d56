/*
 * Keeps a trail of the vehicle's positions on a map, built from the live notifications that arrive
 * while the tab is on screen, with a marker on the newest position. Each accepted record is either
 * appended to the trail, which redraws the route and moves the marker, or, when it lies within a
 * metre of the last point, only changes the marker's image. The route polyline and its renderer
 * are replaced together, so the map delegate can hand back the renderer for that exact polyline.
 * The background and foreground observers live from viewDidLoad until destruction; the live
 * observer and the map delegate last only while the tab is shown.
 */
#include "app/vehicle/LiveDetailViewController.h"

#include "app/vehicle/VehicleNotifications.h"
#include "platform/foundation/Numbers.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapGeometry.h"

// Drops all of the tab's observations, including the background and foreground ones that outlive
// viewDidDisappear.
LiveDetailViewController::~LiveDetailViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void LiveDetailViewController::viewDidLoad() {
    DetailPageViewController::viewDidLoad();
    // Every loaded view starts with an empty trail, so the first record is framed as a first
    // position.
    m_items.clear();
    // Registered while the vehicle page sets up, before the page itself: the trail is wiped before
    // the page stops its poll.
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<LiveDetailViewController> weak =
        std::static_pointer_cast<LiveDetailViewController>(shared_from_this());
    center.addObserver(shared_from_this(), platform::kApplicationDidEnterBackgroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto tab = weak.lock())
                               tab->didEnterBackground();
                       });
    center.addObserver(shared_from_this(), platform::kApplicationWillEnterForegroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto tab = weak.lock())
                               tab->wilEnterForeground();
                       });
}

void LiveDetailViewController::viewDidAppear(bool animated) {
    DetailPageViewController::viewDidAppear(animated);
    auto self = std::static_pointer_cast<LiveDetailViewController>(shared_from_this());
    // The map asks this tab for marker views and the route renderer only while the tab is on
    // screen.
    if (auto map = mapView.lock())
        map->setDelegate(self);
    std::weak_ptr<LiveDetailViewController> weak = self;
    platform::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kVelmoroNotificationLive, [weak](const platform::Notification& notification) {
            if (auto tab = weak.lock())
                tab->receivedNotification(notification);
        });
}

void LiveDetailViewController::viewDidDisappear(bool animated) {
    DetailPageViewController::viewDidDisappear(animated);
    if (auto map = mapView.lock())
        map->setDelegate(nullptr);
    // Only the live notification is dropped here. The background observer stays, so the trail is
    // still wiped while the tab is hidden.
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this), kVelmoroNotificationLive);
}

void LiveDetailViewController::changeMapType(const platform::Sender&) {
    auto button = changeTypeButton.lock();
    auto map = mapView.lock();
    if (!button)
        return;
    // The button's selected state is the only record of the map type: selected means satellite.
    // Without the button, the map is left as it is.
    const bool satellite = !button->isSelected();
    button->setSelected(satellite);
    if (map)
        map->setMapType(satellite ? platform::MapType::Satellite : platform::MapType::Standard);
}

void LiveDetailViewController::didEnterBackground() {
    clearView();
}

void LiveDetailViewController::wilEnterForeground() {}

void LiveDetailViewController::clearView() {
    if (auto map = mapView.lock()) {
        // Taking off the route and every marker and emptying the trail makes the next record start
        // over, framed 2000 metres across as in updateMapView.
        map->removeOverlay(m_polyline);
        const auto shown = map->annotations();
        map->removeAnnotations(shown);
    }
    m_polyline.reset();
    m_polylineRenderer.reset();
    m_items.clear();
}

void LiveDetailViewController::receivedNotification(const platform::Notification& notification) {
    // A failed answer carries an error: the trail stays as it is.
    const auto* record = std::any_cast<LiveNotificationRecord>(&notification.object);
    if (!record || !*record)
        return;
    const auto live = *record;
    if (!live->vehicle() || !vehicle() || live->vehicle()->vehicleId != vehicle()->vehicleId)
        return;

    const std::string& icon = live->vehicle()->icon;
    // Direction arrives as text. For example, "90" gives the "p" form of the icon, and "270" gives
    // the plain icon.
    m_imageName = platform::floatValue(live->direction) <= kMirroredDirectionLimit
                      ? std::string(kMirroredImagePrefix) + icon
                      : icon;

    // The new position is compared only with the trail's last point, so a vehicle moving less than
    // a metre per record adds nothing for as long as it does so.
    if (!m_items.empty() && platform::distanceBetweenCoordinates(m_items.back()->coordinate(),
                                                                 live->coordinate()) <= kMinimumStepMeters) {
        // The trail keeps its last point, but the marker on show turns with the vehicle now.
        auto map = mapView.lock();
        if (auto view = map ? map->viewForAnnotation(m_items.back()) : nullptr)
            view->setImage(platform::Image::imageNamed(m_imageName));
        return;
    }
    // The record joins the trail before updateMapView, which reads the new size: a size of 1
    // frames the map, and 2 or more draws a route.
    m_items.push_back(live);
    updateMapView();
}

void LiveDetailViewController::updateMapView() {
    if (m_items.size() >= 2)
        drawRoute();
    if (m_items.empty())
        return;
    auto map = mapView.lock();
    if (!map)
        return;
    const auto shown = map->annotations();
    // Only the newest record keeps a marker; older positions show only as the route line.
    map->removeAnnotations(shown);
    const auto& last = m_items.back();
    map->addAnnotation(last);
    if (m_items.size() == 1)
        map->setRegion(platform::coordinateRegionMakeWithDistance(last->coordinate(), kFirstRegionMeters,
                                                                  kFirstRegionMeters),
                       true);
    else
        map->setCenterCoordinate(last->coordinate(), true);
}

void LiveDetailViewController::drawRoute() {
    auto map = mapView.lock();
    if (map)
        map->removeOverlay(m_polyline);
    std::vector<platform::Coordinate> coordinates;
    coordinates.reserve(m_items.size());
    for (const auto& item : m_items)
        coordinates.push_back(item->coordinate());
    // The whole trail is rebuilt into a new polyline each time, and the old overlay is taken off
    // first, so the map holds one route.
    m_polyline = platform::Polyline::polylineWithCoordinates(std::move(coordinates));
    // Kept beside the polyline because the map later asks for the renderer through
    // mapViewRendererForOverlay and gets it only for this polyline.
    m_polylineRenderer = std::make_shared<platform::PolylineRenderer>(m_polyline);
    m_polylineRenderer->setStrokeColor(
        colorFromHexString(vehicle() ? vehicle()->mapLineColor : std::string()));
    m_polylineRenderer->setLineWidth(kLineWidth);
    if (map)
        map->addOverlay(m_polyline);
}

std::shared_ptr<platform::AnnotationView>
LiveDetailViewController::mapViewViewForAnnotation(const std::shared_ptr<platform::MapView>& map,
                                                   const std::shared_ptr<platform::Annotation>& annotation) {
    // Annotations that do not carry a live record get no custom view from this tab.
    if (!platform::annotationRecord<Live>(annotation))
        return nullptr;
    auto view = map ? map->dequeueReusableAnnotationViewWithIdentifier(kAnnotationReuseIdentifier) : nullptr;
    if (view)
        view->setAnnotation(annotation);
    else
        view = std::make_shared<platform::AnnotationView>(annotation, kAnnotationReuseIdentifier);
    view->setEnabled(true);
    view->setCanShowCallout(true);
    view->setDraggable(false);
    view->setDragState(platform::AnnotationViewDragState::None);
    view->setImage(platform::Image::imageNamed(m_imageName));
    return view;
}

std::shared_ptr<platform::OverlayRenderer>
LiveDetailViewController::mapViewRendererForOverlay(const std::shared_ptr<platform::MapView>&,
                                                    const std::shared_ptr<platform::Overlay>& overlay) {
    if (overlay && overlay == m_polyline)
        return m_polylineRenderer;
    return nullptr;
}
