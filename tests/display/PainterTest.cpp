// What the painter shows of the platform's views, read from the pixels that carry meaning.
#include "tests/display/PaintFixture.h"
#include "tests/support/KitDriver.h"

#include "platform/display/WebPage.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CalloutView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <numbers>

using namespace platform;

namespace {

// Shared colours for the tests, compared through the fixture's per-component tolerance, so
// antialiased edges still match.
const Color kRed = Color::redColor();
const Color kWhite = Color::whiteColor();
const Color kBlue = Color::blueColor();

// A full-screen white backdrop 320 by 568 points; the tests' fixed points assume this size, as the
// toast test does when it expects the box's bottom at 568 minus the toast's margin.
std::shared_ptr<View> whiteScreen() {
    auto view = std::make_shared<View>(Rect(0, 0, 320, 568));
    view->setBackgroundColor(kWhite);
    return view;
}

// A plain coloured rectangle. Its frame is in its superview's coordinates, so a box added to
// another box is offset by the parent's origin.
std::shared_ptr<View> box(const Rect& frame, const Color& color) {
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(color);
    return view;
}

// Hiding a parent must hide its whole subtree, and an alpha of zero must paint nothing. Each spot
// is first checked to show its colour, so the later white proves hiding rather than misplacement.
TEST_F(PaintTest, aHiddenViewAndEverythingInItPaintNothing) {
    auto screen = whiteScreen();
    auto parent = box(Rect(50, 100, 100, 100), kRed);
    auto child = box(Rect(10, 10, 20, 20), kBlue);
    parent->addSubview(child);
    auto alone = box(Rect(200, 100, 50, 50), kRed);
    screen->addSubview(parent);
    screen->addSubview(alone);
    auto window = showView(screen);

    auto shown = paint();
    // The parent spans x 50 to 150 and y 100 to 200. The child's local frame (10, 10, 20, 20) puts
    // it at x 60 to 80 and y 110 to 130 in the window, so (70, 120) is its centre. The lone box
    // spans x 200 to 250 and y 100 to 150, so (225, 125) is its centre.
    EXPECT_TRUE(colorAt(*shown, {100, 150}, kRed));
    EXPECT_TRUE(colorAt(*shown, {70, 120}, kBlue));
    EXPECT_TRUE(colorAt(*shown, {225, 125}, kRed));

    // Only the parent is hidden and not the child, so the blue spot turning white shows that
    // hiding reaches down the tree.
    parent->setHidden(true);
    alone->setAlpha(0.0);
    auto hidden = paint();
    for (Point p : {Point{100, 150}, Point{70, 120}, Point{225, 125}})
        EXPECT_TRUE(colorAt(*hidden, p, kWhite));
}

// One frame checks three layer effects side by side, so each checked point belongs to exactly one
// of the boxes.
TEST_F(PaintTest, cornersBordersClippingAndAlphaShowAsTheLayerSays) {
    auto screen = whiteScreen();
    auto rounded = box(Rect(20, 40, 100, 100), kRed);
    rounded->layer().setCornerRadius(30.0);
    rounded->layer().setBorderWidth(4.0);
    rounded->layer().setBorderColor(kBlue);
    auto clipping = box(Rect(160, 40, 100, 100), kWhite);
    clipping->setClipsToBounds(true);
    clipping->addSubview(box(Rect(50, 50, 100, 100), kRed));
    auto faint = box(Rect(20, 200, 100, 100), Color::blackColor());
    faint->setAlpha(0.5);
    screen->addSubview(rounded);
    screen->addSubview(clipping);
    screen->addSubview(faint);
    showView(screen);

    auto bitmap = paint();
    // (70, 90) is the centre of the rounded box, which spans x 20 to 120 and y 40 to 140, far from
    // its border.
    EXPECT_TRUE(colorAt(*bitmap, {70, 90}, kRed));
    // With a radius of 30 the corner arc's centre is at (50, 70). (22, 42) lies about 39.6 points
    // from it, beyond the radius, so the rounded corner leaves it unpainted.
    EXPECT_TRUE(colorAt(*bitmap, {22, 42}, kWhite)) << "the corner is cut";
    // The border is 4 points wide, so it covers y 40 to 44 along the top. At x 70 the top edge is
    // straight, because the corner arcs end at x 50 and x 90.
    EXPECT_TRUE(colorAt(*bitmap, {70, 41.5}, kBlue)) << "the border";
    // The red child's local frame (50, 50, 100, 100) inside the box at (160, 40) reaches x 210 to
    // 310 and y 90 to 190 in the window. The clipping box ends at x 260 and y 140, so (240, 120)
    // lies in both, while (240, 160) lies only in the child.
    EXPECT_TRUE(colorAt(*bitmap, {240, 120}, kRed));
    EXPECT_TRUE(colorAt(*bitmap, {240, 160}, kWhite)) << "clipped by its superview";
    // Black at alpha 0.5 over white blends to a grey of 0.5. The tighter tolerance of 0.03 makes a
    // wrong alpha show.
    EXPECT_TRUE(colorAt(*bitmap, {70, 250}, Color::colorWithWhite(0.5, 1.0), 0.03));
}

// A quarter turn about the view's centre swaps the bar's extents, so points on the old and the new
// bar tell the two apart.
TEST_F(PaintTest, aRotatedViewTurnsAboutItsCentre) {
    auto screen = whiteScreen();
    // The bar spans x 60 to 260 and y 195 to 205. Turned by pi/2 about (160, 200), it spans x 155
    // to 165 and y 100 to 300.
    auto bar = box(Rect(60, 195, 200, 10), kRed); // centre (160, 200)
    screen->addSubview(bar);
    showView(screen);
    // The transform is set after the screen is shown, so the painter has to pick up the change on
    // an already shown view.
    bar->setTransform(AffineTransform::makeRotation(std::numbers::pi / 2.0));

    auto bitmap = paint();
    // (160, 120) and (160, 280) lie on the turned bar. (80, 200) and (240, 200) lay on the
    // unturned bar, so they must be white now.
    EXPECT_TRUE(colorAt(*bitmap, {160, 120}, kRed));
    EXPECT_TRUE(colorAt(*bitmap, {160, 280}, kRed));
    EXPECT_TRUE(colorAt(*bitmap, {80, 200}, kWhite));
    EXPECT_TRUE(colorAt(*bitmap, {240, 200}, kWhite));
}

// A secure field must show the same pixels for any password of the same length. Both passwords
// here have seven characters, so only their count could change what shows.
TEST_F(PaintTest, aSecureTextFieldShowsNoCharacterOfThePassword) {
    auto screen = whiteScreen();
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 44));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setPlaceholder("Password");
    field->setSecureTextEntry(true);
    screen->addSubview(field);
    showView(screen);

    // The empty frame shows the placeholder. The typed password must differ from it, so something
    // is drawn for the characters.
    auto empty = paint();
    field->setText("hunter2");
    auto first = paint();
    field->setText("WMQ@#jg");
    auto second = paint();
    EXPECT_FALSE(first->samePixels(*empty)) << "something shows for the typed password";
    EXPECT_TRUE(first->samePixels(*second)) << "what shows depends on the characters";

    // With secure entry off the characters themselves are drawn, so the frame must differ from the
    // masked one.
    field->setSecureTextEntry(false);
    auto plain = paint();
    EXPECT_FALSE(plain->samePixels(*second));
}

// The focus ring and the caret are drawn only while the field is being edited, so the idle frame
// must have no tint at all inside the field.
TEST_F(PaintTest, aFieldWithTheFocusShowsItsRingAndCaret) {
    auto screen = whiteScreen();
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 44));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    screen->addSubview(field);
    showView(screen);
    // The tint the ring and the caret are expected in. It is compared with its own tolerances
    // below.
    const Color tint = Color::colorWithRed(0.0, 0.478, 1.0, 1.0);

    auto idle = paint();
    EXPECT_EQ(countNear(*idle, field->frame(), tint, 0.1), 0);
    // typeText has to focus the field and type into it. If it fails, the editing checks below
    // would mean nothing, hence the ASSERT.
    ASSERT_TRUE(ui.typeText(field, "demo"));
    auto editing = paint();
    // The ring is read from the top 3 points of the field, y 100 to 103. The looser tolerance of
    // 0.25 counts its antialiased edge pixels, and more than 100 of them are required.
    EXPECT_GT(countNear(*editing, Rect(20, 100, 280, 3), tint, 0.25), 100) << "the ring";
    // After "demo" the caret stands inside x 30 to 130 and y 110 to 134. Ten tint pixels there
    // show a vertical stroke; the ring lies outside this rectangle.
    EXPECT_GT(countNear(*editing, Rect(30, 110, 100, 24), tint, 0.1), 10) << "the caret after the text";
}

// A rounded field with a background of its own shows it inside its rounded border only: the
// corners outside show what lies behind.
TEST_F(PaintTest, aRoundedFieldsBackgroundStaysInsideItsCorners) {
    // The blue screen makes any pixel outside the rounded border show blue, so a background
    // spilling into the corners is seen.
    auto screen = whiteScreen();
    screen->setBackgroundColor(kBlue);
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 44));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setBackgroundColor(kWhite);
    screen->addSubview(field);
    showView(screen);

    auto bitmap = paint();
    // Each point is half a point inside a corner of the frame's bounds, where a rounded border
    // leaves nothing of the field.
    for (Point corner : {Point{20.5, 100.5}, Point{299.5, 100.5}, Point{20.5, 143.5}, Point{299.5, 143.5}})
        EXPECT_TRUE(colorAt(*bitmap, corner, kBlue)) << "outside the rounded border";
    EXPECT_TRUE(colorAt(*bitmap, {160, 122}, kWhite));
    // Three points in from the left edge at mid height the side is straight, so the white
    // background must reach there.
    EXPECT_TRUE(colorAt(*bitmap, {23, 122}, kWhite)) << "the background reaches the border along the sides";
}

