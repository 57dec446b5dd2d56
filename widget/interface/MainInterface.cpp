#include "widget/interface/MainInterface.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "widget/TodayViewController.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

using namespace platform;

namespace {

constexpr double kDialSize = 120.0;
constexpr double kDialTop = 6.0;
constexpr double kLampSize = 18.0;
constexpr double kLampSpacing = 8.0;
constexpr double kValuesTop = kDialTop + kDialSize + 2.0;
constexpr double kLampsTop = kValuesTop + 28.0;
constexpr double kInfoTop = kLampsTop + kLampSize + 8.0;
constexpr double kSpinnerSize = 20.0;
// In the two button states the strip is shared: the title on top, the info line below it.
constexpr double kStripTitleHeight = 23.0;

const Color kTextColor = Color::whiteColor();

std::string localized(const char* text) {
    return Bundle::mainBundle().localizedString(text);
}

std::shared_ptr<Label> makeLabel(const Rect& frame, double fontSize, TextAlignment alignment) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::systemFontOfSize(fontSize));
    label->setTextColor(kTextColor);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Color::clearColor());
    return label;
}

// A dial face with its needle on top; the needle's image has its centre on the dial's pivot and
// points at the zero mark when it is not turned.
std::shared_ptr<ImageView> addDial(View& meter, double x, const char* dialImage, const char* needleImage) {
    const Rect frame(x, kDialTop, kDialSize, kDialSize);
    auto dial = std::make_shared<ImageView>(frame);
    dial->setImage(Image::imageNamed(dialImage));
    dial->setContentMode(ContentMode::ScaleAspectFit);
    meter.addSubview(dial);
    auto needle = std::make_shared<ImageView>(frame);
    needle->setImage(Image::imageNamed(needleImage));
    needle->setContentMode(ContentMode::ScaleAspectFit);
    meter.addSubview(needle);
    return needle;
}

// The button of a button state; its title keeps to the top of the strip, above the info line.
class StateButton : public Button {
public:
    void layoutSubviews() override {
        Button::layoutSubviews();
        if (auto title = titleLabel()) {
            Rect frame = title->frame();
            frame.origin.y = std::max(0.0, (kStripTitleHeight - frame.height()) / 2.0);
            title->setFrame(frame);
        }
    }
};

std::shared_ptr<Button> makeStateButton(const Rect& frame, const std::string& title) {
    auto button = std::make_shared<StateButton>();
    button->setFrame(frame);
    button->setTitle(title, ControlStateNormal);
    button->setTitleColor(kTextColor, ControlStateNormal);
    button->setAutoresizingMask(AutoresizingFlexibleWidth);
    return button;
}

// The info line and its spinner for the widget's size: under the lamps in the vehicle state, where
// the first line (name, registration, time) may wrap and the street still shows below it; a single
// line under the button's title in the shorter button states.
void layOutInfoLine(Size size, Label& info, ActivityIndicatorView& spinner) {
    if (size.height < kVehicleStateHeight) {
        const double side = kSpinnerSize + 12.0;
        info.setFrame(Rect(side, kStripTitleHeight - 1.0, size.width - 2.0 * side,
                           size.height - kStripTitleHeight + 1.0));
        info.setFont(Font::systemFontOfSize(11.0));
        info.setTextAlignment(TextAlignment::Center);
        info.setNumberOfLines(1);
        spinner.setFrame(Rect(size.width - kSpinnerSize - 8.0, (size.height - kSpinnerSize) / 2.0,
                              kSpinnerSize, kSpinnerSize));
        return;
    }
    const double height = kVehicleStateHeight - kInfoTop - 4.0;
    info.setFrame(Rect(8.0, kInfoTop, size.width - 2.0 * kSpinnerSize - 4.0, height));
    info.setFont(Font::systemFontOfSize(13.0));
    info.setTextAlignment(TextAlignment::Left);
    info.setNumberOfLines(3);
    spinner.setFrame(Rect(size.width - kSpinnerSize - 12.0, kInfoTop + (height - kSpinnerSize) / 2.0,
                          kSpinnerSize, kSpinnerSize));
}

// The widget's root. The info line and the spinner lie outside the meter, so that they show in
// every state: below the meter's lamps in the vehicle state, under the button's title in the
// shorter button states.
class TodayView : public View {
public:
    using View::View;

    std::string className() const override { return "TodayView"; }

    void layoutSubviews() override {
        auto label = info.lock();
        auto wheel = spinner.lock();
        if (label && wheel)
            layOutInfoLine(bounds().size, *label, *wheel);
    }

    std::weak_ptr<Label> info;
    std::weak_ptr<ActivityIndicatorView> spinner;
};

