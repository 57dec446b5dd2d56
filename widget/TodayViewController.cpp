/*
 * Shows a vehicle's live record in a widget. It checks login and the chosen vehicle, then shows
 * one of three states: a login button, a choose-vehicle button or the meter. It fetches the record
 * for m_vehicleId and paints labels, lamps and needles from it. The current record is shared state
 * behind m_liveMutex. takeLive stores it, paints it and caches it as JSON in the standard
 * defaults, and viewDidLoad reads that cache back. checkAndConfigure sets m_vehicleId, which
 * requestLive, updateView and widgetPerformUpdateWithCompletionHandler all depend on, so it has to
 * run before them.
 */
#include "widget/TodayViewController.h"

#include "model/LiveResponse.h"
#include "platform/extension/ExtensionContext.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/CrashReporter.h"
#include "platform/ui/AffineTransform.h"
#include "service/API.h"
#include "service/ServiceBaseURL.h"

#include <array>
#include <numbers>
#include <utility>

namespace {

std::string localized(const char* key) {
    return platform::Bundle::mainBundle().localizedString(key);
}

// The number of UTF-16 units of a UTF-8 text (a malformed byte counts as one).
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        // Lead bytes F0–F4 start four-byte sequences, C2–DF two-byte ones, and any other byte from
        // E0 up three-byte ones. Everything else is taken as one byte.
        if (lead >= 0xF0 && lead <= 0xF4)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC2 && lead < 0xE0)
            length = 2;
        // A truncated sequence, or a following byte outside 10xxxxxx, consumes only the lead byte
        // as one unit. For example, "\xE2A" counts 1 + 1 = 2.
        bool wellFormed = i + length <= text.size();
        for (size_t k = 1; wellFormed && k < length; ++k)
            wellFormed = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!wellFormed)
            length = 1;
        // Four-byte sequences lie beyond the Basic Multilingual Plane and take a surrogate pair,
        // so "😀" counts 2 while "€" counts 1.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// Every character written twice, in order ("abc" becomes "aabbcc").
std::string doubledCharacters(const std::string& text) {
    std::string doubled;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        // A character is its first byte plus every continuation byte after it, so "é" (C3 A9)
        // stays whole and becomes "éé".
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        const std::string character = text.substr(i, length);
        doubled += character;
        doubled += character;
        i += length;
    }
    return doubled;
}

} // namespace

std::shared_ptr<TodayViewController> TodayViewController::initWithCoder(platform::Storyboard& coder) {
    (void)coder;
    auto controller = std::make_shared<TodayViewController>();
    if (controller)
        platform::CrashReporter::start();
    return controller;
}

void TodayViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto indicator = loadingIndicator.lock())
        indicator->stopAnimating();
    // Starts with no load in flight and no record, so a restored cache is the only thing shown
    // before the first fetch.
    m_loading = false;
    setLive(nullptr);

    // Restored before checkAndConfigure, so its updateView can paint the cached record if it
    // belongs to the stored vehicle.
    if (auto cached = platform::UserDefaults::standardUserDefaults()->stringForKey(kLiveCacheKey)) {
        // A cache that no longer maps leaves the widget without a record.
        setLive(Live::fromJSONString(*cached).record);
    }

    // The base URL must be set before configureRequest and any request that follows.
    API::setAPIBaseURLWithString(ServiceBaseURL::current());
    checkAndConfigure();
}

void TodayViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Login or the chosen vehicle may have changed while the widget was hidden.
    checkAndConfigure();
    loadData();
}

void TodayViewController::checkAndConfigure() {
    API::configureRequest();
    // Reset first, so a logout or a removed choice leaves no stale id; other code treats an id
    // below 1 as no vehicle.
    m_vehicleId = 0;
    if (!API::isLogged()) {
        showLoginInfo();
        return;
    }
    platform::UserDefaults appGroup(VELMORO_APP_GROUP);
    // Presence is tested on its own, so a missing key leads to the choose-vehicle state instead of
    // an id read from nothing.
    if (appGroup.objectForKey(kWidgetVehicleKey)) {
        m_vehicleId = appGroup.integerForKey(kWidgetVehicleKey);
        showVehicle();
        updateView();
    } else {
        showChooseVehicle();
    }
}

// Callers show exactly one element: login (true, true, false), choose vehicle (true, false, true)
// or meter (false, true, true).
void TodayViewController::showState(bool meterHidden, bool chooseVehicleHidden, bool loginInfoHidden,
                                    double height) {
    if (auto meter = meterView.lock())
        meter->setHidden(meterHidden);
    if (auto button = chooseVehicleButton.lock())
        button->setHidden(chooseVehicleHidden);
    if (auto button = loginInfoButton.lock())
        button->setHidden(loginInfoHidden);
    // Width 0: the width the notification centre gives.
    setPreferredContentSize({0.0, height});
}