// On a tablet a form sheet stands over a dimmed backdrop: what lies behind shows darker, a tap on it
// does nothing, and the backdrop goes with the sheet.
TEST_F(PaintTest, aFormSheetStandsOverADimmedBackdropThatTakesTouchesWithoutActing) {
    // The pad profile gives the 768 by 1024 point screen that the rest of this test uses, and it
    // is where the form sheet is expected over a backdrop.
    ui.useDevice("pad");
    auto screen = std::make_shared<View>(Rect(0, 0, 768, 1024));
    screen->setBackgroundColor(kWhite);
    // The button covers the top 150 points. Its tap counter tells whether a tap at (40, 100)
    // reached it or was taken by the backdrop.
    auto button = std::make_shared<Button>(Rect(0, 0, 768, 150));
    int taps = 0;
    button->addTarget(TargetAction::make([&](const Sender&) { ++taps; }), ControlEventTouchUpInside);
    screen->addSubview(button);
    auto root = std::make_shared<ViewController>();
    root->setView(screen);
    ui.show(root);
    auto sheet = std::make_shared<ViewController>();
    sheet->view()->setBackgroundColor(kRed);
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(sheet, true);
    // Advancing the clock by the presentation duration finishes the animated presentation, so the
    // frame shows the sheet in place.
    ui.advance(Window::kPresentationDuration);

    auto dimmed = paint();
    // White behind the sheet must show as 0.6 grey. The sheet's own red at the screen's centre
    // must stay undimmed.
    EXPECT_TRUE(colorAt(*dimmed, {40, 100}, Color::colorWithWhite(0.6, 1.0))) << "behind the sheet, dimmed";
    EXPECT_TRUE(colorAt(*dimmed, {384, 512}, kRed)) << "the sheet itself is not";
    // sendTap reports the tap as delivered, while the counter staying at 0 shows that the backdrop
    // and not the button received it; the sheet also stays presented.
    EXPECT_TRUE(ui.window()->sendTap({40, 100}));
    EXPECT_EQ(taps, 0) << "the backdrop takes the tap";
    EXPECT_EQ(root->presentedViewController(), sheet);

    // After the animated dismissal has run its full duration, the white shows undimmed and the
    // same tap now reaches the button, raising the count to 1.
    sheet->dismissViewControllerAnimated(true);
    ui.advance(Window::kPresentationDuration);
    auto clear = paint();
    EXPECT_TRUE(colorAt(*clear, {40, 500}, kWhite));
    EXPECT_TRUE(ui.window()->sendTap({40, 100}));
    EXPECT_EQ(taps, 1);
}

// A toast's box is checked through its fade-in, its resting place and colour, and its removal
// after its duration.
TEST_F(PaintTest, aToastBoxStandsCentredAboveTheBottomAndFades) {
    auto screen = whiteScreen();
    showView(screen);
    Toast::show("Your session has expired, you will be logged out", 3.0, true);
    // Running the queue until it is idle lets the toast create its box, which visibleToastViews
    // then returns.
    ui.runUntilIdle();
    auto boxes = Toast::visibleToastViews();
    ASSERT_EQ(boxes.size(), 1u);
    const Rect frame = boxes.front()->frame();
    const Color shown = Color::colorWithWhite(0.2, 1.0); // black at 0.8 over white

    // Half the fade-in leaves the box between white (red 1) and its final grey (red 0.2). The
    // bounds 0.3 and 0.95 reject both end states.
    ui.advance(Toast::kFadeInDuration / 2.0);
    auto fading = paint();
    const Color mid = fading->colorAt({frame.minX() + 4, frame.midY()});
    EXPECT_GT(mid.red, 0.3) << "half way through its fade-in";
    EXPECT_LT(mid.red, 0.95);

    // Together with the earlier half step the clock has advanced 1.5 fade-in durations, so the box
    // is fully shown.
    ui.advance(Toast::kFadeInDuration);
    auto bitmap = paint();
    // On the 320-point screen the centre is 160, and the bottom sits the toast's margin above 568.
    EXPECT_NEAR(frame.midX(), 160.0, 0.5);
    EXPECT_NEAR(frame.maxY(), 568.0 - Toast::kBottomMargin, 0.5);
    EXPECT_TRUE(colorAt(*bitmap, {frame.minX() + 4, frame.midY()}, shown));
    EXPECT_TRUE(colorAt(*bitmap, {frame.midX(), frame.maxY() - 2}, shown));
    // Two points beyond the bottom and left edges stay white, so the box paints nothing past its
    // frame.
    EXPECT_TRUE(colorAt(*bitmap, {frame.midX(), frame.maxY() + 2}, kWhite));
    EXPECT_TRUE(colorAt(*bitmap, {frame.minX() - 2, frame.midY()}, kWhite));
    // White text inside the dark box is counted with a loose tolerance, 0.15, to take in
    // antialiased glyph edges.
    EXPECT_GT(countNear(*bitmap, frame, kWhite, 0.15), 50) << "its text";

    // The box's 3.0 seconds, its fade-out and 0.1 seconds to spare have passed, so the box must be
    // gone from the frame.
    ui.advance(3.0 + Toast::kFadeOutDuration + 0.1);
    auto gone = paint();
    EXPECT_TRUE(colorAt(*gone, {frame.minX() + 4, frame.midY()}, kWhite));
}

// The date sheet on a white panel: Cancel at the left and Done at the right, both inside the bar's
// margins; the title between them in a dark, readable colour; the chosen day dark under the band.
TEST_F(PaintTest, theDateSheetsButtonsStandInsideItsMarginsAndItsTitleReadsDark) {
    // Button titles are expected in this tint and the sheet's title in this dark grey.
    const Color tint = Color::colorWithRed(0.0, 0.478, 1.0, 1.0);
    const Color dark = Color::colorWithWhite(0.2, 1.0);
    // Both device profiles run in one test. useDevice changes what Device::current reports, and
    // the screen and checks are built from that width and height.
    for (const char* profile : {"phone", "pad"}) {
        SCOPED_TRACE(profile);
        ui.useDevice(profile);
        const double width = Device::current().screenWidth();
        const double height = Device::current().screenHeight();
        auto screen = std::make_shared<View>(Rect(0, 0, width, height));
        screen->setBackgroundColor(kWhite);
        showView(screen);
        // The sheet is shown over the current window. Its picker is read back below to find the
        // day column and the selection band.
        auto sheet =
            DatePickerSheet::showPickerWithTitle("Choose date", DatePickerMode::Date, Date(1797768000.0), {},
                                                 {}, std::make_shared<BarButtonItem>());
        auto bitmap = paint();

        // The toolbar sits directly above the picker at the screen's bottom, so its top is the
        // height minus both of their heights.
        const double top = height - DatePickerSheet::kToolbarHeight - DatePickerSheet::kPickerHeight;
        const double bar = DatePickerSheet::kToolbarHeight;
        // Eight-point strips at each edge must hold no tint, so neither button is cut off or
        // pressed against the edge.
        EXPECT_EQ(countNear(*bitmap, Rect(0, top, 8, bar), tint, 0.2), 0) << "nothing cut at the left edge";
        EXPECT_EQ(countNear(*bitmap, Rect(width - 8, top, 8, bar), tint, 0.2), 0) << "nor at the right";
        // Cancel is looked for in the left third after the 8-point margin, and Done in the right
        // third short of the last 8 points.
        EXPECT_GT(countNear(*bitmap, Rect(8, top, width / 3, bar), tint, 0.2), 30) << "Cancel";
        EXPECT_GT(countNear(*bitmap, Rect(width * 2 / 3, top, width / 3 - 8, bar), tint, 0.2), 30) << "Done";
        // The middle third must hold dark title pixels and no tint, so the title is not drawn in
        // the buttons' colour.
        EXPECT_GT(countNear(*bitmap, Rect(width / 3, top, width / 3, bar), dark, 0.15), 30) << "the title";
        EXPECT_EQ(countNear(*bitmap, Rect(width / 3, top, width / 3, bar), tint, 0.2), 0);

        auto picker = sheet->picker();
        ASSERT_TRUE(picker);
        // Converting with a null view gives window coordinates, which match the bitmap. The day
        // column is then cut to the band's vertical extent.
        const Rect day = picker->convertRectToView(picker->columnRect(DatePickerColumn::Day), nullptr);
        const Rect band = picker->convertRectToView(picker->selectionBand(), nullptr);
        EXPECT_GT(countNear(*bitmap, Rect(day.minX(), band.minY(), day.width(), band.height()),
                            Color::blackColor(), 0.15),
                  20)
            << "the chosen day";
        // Two points from the left and 4 below the toolbar lies inside the picker area, which must
        // be white.
        EXPECT_TRUE(colorAt(*bitmap, {2, top + bar + 4}, kWhite)) << "the sheet is white";
        // Dismissing closes this profile's sheet, so the next profile's frame shows only its own
        // sheet.
        DatePickerSheet::dismissAll();
    }
}