std::shared_ptr<View> buildTodayView(const std::shared_ptr<TodayViewController>& controller,
                                     SceneContext& context) {
    const double width = context.screenBounds().width();
    auto root = std::make_shared<TodayView>(Rect(0, 0, width, kVehicleStateHeight));
    root->setBackgroundColor(Color::clearColor());

    // Only one of the two buttons shows, each in its own state, at the top of the widget.
    auto loginInfo = makeStateButton(Rect(0, 0, width, kButtonStateHeight), localized("Log in to Velmoro"));
    loginInfo->addTarget(controller, &TodayViewController::gotoApp, ControlEventTouchUpInside);
    root->addSubview(loginInfo);
    auto chooseVehicle =
        makeStateButton(Rect(0, 0, width, kButtonStateHeight), localized("Choose a vehicle for the widget"));
    chooseVehicle->addTarget(controller, &TodayViewController::chooseVehicle, ControlEventTouchUpInside);
    root->addSubview(chooseVehicle);

    auto meter = std::make_shared<View>(Rect(0, 0, width, kVehicleStateHeight));
    meter->setBackgroundColor(Color::clearColor());
    meter->setAutoresizingMask(AutoresizingFlexibleWidth);
    root->addSubview(meter);

    // The two dials side by side, the speedometer on the left.
    const double gap = (width - 2.0 * kDialSize) / 3.0;
    auto speedNeedle = addDial(*meter, gap, "GlancerSpeedDial", "GlancerSpeedNeedle");
    auto rpmNeedle = addDial(*meter, 2.0 * gap + kDialSize, "GlancerRPMDial", "GlancerRPMNeedle");

    // The speed under the speedometer, the odometer under the rev counter.
    auto speed = makeLabel(Rect(gap, kValuesTop, kDialSize, 22), 17.0, TextAlignment::Center);
    meter->addSubview(speed);
    auto odometer =
        makeLabel(Rect(2.0 * gap + kDialSize, kValuesTop, kDialSize, 22), 17.0, TextAlignment::Center);
    meter->addSubview(odometer);

    // The nine lamps in one row, dark until the first record paints them.
    std::array<std::shared_ptr<ImageView>, 9> lamps;
    const double rowWidth = 9.0 * kLampSize + 8.0 * kLampSpacing;
    for (size_t i = 0; i < lamps.size(); ++i) {
        auto lamp = std::make_shared<ImageView>(
            Rect((width - rowWidth) / 2.0 + double(i) * (kLampSize + kLampSpacing), kLampsTop, kLampSize,
                 kLampSize));
        lamp->setBackgroundColor(Color::darkGrayColor());
        lamp->layer().setCornerRadius(kLampSize / 2.0);
        lamp->setClipsToBounds(true);
        meter->addSubview(lamp);
        lamps[i] = lamp;
    }

    // A tap anywhere on the meter opens the app.
    auto openApp = Button::buttonWithType(ButtonType::Custom);
    openApp->setFrame(meter->bounds());
    openApp->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    openApp->addTarget(controller, &TodayViewController::gotoApp, ControlEventTouchUpInside);
    meter->addSubview(openApp);

    // The info line (name, registration and time, then the street; or "Loading..." and the like)
    // and the spinner. Neither takes a touch, so a tap on them reaches the meter or the button
    // beneath.
    auto info = makeLabel(Rect(), 13.0, TextAlignment::Left);
    root->addSubview(info);
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::White);
    spinner->setUserInteractionEnabled(false);
    root->addSubview(spinner);
    layOutInfoLine(root->bounds().size, *info, *spinner);
    root->info = info;
    root->spinner = spinner;

    controller->loginInfoButton = loginInfo;
    controller->chooseVehicleButton = chooseVehicle;
    controller->meterView = meter;
    controller->speedLabel = speed;
    controller->odometerLabel = odometer;
    controller->infoLabel = info;
    controller->handSpeedImageView = speedNeedle;
    controller->handRPMImageView = rpmNeedle;
    controller->z1ImageView = lamps[0];
    controller->z3ImageView = lamps[1];
    controller->z4ImageView = lamps[2];
    controller->z6ImageView = lamps[3];
    controller->z8ImageView = lamps[4];
    controller->z14ImageView = lamps[5];
    controller->z23ImageView = lamps[6];
    controller->z28ImageView = lamps[7];
    controller->z33ImageView = lamps[8];
    controller->loadingIndicator = spinner;
    return root;
}

void defineMainInterface(Storyboard& storyboard) {
    storyboard.addScene<TodayViewController>(
        kTodayViewControllerScene, buildTodayView,
        [](Storyboard& coder) { return TodayViewController::initWithCoder(coder); });
    storyboard.setInitialScene(kTodayViewControllerScene);
}

} // namespace

void registerMainInterface() {
    static std::once_flag once;
    std::call_once(once, [] { Storyboard::registerStoryboard(kMainInterfaceName, defineMainInterface); });
}
