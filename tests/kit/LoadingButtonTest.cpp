/*
 * Tests two kit views on a real window. The loading button swaps its title and image for a running
 * activity indicator yet stays enabled and keeps delivering taps, and a title set while loading
 * shows only after loading ends. The progress overlay takes the colours set on the class before
 * show() for its background and indicator, and leaves the window on dismiss.
 */
#include "KitFixture.h"

#include "platform/kit/LoadingButton.h"
#include "platform/kit/ProgressOverlay.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform;

using LoadingButtonTest = KitTest;

TEST_F(LoadingButtonTest, spinnerTakesThePlaceOfTitleAndImageButTapsStillArrive) {
    auto button = std::make_shared<LoadingButton>(Rect(20.0, 200.0, 280.0, 44.0));
    button->setTitle("Login", ControlStateNormal);
    button->setImage(Image::imageWithColor(Color::redColor(), {10.0, 10.0}), ControlStateNormal);
    int taps = 0;
    button->addAction([&](const Sender&) { ++taps; }, ControlEventTouchUpInside);
    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(button);
    show(screen);
    EXPECT_FALSE(button->isLoading());

    button->setLoading(true);
    // Forces the layout now, so the hidden flags checked next reflect the loading state.
    button->layoutIfNeeded();
    EXPECT_TRUE(button->activityIndicator()->isAnimating());
    EXPECT_FALSE(button->activityIndicator()->isHidden());
    EXPECT_TRUE(button->titleLabel()->isHidden());
    EXPECT_TRUE(button->imageView()->isHidden());
    // Loading does not disable the control, so the TouchUpInside action below must still fire.
    EXPECT_TRUE(button->isEnabled());
    // The point (140, 22) is the middle of the 280 by 44 frame.
    ASSERT_TRUE(kitdriver::tapView(button, {140.0, 22.0}));
    EXPECT_EQ(taps, 1);

    // A title set while loading stays hidden until loading ends.
    button->setTitle("Again", ControlStateNormal);
    // Running the loop gives any layout scheduled by the title change its chance to unhide the
    // label, which must not happen.
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(button->titleLabel()->isHidden());

    // Ending loading restores the label and image without a layout pass, and the label shows the
    // title set while loading.
    button->setLoading(false);
    EXPECT_FALSE(button->activityIndicator()->isAnimating());
    EXPECT_FALSE(button->titleLabel()->isHidden());
    EXPECT_FALSE(button->imageView()->isHidden());
    EXPECT_EQ(button->titleLabel()->text(), "Again");
}

TEST_F(LoadingButtonTest, progressOverlayDrawsInTheSetColours) {
    // The colours are set on the class before the overlay is shown; the checks below find them on
    // the overlay's view.
    ProgressOverlay::setBackgroundColor(Color::clearColor());
    ProgressOverlay::setForegroundColor(Color::whiteColor());
    show(std::make_shared<ViewController>());
    ProgressOverlay::show("Loading");
    ASSERT_TRUE(ProgressOverlay::isVisible());
    auto view = ProgressOverlay::view();
    EXPECT_EQ(view->window(), m_window);
    EXPECT_EQ(view->backgroundColor(), Color::clearColor());
    bool indicatorWhite = false;
    // The indicator is found among the overlay's subviews by type; the flag keeps the result for
    // the last matching view.
    for (const auto& sub : view->subviews())
        if (auto indicator = std::dynamic_pointer_cast<ActivityIndicatorView>(sub))
            indicatorWhite = indicator->color() == Color::whiteColor() && indicator->isAnimating();
    EXPECT_TRUE(indicatorWhite);
    EXPECT_EQ(ProgressOverlay::status(), "Loading");

    ProgressOverlay::dismiss();
    EXPECT_FALSE(ProgressOverlay::isVisible());
    // Dismiss takes the view off the window, while the local pointer still keeps it alive.
    EXPECT_FALSE(view->window());
}