// A tab title at its small size is one run of text, its letters evenly apart: on a screen of one
// pixel a point no column of pixels between two letters stays empty beyond one (the "o u" of an
// unfitted "About" leaves two). It stands centred under its image at every scale.
TEST_F(PaintTest, aTabTitleIsSetAsOneEvenRunCentredUnderItsImage) {
    // Five items with images, white titles in the normal state and the first selected. The gap and
    // centring checks look at the last title, "About".
    auto screen = whiteScreen();
    auto bar = std::make_shared<TabBar>(Rect(0, 519, 320, TabBar::kHeight));
    // Any pixel that differs from this tint by more than 0.1 counts as the title's ink.
    const Color barTint = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);
    bar->setBarTintColor(barTint);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (const char* title : {"Info", "Live", "Map", "Route", "About"})
        items.push_back(
            std::make_shared<TabBarItem>(title, Image::imageNamed(std::string("Tab") + title), nullptr));
    for (const auto& item : items)
        item->setTitleTextAttributes({Color::whiteColor(), std::nullopt}, ControlStateNormal);
    screen->addSubview(bar);
    bar->setItems(items);
    bar->setSelectedItem(items[0]);
    showView(screen);

    struct Case {
        double scale;
        int widestGap; // in pixels
    };
    // widestGap is the largest run of empty pixel columns allowed inside the word: 1 at scale 1
    // and 3 at scale 2. The value 99 at scales 0.75 and 1.5 leaves only the centring check to
    // those scales.
    for (const Case& c : {Case{1.0, 1}, Case{2.0, 3}, Case{0.75, 99}, Case{1.5, 99}}) {
        SCOPED_TRACE(c.scale);
        PaintOptions options;
        options.scale = c.scale;
        auto bitmap = paint(*ui.window(), options);
        // frameForItem gives the item's frame in the bar's coordinates. The bar starts at x 0 and
        // y 519, so only y needs the offset.
        const Rect frame = *bar->frameForItem(items[4]);
        // The title box is inset 2 points at each side and spans from 15 to 2 points above the
        // item's bottom, 13 points in all.
        const Rect title{frame.minX() + 2.0, 519 + frame.maxY() - 15.0, frame.width() - 4.0, 13.0};
        // The columns of pixels that carry any ink of the title.
        const int left = int(title.minX() * c.scale);
        std::vector<bool> ink;
        // One entry for each pixel column. A column is inked if any pixel in the title's rows
        // differs from the bar tint, and the inner loop stops at the first such pixel.
        for (int x = left; x < int(title.maxX() * c.scale); ++x) {
            bool any = false;
            for (int y = int(title.minY() * c.scale); y < int(title.maxY() * c.scale) && !any; ++y)
                any = !near(bitmap->pixelColor(x, y), barTint, 0.1);
            ink.push_back(any);
        }
        // first is the first inked column. Taking base() of the reverse find gives an iterator one
        // past the last inked column.
        const auto first = std::find(ink.begin(), ink.end(), true);
        const auto last = std::find(ink.rbegin(), ink.rend(), true).base();
        // At least one inked column must exist, or the gap and centre computed below would mean
        // nothing.
        ASSERT_TRUE(first < last);
        int gap = 0;
        int widest = 0;
        // gap counts the empty columns in a row and drops to 0 on ink. For ink, empty, empty, ink
        // the widest run is 2, which fails at scale 1.
        for (auto it = first; it != last; ++it) {
            gap = *it ? 0 : gap + 1;
            widest = std::max(widest, gap);
        }
        EXPECT_LE(widest, c.widestGap) << "a gap inside the word";
        // This averages the indices of the first inked column and of one past the last, adds the
        // start column and divides by the scale. At scale 2 with left 500 and indices 10 and 50,
        // the middle is (500 + 30) / 2 = 265 points.
        const double middle = (left + ((first - ink.begin()) + (last - ink.begin())) / 2.0) / c.scale;
        EXPECT_NEAR(middle, frame.midX(), 1.5);
    }
}

// The bar's tint shows on the bar, and only the selected item draws white, while every item draws
// its own state's title colour.
TEST_F(PaintTest, aTabBarShowsItsBarTintAndItsSelectedItem) {
    auto screen = whiteScreen();
    auto bar = std::make_shared<TabBar>(Rect(0, 519, 320, TabBar::kHeight));
    const Color barTint = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);
    bar->setBarTintColor(barTint);
    std::vector<std::shared_ptr<TabBarItem>> items;
    for (const char* title : {"Info", "Live", "Map", "Route"}) {
        auto item = std::make_shared<TabBarItem>(title, nullptr, nullptr);
        // Selected titles are white and bold; normal titles are 0.3 grey and regular, both 13
        // points. The items have no image.
        item->setTitleTextAttributes({Color::whiteColor(), Font::boldSystemFontOfSize(13.0)},
                                     ControlStateSelected);
        item->setTitleTextAttributes({Color::colorWithWhite(0.3, 1.0), Font::systemFontOfSize(13.0)},
                                     ControlStateNormal);
        items.push_back(item);
    }
    screen->addSubview(bar);
    bar->setItems(items);
    bar->setSelectedItem(items[2]);
    showView(screen);

    auto bitmap = paint();
    // A point on the bar near its left edge, where no item content is expected, shows the bar
    // tint.
    EXPECT_TRUE(colorAt(*bitmap, {4, 540}, barTint));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i]->title());
        const Rect frame = *bar->frameForItem(items[i]);
        // The item's frame moved from the bar's coordinates into the window's by the bar's top,
        // 519.
        const Rect area{frame.minX(), 519 + frame.minY(), frame.width(), frame.height()};
        // Only the selected third item may show white pixels. Each item must also show more than
        // 20 pixels of its own state's title colour.
        if (i == 2)
            EXPECT_GT(countNear(*bitmap, area, kWhite, 0.1), 20);
        else
            EXPECT_EQ(countNear(*bitmap, area, kWhite, 0.1), 0);
        EXPECT_GT(countNear(*bitmap, area, i == 2 ? kWhite : Color::colorWithWhite(0.3, 1.0), 0.1), 20);
    }
}

// Each overlay the map asks about gets a polyline renderer that copies color and width when it is
// created. Set them before adding the overlay; later changes go through the map's renderer
// instead.
class LineDelegate : public MapViewDelegate {
public:
    std::shared_ptr<OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<MapView>&,
                              const std::shared_ptr<Overlay>& overlay) override {
        auto renderer = std::make_shared<PolylineRenderer>(std::dynamic_pointer_cast<Polyline>(overlay));
        renderer->setStrokeColor(color);
        renderer->setLineWidth(width);
        return renderer;
    }
    // A green stroke 4 points wide unless a test sets otherwise.
    Color color = Color::colorWithRed(0.2, 0.6, 0.1, 1.0);
    double width = 4.0;
};

TEST_F(PaintTest, aMapDrawsItsLinesInTheirRenderersColourWhereItsRegionPutsThem) {
    auto screen = whiteScreen();
    auto map = std::make_shared<MapView>(Rect(0, 64, 320, 455));
    auto delegate = std::make_shared<LineDelegate>();
    map->setDelegate(delegate);
    // A region centred on latitude 45.80 and longitude 15.97, spanning 0.02 degrees each way, with
    // no animation.
    map->setRegion({{45.80, 15.97}, {0.02, 0.02}}, false);
    screen->addSubview(map);
    showView(screen);
    // An L-shaped line: east along latitude 45.795 from longitude 15.965 to 15.975, then north
    // along 15.975 up to latitude 45.805.
    map->addOverlay(
        Polyline::polylineWithCoordinates({{45.795, 15.965}, {45.795, 15.975}, {45.805, 15.975}}));

    auto standard = paint();
    // The corner, a point half way along each leg, and a point clear of both legs. Each is
    // converted to the map's own points.
    const Point corner = map->convertCoordinateToPoint({45.795, 15.975});
    const Point alongFirst = map->convertCoordinateToPoint({45.795, 15.970});
    const Point alongSecond = map->convertCoordinateToPoint({45.800, 15.975});
    const Point away = map->convertCoordinateToPoint({45.802, 15.967});
    // The map stands at x 0 and y 64 in the window, so map points shift down by 64 to land on the
    // bitmap.
    auto inWindow = [&](Point p) { return Point{p.x, p.y + 64}; };
    EXPECT_TRUE(colorAt(*standard, inWindow(corner), delegate->color));
    EXPECT_TRUE(colorAt(*standard, inWindow(alongFirst), delegate->color));
    EXPECT_TRUE(colorAt(*standard, inWindow(alongSecond), delegate->color));
    // The standard ground colour at the away point is kept so that the satellite ground can be
    // shown to differ from it.
    const Color ground = standard->colorAt(inWindow(away));
    EXPECT_FALSE(near(ground, delegate->color));

    map->setMapType(MapType::Satellite);
    auto satellite = paint();
    EXPECT_TRUE(colorAt(*satellite, inWindow(corner), delegate->color));
    EXPECT_FALSE(near(satellite->colorAt(inWindow(away)), ground)) << "the satellite ground differs";

    // Half way through an animated move the line stands half way.
    map->setRegion({{45.80, 15.98}, {0.02, 0.02}}, true);
    ui.advance(MapView::kRegionAnimationDuration / 2.0);
    EXPECT_TRUE(isAnimating(*ui.window()));
    auto moving = paint();
    // Converting during the animation gives the point's current place. It must have moved left
    // more than 20 points, and the line must be painted there.
    const Point halfway = map->convertCoordinateToPoint({45.800, 15.975});
    EXPECT_LT(halfway.x, alongSecond.x - 20);
    EXPECT_TRUE(colorAt(*moving, inWindow(halfway), delegate->color));
    // Advancing another full duration ends the animation.
    ui.advance(MapView::kRegionAnimationDuration);
    EXPECT_FALSE(isAnimating(*ui.window()));
}

