#pragma once

#include "model/Live.h"
#include "platform/extension/WidgetProviding.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class Storyboard;
}

// The cached last good live record, in the widget's own defaults.
inline constexpr const char* kLiveCacheKey = "KEY_LIVE";
// The URLs that hand over to the app: its vehicle chooser, and the app itself.
inline constexpr const char* kChooseVehicleURL = "velmorocom://vehicles";
inline constexpr const char* kGotoAppURL = "velmorocom://home";
// The info line's own texts (keys of the localisation table).
inline constexpr const char* kLoadingText = "Loading...";
inline constexpr const char* kUnableToUpdateText = "Unable to update vehicle data";
// Heights of the widget in its states, in points.
inline constexpr double kButtonStateHeight = 37.0;
inline constexpr double kVehicleStateHeight = 250.0;
// The needles' scales: the value at the top of the dial and the angle it sweeps, in degrees.
inline constexpr float kSpeedTop = 240.0f;
inline constexpr float kSpeedSweepDegrees = 255.0f;
inline constexpr float kRPMTop = 9000.0f;
inline constexpr float kRPMSweepDegrees = 265.0f;

// The widget's one screen: asks for a login, asks for a widget vehicle, or shows the widget
// vehicle's meter; loads its live state when it comes on screen and when the system asks, keeps
// the last good answer for the next start, and hands over to the app.
class TodayViewController : public platform::ViewController, public platform::WidgetProviding {
public:
    // The one way the interface file makes the controller; starts the crash-report client.
    static std::shared_ptr<TodayViewController> initWithCoder(platform::Storyboard& coder);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void widgetPerformUpdateWithCompletionHandler(UpdateCompletionHandler completionHandler) override;
    platform::EdgeInsets
    widgetMarginInsetsForProposedMarginInsets(platform::EdgeInsets defaultMarginInsets) override;

    // Chooses the state from the login and the widget vehicle.
    void checkAndConfigure();
    void showLoginInfo();
    void showChooseVehicle();
    void showVehicle();
    // Loads the widget vehicle's live state for the screen, at most one load at a time.
    void loadData();
    // Paints the meter from the held record, or clears it when the record is another vehicle's.
    void updateView();
    // A hex colour text (RGB, RRGGBB or RRGGBBAA, "#" anywhere) to a colour.
    static platform::Color colorFromHexString(const std::string& hexString);
    // The needle's angle in radians for a value text on a dial with this top and sweep.
    static float needleAngle(const std::string& valueText, float top, float sweepDegrees);

    // Actions; the sender is ignored.
    void chooseVehicle(const platform::Sender& sender);
    void gotoApp(const platform::Sender& sender);

    int64_t vehicleId() const { return m_vehicleId; }
    void setVehicleId(int64_t vehicleId) { m_vehicleId = vehicleId; }
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    std::shared_ptr<Live> live() const;
    void setLive(std::shared_ptr<Live> live);

    // Outlets, connected by the interface file.
    std::weak_ptr<platform::Button> loginInfoButton;
    std::weak_ptr<platform::Button> chooseVehicleButton;
    std::weak_ptr<platform::View> meterView;
    std::weak_ptr<platform::Label> speedLabel;
    std::weak_ptr<platform::Label> odometerLabel;
    std::weak_ptr<platform::Label> infoLabel;
    std::weak_ptr<platform::ImageView> handSpeedImageView;
    std::weak_ptr<platform::ImageView> handRPMImageView;
    std::weak_ptr<platform::ImageView> z1ImageView;
    std::weak_ptr<platform::ImageView> z3ImageView;
    std::weak_ptr<platform::ImageView> z4ImageView;
    std::weak_ptr<platform::ImageView> z6ImageView;
    std::weak_ptr<platform::ImageView> z8ImageView;
    std::weak_ptr<platform::ImageView> z14ImageView;
    std::weak_ptr<platform::ImageView> z23ImageView;
    std::weak_ptr<platform::ImageView> z28ImageView;
    std::weak_ptr<platform::ImageView> z33ImageView;
    std::weak_ptr<platform::ActivityIndicatorView> loadingIndicator;

private:
    // Shows one of the three states: the meter's and the two buttons' hidden flags, then the height.
    void showState(bool meterHidden, bool chooseVehicleHidden, bool loginInfoHidden, double height);
    // Asks the service for the widget vehicle's live state.
    void requestLive(std::function<void(const std::shared_ptr<Live>& live)> completion);
    // Takes a good answer: holds it, paints it and keeps it for the next start.
    void takeLive(const std::shared_ptr<Live>& live);
    void writeCache();
    // Drops the held record, and the info line's text about it.
    void dropLive();
    void setInfoText(const std::string& text);
    void setLampColors(const std::function<platform::Color(const std::string& ledText)>& colorOf);

    int64_t m_vehicleId = 0;
    bool m_loading = false;
    mutable std::mutex m_liveMutex;
    std::shared_ptr<Live> m_live;
};
