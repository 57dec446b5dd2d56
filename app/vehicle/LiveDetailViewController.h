#pragma once

#include "app/screens/DetailPageViewController.h"
#include "model/Live.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"

#include <memory>
#include <string>
#include <vector>

// The Live tab: the vehicle's newest position as a marker that follows its icon and direction,
// and the trail of the positions received while the vehicle page is on screen. Everything comes
// with the page's live notification; entering the background wipes the trail.
class LiveDetailViewController : public DetailPageViewController, public platform::MapViewDelegate {
public:
    ~LiveDetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Switches between the standard and the satellite map.
    void changeMapType(const platform::Sender& sender);
    void didEnterBackground();
    void wilEnterForeground();
    void clearView();
    void receivedNotification(const platform::Notification& notification);
    void updateMapView();
    void drawRoute();

    std::shared_ptr<platform::AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<platform::MapView>& mapView,
                             const std::shared_ptr<platform::Annotation>& annotation) override;
    std::shared_ptr<platform::OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<platform::MapView>& mapView,
                              const std::shared_ptr<platform::Overlay>& overlay) override;

    const std::vector<std::shared_ptr<Live>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<Live>> items) { m_items = std::move(items); }
    const std::shared_ptr<platform::Polyline>& polyline() const { return m_polyline; }
    void setPolyline(std::shared_ptr<platform::Polyline> polyline) { m_polyline = std::move(polyline); }
    const std::shared_ptr<platform::PolylineRenderer>& polylineRenderer() const { return m_polylineRenderer; }
    void setPolylineRenderer(std::shared_ptr<platform::PolylineRenderer> renderer) {
        m_polylineRenderer = std::move(renderer);
    }
    const std::string& imageName() const { return m_imageName; }
    void setImageName(std::string imageName) { m_imageName = std::move(imageName); }

    std::weak_ptr<platform::MapView> mapView;
    // Selected while the satellite map shows.
    std::weak_ptr<platform::Button> changeTypeButton;

    static constexpr const char* kAnnotationReuseIdentifier = "VehicleAnnotation";
    // The marker of a vehicle heading at most this many degrees takes the "p" form of its icon.
    static constexpr float kMirroredDirectionLimit = 179.0f;
    static constexpr const char* kMirroredImagePrefix = "p";
    // A position this close to the last one adds nothing to the trail.
    static constexpr double kMinimumStepMeters = 1.0;
    // The first position is shown this many metres across.
    static constexpr double kFirstRegionMeters = 2000.0;
    static constexpr double kLineWidth = 2.0;

private:
    std::vector<std::shared_ptr<Live>> m_items;
    std::shared_ptr<platform::Polyline> m_polyline;
    std::shared_ptr<platform::PolylineRenderer> m_polylineRenderer;
    std::string m_imageName;
};