// How a frame's line differs from a reference frame's within an area (points): the mean difference
// of a byte, and the pixels that one of them covers by more than half while the other covers none
// of them or their neighbours by as much (a segment missing or moved). Coverage is read against a
// frame of the same place without the line.
struct LineDifference {
    // The mean absolute difference per byte between frame and reference, in levels of 0 to 255.
    double meanLevels = 0.0;
    // Pixels covered in one frame with no covered pixel within one pixel in the other.
    int unmatched = 0;
};

// Both frames are classed pixel by pixel as covered or not against the empty frame, then compared
// pixel for pixel, allowing a one-pixel shift.
LineDifference lineDifference(const Bitmap& frame, const Bitmap& reference, const Bitmap& empty,
                              const Color& line, const Rect& area) {
    const double s = frame.scale();
    // The pixel bounds stay one pixel inside the area, so pixels that the area's edge cuts through
    // are left out. At scale 2, minX 10.7 gives 21.4, rounded up to 22, plus 1 is 23.
    const int x0 = int(std::ceil(area.minX() * s)) + 1;
    const int y0 = int(std::ceil(area.minY() * s)) + 1;
    const int x1 = int(std::floor(area.maxX() * s)) - 1;
    const int y1 = int(std::floor(area.maxY() * s)) - 1;
    // Which pixels each frame covers by more than half.
    const int width = x1 - x0 + 2;
    auto coverage = [&](const Bitmap& b) {
        std::vector<char> covered(size_t(width) * size_t(y1 - y0 + 2), 0);
        for (int y = y0 - 1; y <= y1; ++y)
            for (int x = x0 - 1; x <= x1; ++x) {
                const Color e = empty.pixelColor(x, y);
                const Color c = b.pixelColor(x, y);
                // full is the largest channel contrast between the line colour and the empty
                // ground, scaled by the line's alpha: the change a fully covered pixel would show.
                const double full = std::max({std::abs(line.red - e.red), std::abs(line.green - e.green),
                                              std::abs(line.blue - e.blue)}) *
                                    line.alpha;
                // seen is the change actually found in this frame against the empty frame at the
                // same pixel.
                const double seen = std::max(
                    {std::abs(c.red - e.red), std::abs(c.green - e.green), std::abs(c.blue - e.blue)});
                // A pixel counts as covered when the line is distinguishable from the ground there
                // (full > 0) and at least half of that change shows.
                covered[size_t(y - y0 + 1) * size_t(width) + size_t(x - x0 + 1)] =
                    full > 0.0 && seen >= 0.5 * full;
            }
        return covered;
    };
    const std::vector<char> frameCovers = coverage(frame);
    const std::vector<char> referenceCovers = coverage(reference);
    auto at = [&](const std::vector<char>& covered, int x, int y) {
        return covered[size_t(y - y0 + 1) * size_t(width) + size_t(x - x0 + 1)] != 0;
    };
    // True if the pixel or any of its eight neighbours is covered. This allows the one-pixel shift
    // that antialiasing can bring.
    auto coveredNear = [&](const std::vector<char>& covered, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(covered, x + dx, y + dy))
                    return true;
        return false;
    };
    LineDifference d;
    double sum = 0.0;
    long bytes = 0;
    // All four bytes of each pixel are read straight from the data using each bitmap's stride,
    // over the inner pixels x0 to x1 - 1 and y0 to y1 - 1.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            for (int k = 0; k < 4; ++k) {
                sum += std::abs(int(frame.data()[y * frame.stride() + x * 4 + k]) -
                                int(reference.data()[y * reference.stride() + x * 4 + k]));
                ++bytes;
            }
            // A pixel is unmatched when one frame covers it and the other covers nothing within
            // one pixel of it, in either direction.
            if ((at(frameCovers, x, y) && !coveredNear(referenceCovers, x, y)) ||
                (at(referenceCovers, x, y) && !coveredNear(frameCovers, x, y)))
                ++d.unmatched;
        }
    // An empty area would leave no bytes, so the mean falls back to 0 instead of dividing by zero.
    d.meanLevels = bytes ? sum / double(bytes) : 0.0;
    return d;
}

// A wandering track that crosses itself, wholly inside its bounding region, its steps from a
// pattern.
std::vector<Coordinate> wanderingTrack(int points, double step) {
    std::vector<Coordinate> track;
    Coordinate at{45.80, 15.97};
    for (int i = 0; i < points; ++i) {
        at.latitude += step * (std::sin(i * 0.37) + 0.5 * std::cos(i * 1.9));
        at.longitude += step * (std::cos(i * 0.23) - 0.5 * std::sin(i * 2.3));
        track.push_back(at);
    }
    return track;
}

// A random walk of the steps' size at most, the same on every run.
std::vector<Coordinate> randomTrack(int points, double step) {
    std::vector<Coordinate> track;
    Coordinate at{45.80, 15.97};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits divided by 2 to the 53 give a value in [0, 1); doubling and subtracting
        // 1 maps it to [-1, 1).
        return double(state >> 11) / double(1ull << 53) * 2.0 - 1.0;
    };
    for (int i = 0; i < points; ++i) {
        // Each coordinate moves by less than one step in either direction.
        at.latitude += step * next();
        at.longitude += step * next();
        track.push_back(at);
    }
    return track;
}