void TodayViewController::showLoginInfo() {
    // Clearing the flag lets a later loadData start even if an earlier answer never came back.
    m_loading = false;
    dropLive();
    showState(true, true, false, kButtonStateHeight);
}

void TodayViewController::showChooseVehicle() {
    m_loading = false;
    dropLive();
    showState(true, false, true, kButtonStateHeight);
}

void TodayViewController::showVehicle() {
    showState(false, true, true, kVehicleStateHeight);
}

void TodayViewController::requestLive(std::function<void(const std::shared_ptr<Live>& live)> completion) {
    // The id is read when the request is made, not when its answer arrives.
    API::Parameters params{{"vehid", m_vehicleId}};
    API::getWithPath("/live", params, LiveResponse::modelClass, {},
                     [completion = std::move(completion)](const std::shared_ptr<APIResponse>& response,
                                                          ResponseKind kind, int64_t,
                                                          const platform::ErrorPtr&) {
                         std::shared_ptr<Live> live;
                         // The completion gets null for any kind other than OK, for a response
                         // that is not a LiveResponse, and when the envelope holds no record.
                         if (kind == ResponseKindOK)
                             if (auto envelope = std::dynamic_pointer_cast<LiveResponse>(response))
                                 live = envelope->live;
                         completion(live);
                     });
}

void TodayViewController::loadData() {
    // Stops requests from overlapping; the completion clears the flag.
    if (m_loading)
        return;
    m_loading = true;
    // Loading text appears only when there is nothing to show, so a refresh keeps the old record
    // visible.
    if (!live())
        setInfoText(localized(kLoadingText));
    if (auto indicator = loadingIndicator.lock())
        indicator->startAnimating();
    // The answer keeps the widget alive until it has been taken.
    auto self = std::static_pointer_cast<TodayViewController>(shared_from_this());
    requestLive([self](const std::shared_ptr<Live>& live) {
        // On failure the previous record stays; only the info line says the update failed.
        if (live)
            self->takeLive(live);
        else
            self->setInfoText(localized(kUnableToUpdateText));
        if (auto indicator = self->loadingIndicator.lock())
            indicator->stopAnimating();
        self->m_loading = false;
    });
}

void TodayViewController::widgetPerformUpdateWithCompletionHandler(
    UpdateCompletionHandler completionHandler) {
    const bool logged = API::isLogged();
    // Without a vehicle id of at least 1, set only by checkAndConfigure, nothing is fetched. This
    // path leaves m_loading alone, so it can overlap with loadData.
    if (logged && m_vehicleId >= 1) {
        API::configureRequest();
        showVehicle();
        auto self = std::static_pointer_cast<TodayViewController>(shared_from_this());
        requestLive(
            [self, completionHandler = std::move(completionHandler)](const std::shared_ptr<Live>& live) {
                if (!live) {
                    completionHandler(platform::UpdateResult::Failed);
                    return;
                }
                self->takeLive(live);
                completionHandler(platform::UpdateResult::NewData);
            });
    } else if (logged) {
        showChooseVehicle();
        completionHandler(platform::UpdateResult::NoData);
    } else {
        m_vehicleId = 0;
        dropLive();
        showLoginInfo();
        // NewData because the view has just switched to the login state.
        completionHandler(platform::UpdateResult::NewData);
    }
}

platform::EdgeInsets TodayViewController::widgetMarginInsetsForProposedMarginInsets(platform::EdgeInsets) {
    // The meter reaches the widget's edges.
    return platform::EdgeInsets{};
}

void TodayViewController::takeLive(const std::shared_ptr<Live>& live) {
    // Store, then paint (updateView reads live()), then cache the same record.
    setLive(live);
    updateView();
    writeCache();
}

void TodayViewController::writeCache() {
    auto record = live();
    // A missing record writes nothing, so the cache keeps the last good record.
    if (!record)
        return;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(record->toJSONString(), kLiveCacheKey);
    defaults->synchronize();
}

void TodayViewController::chooseVehicle(const platform::Sender&) {
    if (auto context = extensionContext())
        context->openURL(kChooseVehicleURL, nullptr);
}

void TodayViewController::gotoApp(const platform::Sender&) {
    if (auto context = extensionContext())
        context->openURL(kGotoAppURL, nullptr);
}

std::shared_ptr<Live> TodayViewController::live() const {
    // Hands out a copy of the pointer, so the caller keeps its record even if setLive replaces it.
    std::lock_guard lock(m_liveMutex);
    return m_live;
}

void TodayViewController::setLive(std::shared_ptr<Live> live) {
    std::lock_guard lock(m_liveMutex);
    m_live = std::move(live);
}

void TodayViewController::dropLive() {
    // The info line shows in every state: it must not go on telling of a vehicle that is gone.
    if (live()) {
        setLive(nullptr);
        setInfoText("");
    }
}

