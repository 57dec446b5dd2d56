// The meter: labels as received, the nine lamps and the two needles, and its clearing.
#include "tests/widget/WidgetFixture.h"

#include "model/Live.h"

#include <numbers>

using platform::AffineTransform;
using platform::Color;

namespace {

// Builds a record for the given vehicle, with speed and rpm texts defaulting to "54" and "2100".
// The lamp texts mix notations: with and without '#', three, six and eight digits, and empty. Each
// lamp therefore exercises a different form of the colour rule.
std::shared_ptr<Live> record(int64_t vehicleId, const std::string& speed = "54",
                             const std::string& rpm = "2100") {
    auto live = std::make_shared<Live>();
    live->datetime = "2026-12-14 10:00:00";
    live->vehicles = std::make_shared<Vehicle>();
    live->vehicles->vehicleId = vehicleId;
    live->vehicles->name = "Van";
    live->vehicles->registration = "ZG-1";
    live->speed = speed;
    live->rpm = rpm;
    live->odometer = "120000 km";
    live->street = "Main Street";
    live->led = std::make_shared<LiveLed>();
    live->led->z1 = "#FF0000";
    live->led->z3 = "FF8000";
    live->led->z4 = "0f0";
    live->led->z6 = "00000080";
    live->led->z8 = "#00f";
    live->led->z14 = "#ffffff";
    live->led->z23 = "#888";
    live->led->z28 = "#123456";
    live->led->z33 = "";
    // Every nested object is allocated, so painting never meets a null vehicle, lamp set or
    // location. The case without lamps is built separately by resetting led.
    live->location = std::make_shared<Location>();
    return live;
}

// The needle's angle in radians as the transform holds it, within (0, 2 pi].
double angleOf(const AffineTransform& transform) {
    // If the transform reports angles past pi as negative, adding 2 pi brings them back. For
    // example, -1.8326 becomes 4.4506, the angle the table expects for "240".
    double angle = transform.rotationAngle();
    if (angle < 0.0)
        angle += 2.0 * std::numbers::pi;
    return angle;
}

class WidgetMeterPainting : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        loadWidget();
        // Records for vehicle 12 are the widget's own. The clearing test uses 13 as another
        // vehicle's record.
        widget->setVehicleId(12);
    }
    // Sets the record and repaints at once, so each check reads the meter that record produced
    // without waiting on a load.
    void paint(const std::shared_ptr<Live>& live) {
        widget->setLive(live);
        widget->updateView();
    }
};

TEST_F(WidgetMeterPainting, needlesTurnByTheSinglePrecisionAngleOfTheirScale) {
    struct Case {
        const char* text;
        double speedAngle;
    };
    // Texts at or above 240 all give the 240 angle. Zero, negative, empty and non-numeric texts
    // give 0. " 80 km/h" turns by 80 and "12,5" by 12. The 60 angle is exactly half the 120 angle.
    const Case speeds[] = {
        {"120", 2.225294828414917},
        {"60", 1.1126474142074585},
        {"240", 4.450589656829834},
        {"241", 4.450589656829834},
        {"1000", 4.450589656829834},
        {"1e6", 4.450589656829834},
        {"0", 0.0},
        {"-12", 0.0},
        {"", 0.0},
        {"fast", 0.0},
        {" 80 km/h", 1.483529806137085},
        {"12,5", 0.22252948582172394}, // read as 12: 12.75 degrees
    };
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.text);
        paint(record(12, c.text));
        EXPECT_EQ(speedNeedle(), AffineTransform::makeRotation(c.speedAngle));
        // Also checks the angle read back from the transform, which agrees with the table only to
        // single precision.
        EXPECT_EQ(float(angleOf(speedNeedle())), float(c.speedAngle));
        // The label shows the text as it came.
        EXPECT_EQ(speedText(), c.text);
    }

    struct RPMCase {
        const char* text;
        double rpmAngle;
    };
    // The rev scale stops at 9000 the same way: 12000 turns no further, 4500 gives half the 9000
    // angle, and negative revs stay at 0.
    const RPMCase revs[] = {
        {"4500", 2.312561273574829},
        {"3000", 1.5417075157165527},
        {"9000", 4.625122547149658},
        {"12000", 4.625122547149658},
        {"0", 0.0},
        {"-300", 0.0},
    };
    for (const auto& c : revs) {
        SCOPED_TRACE(c.text);
        paint(record(12, "54", c.text));
        EXPECT_EQ(rpmNeedle(), AffineTransform::makeRotation(c.rpmAngle));
    }
}

