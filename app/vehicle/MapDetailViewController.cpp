/*
 * Draws one day's route of the vehicle on a map from an answer of the map service: a line through
 * every returned point, plus markers at both ends and at each parking point. The day comes from
 * the date notification while the tab is shown, or from the tab's held day when it is first
 * selected. Each load sends a numbered request, and only an answer for the day still chosen is
 * drawn. Going to the background sets the day aside and clears the map; coming back restores the
 * day so that the next selection reloads it.
 */
#include "app/vehicle/MapDetailViewController.h"

#include "app/vehicle/VehicleNotifications.h"
#include "app/vehicle/VehicleViewController.h"
#include "model/MapResponse.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Image.h"
#include "service/API.h"

namespace {

constexpr const char* kDateParameter = "date";

std::string today() {
    // Formats the current date with the vehicle page's day format; this is the day the tab holds
    // before any other is chosen.
    return platform::DateFormatter(VehicleViewController::kDayFormat).stringFromDate(platform::Date::now());
}

} // namespace

MapDetailViewController::~MapDetailViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void MapDetailViewController::viewDidLoad() {
    DetailPageViewController::viewDidLoad();
    m_date = today();
    setSpinning(false);
    // These two last until the tab is released; the page registers after its tabs, so on return
    // from the background the day is back before the page selects the current tab anew.
    auto& center = platform::NotificationCenter::defaultCenter();
    // With weak captures, the notification centre never keeps the tab alive, and the destructor
    // removes these two observations.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    center.addObserver(shared_from_this(), platform::kApplicationDidEnterBackgroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto self = std::static_pointer_cast<MapDetailViewController>(weak.lock()))
                               self->didEnterBackground();
                       });
    center.addObserver(shared_from_this(), platform::kApplicationWillEnterForegroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto self = std::static_pointer_cast<MapDetailViewController>(weak.lock()))
                               self->wilEnterForeground();
                       });
}

void MapDetailViewController::viewDidAppear(bool animated) {
    DetailPageViewController::viewDidAppear(animated);
    auto self = std::static_pointer_cast<MapDetailViewController>(shared_from_this());
    if (auto map = mapView.lock())
        map->setDelegate(self);
    std::weak_ptr<platform::ViewController> weak = self;
    platform::NotificationCenter::defaultCenter().addObserver(
        self, kVelmoroNotificationDate, [weak](const platform::Notification& notification) {
            if (auto tab = std::static_pointer_cast<MapDetailViewController>(weak.lock()))
                tab->receivedNotification(notification);
        });
}

void MapDetailViewController::viewDidDisappear(bool animated) {
    DetailPageViewController::viewDidDisappear(animated);
    if (auto map = mapView.lock())
        map->setDelegate(nullptr);
    // Only the date observation ends here; the background pair stays until destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this), kVelmoroNotificationDate);
}

void MapDetailViewController::firstSelected() {
    DetailPageViewController::firstSelected();
    // No day is held between clearView and the foreground restoring it, so a selection in that
    // time loads nothing.
    if (m_date)
        loadItems(*m_date);
}

void MapDetailViewController::didEnterBackground() {
    clearView();
}

void MapDetailViewController::wilEnterForeground() {
    // Restores the day that clearView set aside; the next selection or date notification reloads
    // it onto the map, which was left empty.
    m_date = m_tempDate;
}

void MapDetailViewController::clearView() {
    m_tempDate = m_date;
    // Emptying the day makes every answer still in flight fail the day check in the completion, so
    // nothing is drawn while the app is in the background.
    m_date.reset();
    removeDrawing();
    // Loading is cleared so that, after the return, a load of the same day is not skipped as a
    // duplicate.
    setLoading(false);
    setSpinning(false);
}

void MapDetailViewController::receivedNotification(const platform::Notification& notification) {
    if (const auto* day = std::any_cast<DateNotificationDay>(&notification.object))
        loadItems(*day);
}

void MapDetailViewController::loadItems(const std::string& day) {
    // The request in flight serves the same day.
    if (isLoading() && m_date == day)
        return;
    // A different day, or no load running, starts a new request even while an older one is out;
    // the older answer then fails the day check.
    m_date = day;
    setLoading(true);
    setSpinning(true);
    // Each request gets the next number, and the completion ends loading only if its number is
    // still the newest. For example, with request 1 for day A and then request 2 for day B, answer
    // 1 neither draws nor stops the spinner, while answer 2 does both.
    const uint64_t request = ++m_lastRequest;

    // Without a vehicle, the id parameter is sent as 0.
    const API::Parameters params{
        {VehicleViewController::kVehicleIdParameter, vehicle() ? vehicle()->vehicleId : int64_t(0)},
        {kDateParameter, day}};
    // The completion keeps the tab until it has run.
    auto self = std::static_pointer_cast<MapDetailViewController>(shared_from_this());
    API::getWithPath(kMapPath, params, MapResponse::modelClass, {},
                     [self, day, request](const std::shared_ptr<APIResponse>& response, ResponseKind kind,
                                          int64_t, const platform::ErrorPtr&) {
                         // Only the chosen day is drawn: an answer for a day chosen before, or one
                         // that comes while the app is in the background, is dropped.
                         auto answer = std::dynamic_pointer_cast<MapResponse>(response);
                         if (kind == ResponseKindOK && answer && self->m_date == day)
                             self->drawAnswer(answer->total,
                                              answer->map.value_or(std::vector<std::shared_ptr<MapEntry>>()));
                         // Loading ends with the answer of the last request sent.
                         if (request == self->m_lastRequest) {
                             self->setLoading(false);
                             self->setSpinning(false);
                         }
                     });
}