// A translucent track painted twice must give identical pixels, and changes to its renderer or to
// the region must show on the very next frame.
TEST_F(PaintTest, aLongTrackKeptBetweenFramesStaysTheSameAndFollowsItsChanges) {
    const auto line = Polyline::polylineWithCoordinates(wanderingTrack(600, 0.0004));
    const CoordinateRegion region = *line->boundingRegion();
    struct Case {
        Point origin;
    };
    // The origins put the map on whole points, on a fractional y, and on fractional x and y, so
    // pixel alignment is exercised.
    const Case cases[] = {{{0, 64}}, {{0, 64.3}}, {{10.7, 80.55}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        auto screen = whiteScreen();
        auto map = std::make_shared<MapView>(Rect(c.origin.x, c.origin.y, 300, 400));
        auto delegate = std::make_shared<LineDelegate>();
        delegate->color = Color::colorWithRed(0.9, 0.2, 0.1, 0.8);
        map->setDelegate(delegate);
        // The region is 1.3 times the track's own span around its centre, leaving room around the
        // track.
        map->setRegion({region.center, {region.span.latitudeDelta * 1.3, region.span.longitudeDelta * 1.3}},
                       false);
        screen->addSubview(map);
        showView(screen);
        map->addOverlay(line);

        // Two paints with nothing changed in between must match pixel for pixel.
        auto kept = paint();
        auto again = paint();
        EXPECT_TRUE(kept->samePixels(*again));

        // A renderer's new colour, and a moved region, show on the next frame.
        const Point p = map->convertCoordinateToPoint(line->coordinates()[300]);
        const Point inWindow{p.x + c.origin.x, p.y + c.origin.y};
        EXPECT_FALSE(near(paint()->colorAt(inWindow), kBlue));
        // The renderer the map made is changed directly. Its new blue must show on the next frame
        // without anything else being touched.
        std::dynamic_pointer_cast<PolylineRenderer>(map->rendererForOverlay(line))->setStrokeColor(kBlue);
        EXPECT_TRUE(colorAt(*paint(), inWindow, kBlue));
        // The centre moves east by twice the track's span. The requested region's west edge then
        // lies 1.5 spans east of the track's centre, while the track reaches only half a span east
        // of it.
        map->setRegion({{region.center.latitude, region.center.longitude + region.span.longitudeDelta * 2.0},
                        region.span},
                       false);
        // No blue pixel may remain anywhere in the map's frame after the move.
        EXPECT_EQ(countNear(*paint(), map->frame(), kBlue), 0);
    }
}

// Each frame of a map that moves against the same frame with its lines stroked straight onto the
// screen through every point: the kept, moved and reduced lines stay where the full line is.
TEST_F(PaintTest, aMovingMapShowsItsTrackAsAStrokeOfEveryPointWould) {
    // Every frame after each move is compared with the same window painted through a second
    // painter, with the line clipped only by the frame's area.
    struct Case {
        const char* name;
        int points;
        double step;
        Point origin;
        double width;
    };
    // The third case has more than 10,000 points, so it takes the random track and a 1.5-point
    // line.
    const Case cases[] = {{"a wandering track", 600, 0.0004, {0, 64}, 4.0},
                          {"at a fraction of a point", 600, 0.0004, {10.7, 80.55}, 4.0},
                          {"100,000 points", 100000, 0.0001, {0, 64}, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = Polyline::polylineWithCoordinates(
            c.points > 10000 ? randomTrack(c.points, c.step) : wanderingTrack(c.points, c.step));
        const CoordinateRegion region = *line->boundingRegion();
        auto screen = whiteScreen();
        auto map = std::make_shared<MapView>(Rect(c.origin.x, c.origin.y, 300, 400));
        auto delegate = std::make_shared<LineDelegate>();
        delegate->width = c.width;
        // Opaque: a translucent line crossing itself shows as one stroke, where strokes in runs
        // darken some crossings.
        delegate->color = Color::colorWithRed(0.9, 0.2, 0.1, 1.0);
        map->setDelegate(delegate);
        map->setRegion({region.center, {region.span.latitudeDelta * 1.1, region.span.longitudeDelta * 1.1}},
                       false);
        screen->addSubview(map);
        showView(screen);
        map->addOverlay(line);
        // The renderer is kept so that its alpha can be turned to zero for the empty frame.
        const auto renderer = map->rendererForOverlay(line);
        // A painter of its own for the reference and empty frames. They do not go through the
        // fixture's paint, so they are not saved as frames.
        Painter direct;

        // Pans by a part of a pixel and by whole points (a drag), the wheel's zoom in and out, a
        // pan beyond the kept margin and back, then beyond it across one edge alone and back, in
        // each direction: every edge of the kept line decides alone whether it still covers the
        // map, also on a pan back that brings in line the map showed before.
        const auto panBy = [&](double dx, double dy) {
            // Moving the bounds' centre by dx, dy and centring the map on that coordinate shifts
            // what shows by -dx, -dy.
            const Point centre{map->bounds().midX() + dx, map->bounds().midY() + dy};
            map->setCenterCoordinate(map->projection().coordinateForPoint(centre), false);
        };
        // Seventeen moves in all: a first one that does nothing, eight listed here, and eight
        // added below. Each runs on the state the previous move left.
        std::vector<std::function<void()>> moves = {
            [] {},
            [&] { panBy(1.37, -0.61); },
            [&] { panBy(3.0, 2.0); },
            [&] { panBy(-5.0, 0.0); },
            [&] {
                // Two zooms of 1.25 and one of 0.8 about different points. Together they leave a
                // net zoom of 1.25.
                map->zoomBy(1.25, {200.0, 120.0});
            },
            [&] {
                map->zoomBy(1.25, {80.0, 300.0});
            },
            [&] {
                map->zoomBy(0.8, {150.0, 200.0});
            },
            [&] { panBy(130.0, -90.0); },
            [&] { panBy(-130.0, 90.0); },
        };
        // Each direction gets a 100-point pan out and the matching pan back.
        for (const Point out :
             {Point{100.0, 0.0}, Point{-100.0, 0.0}, Point{0.0, 100.0}, Point{0.0, -100.0}}) {
            // out is captured by value because the loop variable's lifetime ends with each turn;
            // panBy lives until the moves have run.
            moves.push_back([&panBy, out] { panBy(out.x, out.y); });
            moves.push_back([&panBy, out] { panBy(-out.x, -out.y); });
        }
        // Stroking every point of a long track is slow: it is checked still, panned and zoomed.
        const bool slowReference = c.points > 10000;
        int step = 0;
        for (const auto& move : moves) {
            SCOPED_TRACE(step);
            // In the slow case only the still frame, the fractional pan and the first zoom are
            // compared. Every move still runs, so the map reaches each state in the same order.
            const bool checked = !slowReference || step == 0 || step == 1 || step == 4;
            ++step;
            move();
            if (!checked)
                continue;
            // Layout runs before painting, so the frame and both references show the same state
            // after the move.
            ui.window()->layoutIfNeeded();
            auto frame = paint();
            // The reference and empty frames are painted with the map's clipping off and are
            // compared only inside the map's frame. Clipping is turned back on before the next
            // move.
            map->setClipsToBounds(false);
            auto reference = direct.paintWindow(*ui.window());
            // With the renderer at alpha 0 the frame shows the ground alone, the base that
            // coverage is read against. Alpha goes back to 1 right after.
            renderer->setAlpha(0.0);
            auto empty = direct.paintWindow(*ui.window());
            renderer->setAlpha(1.0);
            map->setClipsToBounds(true);
            const LineDifference d =
                lineDifference(*frame, *reference, *empty, delegate->color, map->frame());
            EXPECT_EQ(d.unmatched, 0) << "a segment missing or moved";
            // Beyond no unmatched pixel, the frames may differ by at most 1.5 levels per byte on
            // average.
            EXPECT_LE(d.meanLevels, 1.5);
        }
    }
}

TEST_F(PaintTest, aSegmentReachingFarBeyondAMapZoomedInCrossesItWhereItShould) {
    // Zoomed in to a few metres, a segment between two places far off on either side runs billions
    // of pixels past the map; where it crosses the map it stays on its line.
    auto screen = whiteScreen();
    // The map stands at y 64, so its points shift down by 64 on the bitmap.
    auto map = std::make_shared<MapView>(Rect(0, 64, 300, 400));
    auto delegate = std::make_shared<LineDelegate>();
    delegate->color = kRed;
    map->setDelegate(delegate);
    const Coordinate centre{45.80, 15.97};
    // A span of 0.00002 degrees makes the ends, 120 degrees of longitude away, lie far outside the
    // view.
    map->setRegion({centre, {0.00002, 0.00002}}, false);
    screen->addSubview(map);
    showView(screen);
    // The ends lie 0.01 degrees north and south of the centre's latitude, so the line slopes
    // gently across the map.
    const Coordinate west{45.81, 15.97 - 120.0};
    const Coordinate east{45.79, 15.97 + 120.0};
    map->addOverlay(Polyline::polylineWithCoordinates({west, east}));

    auto bitmap = paint();
    const Point from = map->convertCoordinateToPoint(west);
    const Point to = map->convertCoordinateToPoint(east);
    // The segment's length in map points has to exceed 1e9, so the test really reaches that range.
    ASSERT_GT(std::hypot(to.x - from.x, to.y - from.y), 1e9);
    for (double x : {10.0, 150.0, 290.0}) {
        SCOPED_TRACE(x);
        // y is interpolated along the straight segment between the two converted ends at the
        // chosen x.
        const double y = from.y + (to.y - from.y) * (x - from.x) / (to.x - from.x);
        // The crossing has to lie well inside the 400-point-tall map, away from its edges, for the
        // checks to be meaningful.
        ASSERT_GT(y, 20.0);
        ASSERT_LT(y, 380.0);
        EXPECT_TRUE(colorAt(*bitmap, {x, y + 64}, kRed));
        // Off the line by ten points, the ground shows.
        EXPECT_FALSE(near(bitmap->colorAt({x, y + 64 + 10}), kRed));
    }
}

// Each annotation is shown as a 20-point red square that may show a callout.
class MarkerDelegate : public MapViewDelegate {
public:
    std::shared_ptr<AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<MapView>&,
                             const std::shared_ptr<Annotation>& annotation) override {
        auto view = std::make_shared<AnnotationView>(annotation, "Marker");
        view->setImage(Image::imageWithColor(kRed, {20, 20}));
        view->setCanShowCallout(true);
        return view;
    }
};

TEST_F(PaintTest, theSelectedMarkersCalloutIsAWhiteBoxAboveItWithTitleAndSubtitle) {
    auto screen = whiteScreen();
    auto map = std::make_shared<MapView>(Rect(0, 64, 320, 455));
    auto delegate = std::make_shared<MarkerDelegate>();
    map->setDelegate(delegate);
    map->setRegion({{45.80, 15.97}, {0.02, 0.02}}, false);
    // On the dark ground nothing but the callout is near white.
    map->setMapType(MapType::Satellite);
    screen->addSubview(map);
    showView(screen);
    // A point annotation with a title and a subtitle, which the callout shows in its upper and
    // lower halves.
    auto annotation =
        std::make_shared<PointAnnotation>(Coordinate{45.80, 15.97}, "08:15:00", "Canal Street 41");
    map->addAnnotation(annotation);
    // The map must have asked the delegate for the marker's view, or the tap and frame checks
    // below could not run.
    auto marker = map->viewForAnnotation(annotation);
    ASSERT_TRUE(marker);
    auto inWindow = [&](Point p) { return Point{p.x, p.y + 64}; };
    auto before = paint();

    // A tap on the marker, where it is painted, selects it.
    ASSERT_TRUE(ui.tap(marker));
    auto callout = map->calloutView();
    ASSERT_TRUE(callout);
    auto shown = paint();
    const Rect box = callout->frame();
    const Rect m = marker->frame();
    // Three points inside the box's left and right edges, at its mid height, must be white.
    EXPECT_TRUE(colorAt(*shown, inWindow({box.minX() + 3, box.midY()}), kWhite));
    EXPECT_TRUE(colorAt(*shown, inWindow({box.maxX() - 3, box.midY()}), kWhite));
    // Two points below the box under the marker's centre lies the pointer. Eight points in from
    // the box's left edge and 4 below it lies beside the pointer, where the map shows.
    EXPECT_TRUE(colorAt(*shown, inWindow({m.midX(), box.maxY() + 2}), kWhite)) << "the pointer";
    EXPECT_FALSE(near(shown->colorAt(inWindow({box.minX() + 8, box.maxY() + 4})), kWhite))
        << "beside the pointer";
    EXPECT_TRUE(colorAt(*shown, inWindow({m.midX(), m.midY()}), kRed)) << "the marker shows under it";
    // The box's bottom plus the pointer's height ends no lower than the marker's top, with half a
    // point to spare.
    EXPECT_LE(box.maxY() + CalloutView::kPointerHeight, m.minY() + 0.5);
    EXPECT_GT(box.width(), 100.0);
    // The title's dark text in the upper half, the subtitle's grey in the lower.
    const Rect upper{box.minX() + 8, box.minY() + 8, box.width() - 16, 20};
    const Rect lower{box.minX() + 8, box.minY() + 28, box.width() - 16, 16};
    // offsetBy(0, 64) moves the map-point rectangles onto the window.
    EXPECT_GT(countNear(*shown, upper.offsetBy(0, 64), Color::blackColor(), 0.2), 20);
    EXPECT_GT(countNear(*shown, lower.offsetBy(0, 64), Color::grayColor(), 0.15), 10);
    EXPECT_EQ(countNear(*shown, lower.offsetBy(0, 64), Color::blackColor(), 0.2), 0);
    // Beside the box the map shows as before.
    const Point beside = inWindow({box.minX() - 12, box.midY()});
    // With a tolerance of only 0.01 the map beside the box must look as it did before the
    // selection.
    EXPECT_TRUE(colorAt(*shown, beside, before->colorAt(beside), 0.01));

    // While the map moves the callout goes with its marker, pointing at it all the way.
    map->setRegion({{45.80, 15.975}, {0.02, 0.02}}, true);
    ui.advance(MapView::kRegionAnimationDuration / 2.0);
    const Point now = map->convertCoordinateToPoint(annotation->coordinate());
    // Half way through, the marker must have moved more than 20 points left of its old place for
    // the checks to tell old from new.
    ASSERT_GT(m.midX() - now.x, 20.0);
    auto moving = paint();
    EXPECT_TRUE(colorAt(*moving, inWindow(now), kRed));
    // Two points above the marker's top edge at its centre x is where the pointer should be.
    EXPECT_TRUE(colorAt(*moving, inWindow({now.x, now.y - m.height() / 2.0 - 2.0}), kWhite)) << "the pointer";
    // A point 3 points inside the box's left edge, assuming the box stays centred over the
    // marker's x.
    EXPECT_TRUE(colorAt(*moving, inWindow({now.x - box.width() / 2.0 + 3.0, box.midY()}), kWhite));
    ui.advance(MapView::kRegionAnimationDuration);
    auto after = paint();
    const Point end = map->convertCoordinateToPoint(annotation->coordinate());
    // After the move, the marker view's centre must lie within 0.01 points of where its coordinate
    // converts.
    EXPECT_NEAR(map->viewForAnnotation(annotation)->center().x, end.x, 0.01)
        << "the marker is where it shows";
    EXPECT_TRUE(colorAt(*after, inWindow({end.x, end.y - m.height() / 2.0 - 2.0}), kWhite));

    // A tap beside it on the map takes it away.
    ASSERT_TRUE(kitdriver::tapView(map, {20, 400}));
    EXPECT_FALSE(map->calloutView());
    const Point pointer = inWindow({end.x, end.y - m.height() / 2.0 - 2.0});
    // Where the pointer stood, white no longer shows.
    EXPECT_FALSE(near(paint()->colorAt(pointer), kWhite));
}

// Pages are told apart by colour at height 300. The screen is 320 points wide.
TEST_F(PaintTest, swipedPagesSlideIntoPlaceByThePlatformClock) {
    auto container = std::make_shared<SwipeTabViewController>();
    std::vector<std::shared_ptr<ViewController>> pages;
    for (const Color& color : {kRed, kBlue, Color::greenColor()}) {
        auto page = std::make_shared<ViewController>();
        page->view()->setBackgroundColor(color);
        pages.push_back(page);
    }
    container->setViewControllers(pages);
    ui.show(container);
    const double y = 300.0;
    EXPECT_TRUE(colorAt(*paint(), {300, y}, kRed));

    // Released 200 points on: the pages go on from there to the next page.
    auto pagesView = container->pagesView();
    // A drag of 200 points to the left from the middle of the pages. On release the container
    // keeps animating to the next page.
    ASSERT_TRUE(kitdriver::dragView(pagesView, {pagesView->bounds().midX(), y}, {-200.0, 0.0}));
    ASSERT_TRUE(container->isSettling());
    EXPECT_TRUE(isAnimating(*ui.window()));
    auto released = paint();
    // Moved 200 points left, the red page spans -200 to 120 and the blue one 120 to 440, so (100,
    // 300) is red and (140, 300) is blue.
    EXPECT_TRUE(colorAt(*released, {100, y}, kRed));
    EXPECT_TRUE(colorAt(*released, {140, y}, kBlue));
    ui.advance(SwipeTabViewController::kSettleDuration / 2.0);
    auto halfway = paint();
    // Half way through settling, red still shows at the left edge and blue has reached x 100.
    EXPECT_TRUE(colorAt(*halfway, {2, y}, kRed)) << "not there yet";
    EXPECT_TRUE(colorAt(*halfway, {100, y}, kBlue)) << "on the way";
    ui.advance(SwipeTabViewController::kSettleDuration);
    EXPECT_FALSE(isAnimating(*ui.window()));
    auto settled = paint();
    // Settled, blue covers the screen from edge to edge.
    EXPECT_TRUE(colorAt(*settled, {2, y}, kBlue));
    EXPECT_TRUE(colorAt(*settled, {318, y}, kBlue));

    // A selected page slides in as well; selecting it again without animation puts it in place.
    container->selectIndex(2, true);
    ui.advance(SwipeTabViewController::kSettleDuration / 2.0);
    auto sliding = paint();
    EXPECT_TRUE(colorAt(*sliding, {2, y}, kBlue));
    EXPECT_TRUE(colorAt(*sliding, {318, y}, Color::greenColor()));
    // Selecting the same page without animation ends the slide at once; green then shows at the
    // left edge.
    container->selectIndex(2, false);
    EXPECT_FALSE(isAnimating(*ui.window()));
    EXPECT_TRUE(colorAt(*paint(), {2, y}, Color::greenColor()));
}

// Three subtitle rows 42 points tall, each with the same value and caption. The texts' tall and
// deep letters reach toward the rows' edges.
class ValueRows : public TableViewDataSource, public TableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return 3; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table,
                                                                  const IndexPath&) override {
        // The identifier must be registered first, as the test does with Subtitle style, which
        // gives the cell its detail label.
        auto cell = table->dequeueReusableCellWithIdentifier("Value");
        cell->textLabel()->setText("Qgjpy 299704");
        cell->detailTextLabel()->setText("Qgjpy Odometer");
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>&,
                                                           const IndexPath&) override {
        return 42.0;
    }
};