TEST_F(WidgetMeterPainting, eachLampTakesTheColourOfItsOwnValue) {
    paint(record(12));
    // The nine lamps in the order z1, z3, z4, z6, z8, z14, z23, z28, z33. Channels are divided in
    // single precision and then widened, so exact equality with the widget's colours holds.
    const std::vector<std::optional<Color>> expected = {
        Color::colorWithRed(1, 0, 0, 1),                       // z1 #FF0000
        Color::colorWithRed(1, double(0x80 / 255.0f), 0, 1),   // z3 FF8000
        Color::colorWithRed(0, 1, 0, 1),                       // z4 0f0
        Color::colorWithRed(0, 0, 0, double(128.0f / 255.0f)), // z6 00000080
        Color::colorWithRed(0, 0, 1, 1),                       // z8
        Color::colorWithRed(1, 1, 1, 1),                       // z14
        Color::colorWithRed(double(0x88 / 255.0f), double(0x88 / 255.0f), double(0x88 / 255.0f), 1), // z23
        Color::colorWithRed(double(0x12 / 255.0f), double(0x34 / 255.0f), double(0x56 / 255.0f), 1), // z28
        TodayViewController::colorFromHexString(""),                                                 // z33
    };
    EXPECT_EQ(lampColors(), expected);
}

TEST_F(WidgetMeterPainting, theInfoLineNamesTheVehicleTheTimeAndTheStreet) {
    paint(record(12));
    EXPECT_EQ(infoText(), "Van ZG-1 (2026-12-14 10:00:00)\nMain Street");
    EXPECT_EQ(odometerText(), "120000 km");
}

TEST_F(WidgetMeterPainting, anotherVehiclesRecordOrNoneClearsEverythingTheLastRecordShowed) {
    paint(record(12, "120", "4500"));
    ASSERT_FALSE(meterIsCleared());
    // Vehicle 13 is not the widget's 12, so its record clears what 12's record had painted instead
    // of being shown.
    paint(record(13, "120", "4500"));
    EXPECT_TRUE(meterIsCleared());

    paint(record(12, "120", "4500"));
    const Meter shown = meter();
    paint(nullptr);
    EXPECT_TRUE(meterIsCleared());

    // The widget vehicle's record after another's is painted afresh in full.
    paint(record(13));
    // After the null record and another vehicle's record, repainting the same record must give a
    // meter identical to the one kept in shown, so clearing leaves nothing behind.
    paint(record(12, "120", "4500"));
    EXPECT_EQ(meter(), shown);
}

TEST_F(WidgetMeterPainting, aRecordWithoutLampsStillPaintsTheRest) {
    auto live = record(12, "60");
    // Without a lamp set, every lamp takes the colour the rule gives for empty text, while the
    // speed label is still painted.
    live->led.reset();
    paint(live);
    EXPECT_EQ(speedText(), "60");
    EXPECT_EQ(lampColors()[0], TodayViewController::colorFromHexString(""));
}

TEST(WidgetColour, hexTextsBecomeColoursByTheColourRule) {
    struct Case {
        const char* text;
        uint32_t rgba;
    };
    // The rows pin the length forms: three digits double each digit (f80 gives ff8800ff), six add
    // opaque alpha, and eight keep their last byte as alpha. Stray '#' signs are dropped, so
    // "##12#3" matches "123". The remaining rows fix the results for other lengths, overflow,
    // stray characters and whitespace.
    const Case cases[] = {
        {"#f80", 0xff8800ff},       {"ff0000", 0xff0000ff},    {"#FF0000", 0xff0000ff},
        {"0f0", 0x00ff00ffu},       {"00000080", 0x00000080u}, {"#00ff0080", 0x00ff0080u},
        {"#80ff0000", 0x80ff0000u}, {"##12#3", 0x112233ffu},   {"1234567", 0x01234567u},
        {"123456789", 0xffffffffu}, {"ff00zz", 0x0000ff00u},   {" ff0000", 0x00ff0000u},
        {"0x12ab", 0x0012abffu},    {"abcd", 0x0000abcdu},     {"   ", 0x000000ffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row compares the packed red, green, blue and alpha channels against the expected
        // value at once.
        EXPECT_EQ(toRGBA(TodayViewController::colorFromHexString(c.text)), c.rgba);
    }
    // Each byte divided by 255 in single precision.
    EXPECT_EQ(TodayViewController::colorFromHexString("f80").green, double(136.0f / 255.0f));
    // Texts without a readable number give transparent black.
    for (const char* text : {"", "zzz", "none", "#", "é12"})
        EXPECT_EQ(TodayViewController::colorFromHexString(text), Color::clearColor()) << text;
}

} // namespace