void MapDetailViewController::drawAnswer(int64_t total,
                                         const std::vector<std::shared_ptr<MapEntry>>& entries) {
    // Each answer fully replaces the previous drawing, even an answer that yields nothing to draw.
    removeDrawing();
    auto map = mapView.lock();
    // Both tests use the answer's total, not the entry count: a route needs a total of 2 or more,
    // and a total below 1 draws no markers.
    if (total >= 2)
        drawRoute(entries);
    if (total < 1)
        return;
    const size_t count = entries.size();
    std::vector<std::shared_ptr<platform::Annotation>> markers;
    for (size_t i = 0; i < count; ++i) {
        const auto& entry = entries[i];
        if (!entry)
            continue;
        // With five entries and a parking label on entry 2, markers go to entries 0, 2 and 4. Null
        // entries are skipped, and a single entry counts as both ends.
        if (i == 0 || i + 1 == count) {
            // The ends show the flag or the vehicle, never the parking sign.
            entry->label = "";
            // Clearing the label changes the entry itself, so mapViewViewForAnnotation later picks
            // the flag or the vehicle icon for it, never the parking image.
            markers.push_back(platform::annotationFor(entry));
        } else if (entry->label == kParkingLabel) {
            markers.push_back(platform::annotationFor(entry));
        }
    }
    // Without a map, the markers are built but never shown.
    if (!map)
        return;
    map->addAnnotations(markers);
    map->showAnnotations(map->annotations(), false);
}

void MapDetailViewController::drawRoute(const std::vector<std::shared_ptr<MapEntry>>& entries) {
    auto map = mapView.lock();
    if (map && m_polyline)
        map->removeOverlay(m_polyline);
    std::vector<platform::Coordinate> coordinates;
    coordinates.reserve(entries.size());
    // Each entry gives one point, and a null entry gives a default coordinate, so the line has as
    // many points as there are entries.
    for (const auto& entry : entries)
        coordinates.push_back(entry ? entry->coordinate() : platform::Coordinate{});
    m_polyline = platform::Polyline::polylineWithCoordinates(std::move(coordinates));
    m_polylineRenderer = std::make_shared<platform::PolylineRenderer>(m_polyline);
    m_polylineRenderer->setStrokeColor(
        colorFromHexString(vehicle() ? vehicle()->mapLineColor : std::string()));
    m_polylineRenderer->setLineWidth(kLineWidth);
    if (map)
        map->addOverlay(m_polyline);
}

void MapDetailViewController::changeMapType(const platform::Sender&) {
    auto button = changeTypeButton.lock();
    auto map = mapView.lock();
    // With no button, the unselected state is assumed, so the map turns to satellite.
    const bool satellite = !(button && button->isSelected());
    if (button)
        button->setSelected(satellite);
    if (map)
        map->setMapType(satellite ? platform::MapType::Satellite : platform::MapType::Standard);
}

std::shared_ptr<platform::AnnotationView>
MapDetailViewController::mapViewViewForAnnotation(const std::shared_ptr<platform::MapView>& map,
                                                  const std::shared_ptr<platform::Annotation>& annotation) {
    auto entry = platform::annotationRecord<MapEntry>(annotation);
    if (!entry)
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
    std::string imageName;
    // The order of the tests matters: an entry whose lp is 0 takes the flag even if it carries the
    // parking label, other parking entries take the parking sign, and the rest take the vehicle's
    // icon, or an empty name when there is no vehicle.
    if (entry->lp == 0)
        imageName = kFlagImageName;
    else if (entry->label == kParkingLabel)
        imageName = kParkingImageName;
    else if (vehicle())
        imageName = vehicle()->icon;
    view->setImage(platform::Image::imageNamed(imageName));
    return view;
}

void MapDetailViewController::mapViewDidAddAnnotationViews(
    const std::shared_ptr<platform::MapView>&,
    const std::vector<std::shared_ptr<platform::AnnotationView>>& views) {
    // The vehicle's icon stands above the flag and the parking signs. A reused view may come
    // from an icon, so the others are set back to the default.
    for (const auto& view : views) {
        auto entry = view ? platform::annotationRecord<MapEntry>(view->annotation()) : nullptr;
        if (entry)
            view->layer().setZPosition(entry->lp != 0 && entry->label != kParkingLabel ? kIconZPosition
                                                                                       : 0.0);
    }
}

std::shared_ptr<platform::OverlayRenderer>
MapDetailViewController::mapViewRendererForOverlay(const std::shared_ptr<platform::MapView>&,
                                                   const std::shared_ptr<platform::Overlay>& overlay) {
    // Returns the renderer only for the route currently held; after removeDrawing both are null,
    // so no overlay matches.
    if (overlay && overlay == m_polyline)
        return m_polylineRenderer;
    return nullptr;
}

void MapDetailViewController::removeDrawing() {
    if (auto map = mapView.lock()) {
        if (m_polyline)
            map->removeOverlay(m_polyline);
        // Removes every annotation on the map, not only the ones this tab added.
        map->removeAnnotations(map->annotations());
    }
    m_polyline.reset();
    m_polylineRenderer.reset();
}

void MapDetailViewController::setSpinning(bool spinning) {
    if (auto indicator = loadingIndicator.lock()) {
        if (spinning)
            indicator->startAnimating();
        else
            indicator->stopAnimating();
    }
}