TEST_F(PaintTest, subtitleRowsKeepTheirTextsOffTheSeparatorsAndAFooterEndsTheLines) {
    auto screen = whiteScreen();
    auto table = std::make_shared<TableView>(Rect(0, 64, 320, 400));
    auto rows = std::make_shared<ValueRows>();
    // Subtitle style places the detail label below the main label, and the bands checked below
    // rely on that.
    table->registerCellClass<TableViewCell>("Value", TableViewCellStyle::Subtitle);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->setRowHeight(42.0);
    screen->addSubview(table);
    showView(screen);
    table->reloadData();
    auto lines = paint();
    // 64 + 3 * 42 + 42 = 232, so the point a quarter point above it lies on the separator of the
    // empty fourth row.
    const Color separator = lines->colorAt({160, 64 + 3 * 42 + 42 - 0.25});
    EXPECT_FALSE(near(separator, kWhite, 0.05)) << "a plain table draws lines under empty rows";
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        // The row's top in window points: rows start at the table's y, 64.
        const double top = 64 + row * 42.0;
        // No ink within three points of the row's edges; the value dark above, the caption grey below.
        EXPECT_EQ(countNear(*lines, {15, top, 290, 3}, Color::blackColor(), 0.5), 0);
        EXPECT_EQ(countNear(*lines, {15, top + 39, 290, 2.5}, Color::blackColor(), 0.5), 0);
        // Dark value text shows in the upper 24 points. From 26 points down there is no black,
        // while grey caption text shows from 24 to 40.
        EXPECT_GT(countNear(*lines, {15, top, 290, 24}, Color::blackColor(), 0.2), 20);
        EXPECT_EQ(countNear(*lines, {15, top + 26, 290, 16}, Color::blackColor(), 0.2), 0);
        EXPECT_GT(countNear(*lines, {15, top + 24, 290, 16}, Color::grayColor(), 0.15), 10);
    }

    // An empty footer view stops the separators below the last row.
    table->setTableFooterView(std::make_shared<View>(Rect()));
    auto ended = paint();
    // 64 + 3 * 42 = 190, so the point a quarter point above it lies on the last row's separator,
    // which must stay.
    EXPECT_FALSE(near(ended->colorAt({160, 64 + 3 * 42 - 0.25}), kWhite, 0.05))
        << "the last row keeps its line";
    // A 305 by 250 point area from one point below the rows holds 305 * 250 * 4 pixels at scale 2.
    // All of them must be white, so not one separator remains there.
    EXPECT_EQ(countNear(*ended, {15, 64 + 3 * 42 + 1, 305, 250}, kWhite, 0.02), 305 * 250 * 4);
}

// The indicator shows nothing while stopped. Once started it turns one full round a second by the
// platform clock.
TEST_F(PaintTest, anActivityIndicatorTurnsByThePlatformClock) {
    auto screen = whiteScreen();
    auto indicator =
        std::make_shared<ActivityIndicatorView>(Rect(140, 200, 40, 40), ActivityIndicatorViewStyle::Gray);
    screen->addSubview(indicator);
    showView(screen);
    auto stopped = paint();
    EXPECT_EQ(countNear(*stopped, indicator->frame(), Color::grayColor(), 0.2), 0) << "hidden while stopped";

    indicator->startAnimating();
    auto first = paint();
    // One twelfth of a second and a millisecond later, the indicator must look different.
    ui.advance(1.0 / 12.0 + 0.001);
    auto turned = paint();
    // The clock has now run 1/12 + 0.001 + 1 - 1/12 = 1.001 seconds, just past a full turn, so the
    // frame matches the first.
    ui.advance(1.0 - 1.0 / 12.0);
    auto round = paint();
    EXPECT_GT(countNear(*first, indicator->frame(), Color::grayColor(), 0.2), 20);
    EXPECT_FALSE(first->samePixels(*turned));
    EXPECT_TRUE(first->samePixels(*round)) << "a whole turn a second";
}