void TodayViewController::setInfoText(const std::string& text) {
    if (auto label = infoLabel.lock())
        label->setText(text);
}

void TodayViewController::updateView() {
    const auto record = live();
    const auto& vehicle = record ? record->vehicle() : nullptr;
    // Blanks everything when there is no record, no vehicle, or a vehicle other than the chosen
    // one. An example is a cache from vehicle 7 after the user picked 9.
    if (!vehicle || vehicle->vehicleId != m_vehicleId) {
        for (const auto& label : {speedLabel, odometerLabel, infoLabel})
            if (auto view = label.lock())
                view->setText("");
        for (const auto& needle : {handSpeedImageView, handRPMImageView})
            if (auto view = needle.lock())
                view->setTransform(platform::AffineTransform::makeRotation(0.0));
        setLampColors([](const std::string&) { return platform::Color::darkGrayColor(); });
        return;
    }

    if (auto label = speedLabel.lock())
        label->setText(record->speed);
    if (auto label = odometerLabel.lock())
        label->setText(record->odometer);
    // For example, "Name REG (dateTime)" followed by the street on a second line.
    setInfoText(vehicle->name + " " + vehicle->registration + " (" + record->dateTime() + ")\n" +
                record->street);
    setLampColors([](const std::string& ledText) { return colorFromHexString(ledText); });
    if (auto needle = handSpeedImageView.lock())
        needle->setTransform(platform::AffineTransform::makeRotation(
            needleAngle(record->speed, kSpeedTop, kSpeedSweepDegrees)));
    if (auto needle = handRPMImageView.lock())
        needle->setTransform(
            platform::AffineTransform::makeRotation(needleAngle(record->rpm, kRPMTop, kRPMSweepDegrees)));
}

void TodayViewController::setLampColors(const std::function<platform::Color(const std::string&)>& colorOf) {
    const auto record = live();
    // When the record has no lamps, a default LiveLed supplies every lamp text. Because it is
    // static, the pointers into it stay valid.
    static const LiveLed kNoLamps;
    const LiveLed& led = record && record->led ? *record->led : kNoLamps;
    // Each lamp outlet is paired with its own led field, so adding a lamp means one new pair and a
    // larger array size.
    const std::array<std::pair<const std::weak_ptr<platform::ImageView>*, const std::string*>, 9> lamps = {{
        {&z1ImageView, &led.z1},
        {&z3ImageView, &led.z3},
        {&z4ImageView, &led.z4},
        {&z6ImageView, &led.z6},
        {&z8ImageView, &led.z8},
        {&z14ImageView, &led.z14},
        {&z23ImageView, &led.z23},
        {&z28ImageView, &led.z28},
        {&z33ImageView, &led.z33},
    }};
    for (const auto& [outlet, text] : lamps)
        if (auto lamp = outlet->lock())
            lamp->setBackgroundColor(colorOf(*text));
}

float TodayViewController::needleAngle(const std::string& valueText, float top, float sweepDegrees) {
    // Values above top pin the needle to the full sweep, and values of zero or below leave it at
    // rest. With illustrative numbers 60, 240 and 270: 60 × 270 = 16200, ÷ 240 = 67.5°, about
    // 1.178 rad.
    const float value = platform::floatValue(valueText);
    float degrees = 0.0f;
    if (value > top) {
        degrees = sweepDegrees;
    } else if (value > 0.0f) {
        // Single precision, the product first and then the quotient.
        const float product = value * sweepDegrees;
        degrees = product / top;
    } else {
        return 0.0f;
    }
    // makeRotation takes radians.
    const double radians = double(degrees) / 180.0 * std::numbers::pi;
    return static_cast<float>(radians);
}

platform::Color TodayViewController::colorFromHexString(const std::string& hexString) {
    // Every '#' is removed, wherever it stands in the text.
    std::string text;
    for (char c : hexString)
        if (c != '#')
            text += c;
    // Short forms expand to RRGGBBAA: "f80" becomes "ff8800", then "ff8800ff". Eight-character
    // text passes through unchanged.
    if (utf16Length(text) == 3)
        text = doubledCharacters(text);
    if (utf16Length(text) == 6)
        text += "ff";
    const auto number = platform::scanHexInt(text);
    // Text that fails to scan gives a transparent colour.
    if (!number)
        return platform::Color::clearColor();
    auto component = [&](int shift) {
        // Shifts 24, 16, 8 and 0 pick out red, green, blue and alpha. For "ff8800ff" that gives
        // 1.0, 136/255 ≈ 0.533, 0 and 1.0, each divided in single precision.
        const float byte = float((*number >> shift) & 0xFFu);
        return double(byte / 255.0f);
    };
    return platform::Color::colorWithRed(component(24), component(16), component(8), component(0));
}
