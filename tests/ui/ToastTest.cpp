/*
 * Checks toasts through a UiDriver that owns the window and a test clock: fade timing, the box's
 * look and place, touches passing through, and a call from another thread reaching the main loop.
 * Each case starts with an empty root controller on screen.
 */
#include "tests/support/UiDriver.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toast.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace {

class ToastTest : public ::testing::Test {
protected:
    void SetUp() override { ui.show(root); }
    // Null both when no toast shows and when several do, so a toast left over from an earlier case
    // fails the check instead of being picked up.
    std::shared_ptr<ToastView> onlyToast() {
        auto views = Toast::visibleToastViews();
        return views.size() == 1 ? views.front() : nullptr;
    }

    UiDriver ui;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
};

} // namespace

TEST_F(ToastTest, fadesInStaysFadesOutAndGoesByTheClock) {
    Toast::show("Your session has expired, you will be logged out", 3, true);
    auto toast = onlyToast();
    ASSERT_TRUE(toast);
    struct Step {
        double advance;
        double alpha;
        bool shown;
    };
    // Elapsed times run 0, 0.1, 0.2, 3.1, 3.2, 3.6, 3.95, 4.01: alpha climbs linearly over 0.2 s,
    // holds 3 s, then falls over 0.8 s, so at 3.95 it is 1 − 0.75/0.8 = 1/16.
    const Step steps[] = {{0.0, 0.0, true}, {0.1, 0.5, true}, {0.1, 1.0, true},       {2.9, 1.0, true},
                          {0.1, 1.0, true}, {0.4, 0.5, true}, {0.35, 1.0 / 16, true}, {0.06, 0.0, false}};
    double elapsed = 0.0;
    for (const auto& step : steps) {
        ui.advance(step.advance);
        elapsed += step.advance;
        SCOPED_TRACE(elapsed);
        EXPECT_NEAR(toast->presentationAlpha(), step.alpha, 1e-6);
        EXPECT_EQ(!ui.visibleToastTexts().empty(), step.shown);
    }
    // The faded view is detached, yet the driver keeps a record of what was shown.
    EXPECT_FALSE(toast->superview());
    ASSERT_EQ(ui.toasts().size(), 1u);
    EXPECT_EQ(ui.toasts()[0].text, "Your session has expired, you will be logged out");
    EXPECT_EQ(ui.toasts()[0].seconds, 3.0);
    EXPECT_TRUE(ui.toasts()[0].roundedCorners);
}

TEST_F(ToastTest, boxLooksAndStandsAsPromised) {
    struct Case {
        std::string text;
        bool rounded;
        int lines;
    };
    const Case cases[] = {
        {"Wrong user name or password", false, 1},
        {"", true, 1},
        {"A message long enough to need more than one line in the toast box on a phone", true, 3},
        {"First line\nsecond line", false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Toast::show(c.text, 3, c.rounded);
        auto toast = onlyToast();
        ASSERT_TRUE(toast);
        const Rect box = toast->frame();
        // On a 320 by 568 screen the box is centred at x 160 with its bottom at 509.
        EXPECT_DOUBLE_EQ(box.maxY(), 568.0 - 59.0) << "bottom edge 59 points above the screen's bottom";
        EXPECT_DOUBLE_EQ(box.midX(), 160.0);
        EXPECT_LE(box.width(), 320.0);
        EXPECT_EQ(toast->layer().cornerRadius(), c.rounded ? 5.0 : 0.0);
        EXPECT_EQ(toast->backgroundColor(), Color::colorWithWhite(0.0, 0.8));
        const auto& label = toast->label();
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->textColor(), Color::whiteColor());
        EXPECT_EQ(label->font().pointSize, 14.0);
        EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
        EXPECT_EQ(label->numberOfLines(), 0);
        // Zero lines means no limit, so the label's height is line count times line height.
        EXPECT_DOUBLE_EQ(label->frame().height(), c.lines * label->font().lineHeight());
        // Five seconds outlasts the toast's 4-second life, so the next case starts clean.
        ui.advance(5.0);
        EXPECT_FALSE(onlyToast());
    }
}

TEST_F(ToastTest, takesNoTouchesAndStaysAboveScreensPresentedLater) {
    int taps = 0;
    auto button = std::make_shared<Button>(Rect(60, 470, 200, 30));
    button->addAction([&](const Sender&) { ++taps; }, ControlEventTouchUpInside);
    root->view()->addSubview(button);
    Toast::show("Over the button", 3, false);
    ASSERT_TRUE(onlyToast());
    EXPECT_TRUE(onlyToast()->frame().contains(button->center()));
    EXPECT_TRUE(ui.tap(button));
    EXPECT_EQ(taps, 1);

    root->presentViewController(std::make_shared<ViewController>(), false);
    ui.runUntilIdle();
    // A newly presented screen must not cover the toast.
    EXPECT_EQ(ui.window()->subviews().back(), onlyToast());
}

TEST_F(ToastTest, aToastFromAnotherThreadIsShownOnTheMainThread) {
    // Joined first, so the show is requested but the main loop has not run it yet.
    std::thread([] { Toast::show("From the background", 3, true); }).join();
    EXPECT_TRUE(ui.visibleToastTexts().empty());
    ui.runUntilIdle();
    EXPECT_EQ(ui.visibleToastTexts(), std::vector<std::string>{"From the background"});
}