// The measured width must match where the ink ends: no further, and no more than 4 points short.
TEST_F(PaintTest, labelsMeasureAsTheyArePainted) {
    auto screen = whiteScreen();
    auto label = std::make_shared<Label>(Rect(10, 100, 300, 40));
    label->setText("Velmoro follows your fleet");
    label->setFont(Font::boldSystemFontOfSize(20.0));
    screen->addSubview(label);
    showView(screen);
    // A height of 0 in the size passed leaves the height free; only the 300-point width limits the
    // text.
    const Size measured = label->sizeThatFits({300, 0});

    auto bitmap = paint();
    // Sampling at half-point steps, a red component below 0.5 counts as ink on white. rightmost is
    // the furthest inked x from the label's left edge.
    double rightmost = 0.0;
    for (double x = 10; x < 310; x += 0.5)
        for (double y = 100; y < 140; y += 0.5)
            if (bitmap->colorAt({x, y}).red < 0.5)
                rightmost = std::max(rightmost, x - 10);
    EXPECT_LE(rightmost, measured.width);
    EXPECT_GE(rightmost, measured.width - 4.0);

    // Cut short, the label shows the start and an ellipsis, all within its frame.
    label->setFrame({10, 100, measured.width / 2.0, 40});
    auto cut = paint();
    // A 150-point strip starting one point right of the cut frame's edge must hold no black, so
    // the ellipsis stays inside the frame.
    EXPECT_EQ(countNear(*cut, Rect(10 + measured.width / 2.0 + 1, 100, 150, 40), Color::blackColor(), 0.4),
              0);
}

// Subclasses that add nothing and take their base's constructors.
class Caption : public Label {
public:
    using Label::Label;
};
class Headline : public Caption {
public:
    using Caption::Caption;
};
class Panel : public View {
public:
    using View::View;
};

TEST_F(PaintTest, aViewOfAClassDerivedFromAKindPaintsAsThatKind) {
    auto screen = whiteScreen();
    // A label, a class derived from it, and a class derived from that, each at its own height.
    const std::shared_ptr<View> views[] = {std::make_shared<Label>(Rect(10, 100, 300, 40)),
                                           std::make_shared<Caption>(Rect(10, 160, 300, 40)),
                                           std::make_shared<Headline>(Rect(10, 220, 300, 40))};
    for (const auto& view : views) {
        // The static cast holds because each of the three derives from Label.
        auto label = std::static_pointer_cast<Label>(view);
        label->setText("Velmoro");
        label->setFont(Font::boldSystemFontOfSize(24.0));
        label->setTextColor(kRed);
        screen->addSubview(view);
    }
    auto panel = std::make_shared<Panel>(Rect(10, 280, 300, 40));
    panel->setBackgroundColor(kBlue);
    screen->addSubview(panel);
    showView(screen);

    auto bitmap = paint();
    for (const auto& view : views) {
        SCOPED_TRACE(view->frame().minY());
        // Each view must paint its red text, whatever class it is.
        EXPECT_GT(countNear(*bitmap, view->frame(), kRed), 50);
    }
    // A class of no kind paints what every view has, and nothing of a kind's.
    EXPECT_EQ(countNear(*bitmap, panel->frame(), kBlue), 600 * 80);
}

// Records the address of every link click and refuses every request, so a click never loads a new
// page.
class RecordingWebDelegate : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<WebView>&, const URLRequest& request,
                                           WebViewNavigationType type) override {
        if (type == WebViewNavigationType::LinkClicked)
            clicked.push_back(request.url().absoluteString());
        return false;
    }
    std::vector<std::string> clicked;
};

// The colour pages draw their links in.
const Color kLinkColor = Color::colorWithRed(0x0a / 255.0, 0x60 / 255.0, 0xc8 / 255.0, 1.0);

// A page written to a file of the test's own, in a web view under the status bar of a white screen;
// the file goes with it. The test shows the screen, then loads the page into it.
struct PageOnScreen {
    // The file name carries the page's name and the process id, in the temporary directory, so
    // runs at the same time do not clash.
    PageOnScreen(const std::string& name, const std::string& html)
        : path(std::filesystem::temp_directory_path() /
               ("velmoro-" + name + "-" + std::to_string(::getpid()) + ".html")) {
        // The temporary stream writes and closes at the end of the statement, so the file is
        // complete before any load.
        std::ofstream(path) << html;
        screen->addSubview(web);
    }
    PageOnScreen(const PageOnScreen&) = delete;
    PageOnScreen& operator=(const PageOnScreen&) = delete;
    // The file is removed when the page goes out of scope, even when an ASSERT has ended the test
    // early.
    ~PageOnScreen() { std::filesystem::remove(path); }

    // The delegate is set only after loadRequest, so the file's own load is requested before the
    // delegate that refuses every request is in place.
    void load() {
        web->loadRequest(URLRequest(*WebView::fileURLWithPath(path.string())));
        web->setDelegate(delegate);
    }

    // Members are set up in declaration order: the path in the constructor's initializer, then the
    // screen, the web view and the delegate. The constructor's body puts the web view on the
    // screen.
    std::filesystem::path path;
    std::shared_ptr<View> screen = whiteScreen();
    // The web view spans window y 20 to 420, the rows LinkInk scans.
    std::shared_ptr<WebView> web = std::make_shared<WebView>(Rect(0, 20, 320, 400));
    std::shared_ptr<RecordingWebDelegate> delegate = std::make_shared<RecordingWebDelegate>();
};

// The points of the web view's area painted in the links' colour (through the fixture's colour
// comparison).
struct LinkInk : PaintTest {
    // The samples are half a point apart, one sample per pixel at scale 2, and every sample near
    // the link colour is kept.
    static std::vector<Point> of(const Bitmap& bitmap) {
        std::vector<Point> ink;
        for (double y = 20; y < 420; y += 0.5)
            for (double x = 0; x < 320; x += 0.5)
                if (near(bitmap.colorAt({x, y}), kLinkColor, 0.1))
                    ink.push_back({x, y});
        return ink;
    }
};

TEST_F(PaintTest, aWebPageShowsItsHeadingAndTextAndALinkWhereItIsPainted) {
    // The style sheet asks for red paragraphs. The last check expects no red to be painted from
    // it.
    PageOnScreen page("page",
                      "<html><head><title>T</title><style>p { color: red }</style></head><body>"
                      "<h1>Terms</h1><p>Read the <a href=\"https://velmoro.example/privacy\">privacy notice</a> "
                      "first.</p><ul><li>One</li><li>Two</li></ul></body></html>");
    showView(page.screen);
    page.load();
    const auto& web = page.web;
    const auto& delegate = page.delegate;

    auto bitmap = paint();
    const auto ink = LinkInk::of(*bitmap);
    ASSERT_GT(ink.size(), 20u) << "the link shows in its colour";
    double sumX = 0, sumY = 0;
    for (const auto& p : ink) {
        sumX += p.x;
        sumY += p.y;
    }
    // The centroid of the link's ink, moved up by 20 points into the web view's own coordinates.
    const Point onLink{sumX / ink.size(), sumY / ink.size() - 20};
    EXPECT_EQ(linkAtPoint(*web, onLink), std::optional<std::string>("https://velmoro.example/privacy"));
    // Near the view's bottom right nothing but blank page lies, so no link is found there.
    EXPECT_EQ(linkAtPoint(*web, {300, 380}), std::nullopt);
    // The click counts if clickLink reports success or the delegate heard of it.
    ASSERT_TRUE(web->clickLink(*linkAtPoint(*web, onLink)) || !delegate->clicked.empty());
    EXPECT_EQ(delegate->clicked, std::vector<std::string>{"https://velmoro.example/privacy"});
    EXPECT_EQ(countNear(*bitmap, Rect(0, 20, 320, 400), Color::redColor(), 0.2), 0) << "styles show nothing";
}

// A page longer than its view scrolls by drag and by wheel as far as its painted end, and no
// further; the text that was below the view comes into it.
TEST_F(PaintTest, aLongWebPageScrollsByDragAndWheelWithinItsContent) {
    // The page file is named after the process, and it is removed at the end of the test.
    const auto path =
        std::filesystem::temp_directory_path() / ("velmoro-long-" + std::to_string(::getpid()) + ".html");
    {
        std::ofstream page(path);
        page << "<html><body><h1>Terms</h1>";
        for (int i = 0; i < 40; ++i)
            page << "<p>Paragraph " << i << " of the terms that a person must be able to read.</p>";
        page << "<p><a href=\"https://velmoro.example/end\">The end</a></p></body></html>";
    }
    auto screen = whiteScreen();
    auto web = std::make_shared<WebView>(Rect(0, 20, 320, 400));
    screen->addSubview(web);
    showView(screen);
    web->loadRequest(URLRequest(*WebView::fileURLWithPath(path.string())));
    const Color& link = kLinkColor;
    // With 40 paragraphs before it, the link is below the view at first, so no link colour shows.
    EXPECT_EQ(countNear(*paint(), Rect(0, 20, 320, 400), link, 0.1), 0) << "the last line is below the view";

    // The largest offset is the content's height less the view's 400 points.
    const double limit = web->contentSize().height - 400.0;
    ASSERT_GT(limit, 400.0);
    PointerInput pointer;
    // Dragging from y 350 to 150 moves the content up by 200 points, to offset 200.
    pointer.press(*ui.window(), {160, 350});
    pointer.move(*ui.window(), {160, 150});
    pointer.release(*ui.window(), {160, 150});
    EXPECT_DOUBLE_EQ(web->contentOffset().y, 200.0) << "the page follows the drag";
    // A wheel step of +1 in y scrolls back up by one wheel step.
    pointer.wheel(*ui.window(), {160, 200}, {0, 1});
    EXPECT_DOUBLE_EQ(web->contentOffset().y, 200.0 - PointerInput::kWheelStep);
    // A wheel of -1000 would pass the end, so the offset stops at the limit.
    pointer.wheel(*ui.window(), {160, 200}, {0, -1000});
    EXPECT_DOUBLE_EQ(web->contentOffset().y, limit) << "the wheel stops at the page's end";
    EXPECT_GT(countNear(*paint(), Rect(0, 20, 320, 400), link, 0.1), 20) << "the last line shows";
    // Dragging down by 290 points and then much further, by limit + 500, would pass the top, so
    // the offset stops at 0.
    pointer.press(*ui.window(), {160, 100});
    pointer.move(*ui.window(), {160, 390});
    pointer.move(*ui.window(), {160, 390 + limit + 500});
    pointer.release(*ui.window(), {160, 390 + limit + 500});
    EXPECT_DOUBLE_EQ(web->contentOffset().y, 0.0) << "nor beyond its top";

    // After a reload the page shows from its top again.
    web->setContentOffset({0, limit});
    web->reload();
    EXPECT_DOUBLE_EQ(web->contentOffset().y, 0.0) << "a page loaded shows from its top";
    std::filesystem::remove(path);
}

