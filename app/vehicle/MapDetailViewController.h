#pragma once

#include "app/screens/DetailPageViewController.h"
#include "model/MapEntry.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Map tab of the vehicle page: one day's track of the vehicle, a line through every track
// point, markers at the first and the last point and at each parking stop, and a toggle between
// the standard and the satellite map. The day starts as today and follows the page's date sheet.
class MapDetailViewController : public DetailPageViewController, public platform::MapViewDelegate {
public:
    ~MapDetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void firstSelected() override;

    void didEnterBackground();
    void wilEnterForeground();
    void clearView();
    void receivedNotification(const platform::Notification& notification);
    // Requests the day's track; a newly chosen day is requested even while another day loads.
    void loadItems(const std::string& day);
    // The line through all entries, in their order.
    void drawRoute(const std::vector<std::shared_ptr<MapEntry>>& entries);
    void changeMapType(const platform::Sender& sender);

    std::shared_ptr<platform::AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<platform::MapView>& mapView,
                             const std::shared_ptr<platform::Annotation>& annotation) override;
    void mapViewDidAddAnnotationViews(
        const std::shared_ptr<platform::MapView>& mapView,
        const std::vector<std::shared_ptr<platform::AnnotationView>>& views) override;
    std::shared_ptr<platform::OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<platform::MapView>& mapView,
                              const std::shared_ptr<platform::Overlay>& overlay) override;

    std::weak_ptr<platform::MapView> mapView;
    std::weak_ptr<platform::ActivityIndicatorView> loadingIndicator;
    // Selected while the satellite map shows.
    std::weak_ptr<platform::Button> changeTypeButton;

    // The chosen day, "yyyy-MM-dd"; nothing while the app is in the background.
    const std::optional<std::string>& date() const { return m_date; }
    void setDate(std::optional<std::string> date) { m_date = std::move(date); }
    // The chosen day kept over a stay in the background.
    const std::optional<std::string>& tempDate() const { return m_tempDate; }
    void setTempDate(std::optional<std::string> date) { m_tempDate = std::move(date); }
    const std::shared_ptr<platform::Polyline>& polyline() const { return m_polyline; }
    void setPolyline(std::shared_ptr<platform::Polyline> polyline) { m_polyline = std::move(polyline); }
    const std::shared_ptr<platform::PolylineRenderer>& polylineRenderer() const { return m_polylineRenderer; }
    void setPolylineRenderer(std::shared_ptr<platform::PolylineRenderer> renderer) {
        m_polylineRenderer = std::move(renderer);
    }

    static constexpr const char* kMapPath = "/map";
    static constexpr const char* kAnnotationReuseIdentifier = "VehicleAnnotation";
    static constexpr const char* kFlagImageName = "flag";
    static constexpr const char* kParkingImageName = "parking";
    static constexpr const char* kParkingLabel = "Parking";
    static constexpr double kLineWidth = 2.0;
    static constexpr double kIconZPosition = 1000.0;

private:
    void drawAnswer(int64_t total, const std::vector<std::shared_ptr<MapEntry>>& entries);
    // Takes the line and every marker off the map.
    void removeDrawing();
    void setSpinning(bool spinning);

    std::optional<std::string> m_date;
    std::optional<std::string> m_tempDate;
    std::shared_ptr<platform::Polyline> m_polyline;
    std::shared_ptr<platform::PolylineRenderer> m_polylineRenderer;
    // Numbers the requests; the tab loads until the answer of the last one sent, so an older day's
    // answer neither stops the spinner nor lets the newer day be asked for twice.
    uint64_t m_lastRequest = 0;
};