// A click where a link is painted, on a page scrolled down, is the web view's link tap: its delegate
// is asked for a clicked link, as for a tap on the device; a click on plain text asks nothing.
TEST_F(PaintTest, aClickOnAPaintedLinkOfAScrolledPageIsALinkTapForTheDelegate) {
    // Thirty paragraphs put the two links below the first screen, so clicks must account for the
    // scroll.
    std::string html = "<html><body><h1>Terms</h1>";
    for (int i = 0; i < 30; ++i)
        html += "<p>Paragraph " + std::to_string(i) + " of the terms that a person must be able to read.</p>";
    html += "<p>Write to <a href=\"mailto:support@velmoro.example\">support</a> or read the "
            "<a href=\"notes.html#end\">notes</a>.</p></body></html>";
    PageOnScreen shown("click", html);
    showView(shown.screen);
    shown.load();
    const auto& web = shown.web;
    const auto& delegate = shown.delegate;
    // A huge offset is clamped to the page's end. Checking that it exceeds 400 shows the page
    // really scrolled.
    web->setContentOffset({0, 1.0e6});
    ASSERT_GT(web->contentOffset().y, 400.0);

    // The links' painted ink, left and right of the line's middle.
    auto bitmap = paint();
    const auto ink = LinkInk::of(*bitmap);
    ASSERT_GT(ink.size(), 40u) << "the links show in their colour";
    // The leftmost and rightmost link ink: the first link begins the line and the second ends it.
    const auto [left, right] =
        std::minmax_element(ink.begin(), ink.end(), [](Point a, Point b) { return a.x < b.x; });
    // The ink's vertical extent: less than 30 points means both links stand on one line.
    double top = ink.front().y, bottom = ink.front().y;
    for (const auto& p : ink) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    ASSERT_LT(bottom - top, 30.0) << "both links stand on one line";
    const double middle = (top + bottom) / 2.0;

    PointerInput pointer;
    const auto click = [&](Point point) {
        pointer.press(*ui.window(), point);
        pointer.release(*ui.window(), point);
    };
    // Two points inside the leftmost ink hits the first link, and two points inside the rightmost
    // ink hits the second, both at the line's middle.
    click({left->x + 2.0, middle});
    click({right->x - 2.0, middle});
    // The relative link resolves against the page's directory: the file address up to and
    // including its last '/', then notes.html#end.
    const std::string page = WebView::fileURLWithPath(shown.path.string())->absoluteString();
    const std::string notes = page.substr(0, page.rfind('/') + 1) + "notes.html#end";
    EXPECT_EQ(delegate->clicked, (std::vector<std::string>{"mailto:support@velmoro.example", notes}));
    // A click at (160, 100) lands on plain paragraph text and must not add a click.
    click({160, 100});
    EXPECT_EQ(delegate->clicked.size(), 2u) << "plain text is no link";
}

// Text in Chinese, Japanese or Korean (a name typed in a field, a street or driver sent by the
// service) shows as letters, not as empty boxes: the fonts that text is set in have a glyph for
// each character, in the regular and the bold weight.
TEST_F(PaintTest, chineseJapaneseAndKoreanNamesFindAGlyphForEachCharacter) {
    // Names in Japanese, Chinese and Korean scripts, checked in both weights.
    const char* names[] = {"日本", "東京都港区芝公園", "北京市朝阳区建国路", "김민준", "配送トラック 3号"};
    // A Pango font map and context of the test's own check glyph coverage apart from the painter.
    // Both are released after the loop.
    PangoFontMap* fonts = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fonts);
    for (const bool bold : {false, true})
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + (bold ? " bold" : ""));
            PangoLayout* layout = pango_layout_new(context);
            PangoFontDescription* description = pango_font_description_new();
            // The painter's font family at an absolute size of 17 points, in Pango units.
            pango_font_description_set_family(description, TextEngine::kFamily);
            pango_font_description_set_weight(description, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_absolute_size(description, 17.0 * PANGO_SCALE);
            pango_layout_set_font_description(layout, description);
            // The description is freed once it has been set on the layout.
            pango_font_description_free(description);
            pango_layout_set_text(layout, name, -1);
            // A count of unknown glyphs of 0 means the family, or a fallback, has a glyph for
            // every character.
            EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
            g_object_unref(layout);
        }
    g_object_unref(context);
    g_object_unref(fonts);

    // The name typed into a field paints its letters there.
    auto screen = whiteScreen();
    auto field = std::make_shared<TextField>(Rect(20, 100, 280, 40));
    screen->addSubview(field);
    showView(screen);
    // The field must take focus before the text is sent, or the text would go nowhere.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(sendText(*ui.window(), names[0]));
    EXPECT_EQ(field->text(), names[0]);
    // A loose tolerance of 0.35 counts antialiased strokes of dense glyphs as dark.
    EXPECT_GT(countNear(*paint(), Rect(20, 100, 280, 40), Color::blackColor(), 0.35), 20);
}

// A pressed button shows that it is pressed: without a highlighted look of its own its title is
// dimmed; a highlighted look that is set shows instead; a disabled button keeps its look.
TEST_F(PaintTest, aPressedButtonDimsItsTitleUnlessItHasAHighlightedLookOrIsDisabled) {
    // A black 30-point bold title gives many dark pixels to count in each state.
    auto screen = whiteScreen();
    auto button = std::make_shared<Button>(Rect(20, 100, 280, 60));
    button->setTitle("Sign in", ControlStateNormal);
    button->setTitleColor(Color::blackColor(), ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFontOfSize(30.0));
    screen->addSubview(button);
    showView(screen);
    const Rect area{20, 100, 280, 60};
    // Each call repaints, so it counts the dark pixels of the current state.
    const auto dark = [&] { return countNear(*paint(), area, Color::blackColor(), 0.15); };
    const int normal = dark();
    ASSERT_GT(normal, 50);

    button->setHighlighted(true);
    // Dimmed, no pixel is near black, yet more than 20 are near 0.7 grey, so the title still
    // shows.
    EXPECT_EQ(dark(), 0) << "the pressed title is dimmed";
    EXPECT_GT(countNear(*paint(), area, Color::colorWithWhite(0.7, 1.0), 0.1), 20) << "but it still shows";
    button->setHighlighted(false);
    // The count must equal the first exactly, so un-highlighting restores the same pixels.
    EXPECT_EQ(dark(), normal) << "let go, it is as before";

    button->setEnabled(false);
    button->setHighlighted(true);
    // A disabled button shows its normal look even while highlighted.
    EXPECT_EQ(dark(), normal) << "a disabled button keeps its own look";
    button->setHighlighted(false);
    button->setEnabled(true);

    // With a highlighted colour of its own, the pressed title shows that red, undimmed.
    button->setTitleColor(Color::redColor(), ControlStateHighlighted);
    button->setHighlighted(true);
    EXPECT_GT(countNear(*paint(), area, Color::redColor(), 0.15), 50) << "its own highlighted look, undimmed";
}

TEST_F(PaintTest, aChangedViewMarksItsWindowOnceUntilItIsPainted) {
    auto screen = whiteScreen();
    auto label = std::make_shared<Label>(Rect(10, 100, 300, 40));
    screen->addSubview(label);
    auto window = showView(screen);
    int handled = 0;
    // The handler counts the window's notices that it needs painting.
    window->setDisplayHandler([&] { ++handled; });
    // Draining the queue and painting clears whatever showing the screen left pending. The counter
    // is then reset to 0.
    ui.runUntilIdle();
    paint();
    handled = 0;
    EXPECT_FALSE(window->isDisplayDirty());

    // Two changes in a row must lead to a single notice.
    label->setText("One");
    label->setTextColor(kRed);
    EXPECT_TRUE(window->isDisplayDirty());
    EXPECT_TRUE(label->needsDisplay());
    // The handler is not called while the changes are made. The notice arrives only once the queue
    // runs.
    EXPECT_EQ(handled, 0) << "the front end hears after the change, from the main queue";
    ui.runUntilIdle();
    EXPECT_EQ(handled, 1);
    // Painting clears both the window's dirty flag and the label's.
    paint();
    EXPECT_FALSE(window->isDisplayDirty());
    EXPECT_FALSE(label->needsDisplay());
    ui.runUntilIdle();
    // After the paint, draining the queue again brings no new notice.
    EXPECT_EQ(handled, 1) << "nothing changed since the paint";
}

} // namespace
