/*
 * Checks that targets, delegates and outlets do not keep their receivers alive. A Listener wired
 * to a button, a text field, a tap recognizer, a bar button item and an alert view counts each
 * call while it lives and gets none once it is released. Controllers and views also do not keep
 * each other alive through back links.
 */
#include "tests/support/UiDriver.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Counts every call it gets, in a counter that outlives it.
class Listener : public ViewController,
                 public TextFieldDelegate,
                 public AlertViewDelegate,
                 public GestureRecognizerDelegate {
public:
    // The counter is shared, so the test can still read it after the listener is gone.
    explicit Listener(std::shared_ptr<int> calls) : m_calls(std::move(calls)) {}
    void act(const Sender&) { ++*m_calls; }
    // The comma expression counts the call, then answers true.
    bool textFieldShouldReturn(const std::shared_ptr<TextField>&) override { return ++*m_calls, true; }
    void alertView(const std::shared_ptr<AlertView>&, long) override { ++*m_calls; }

    // A weak outlet: it empties once its view is gone.
    std::weak_ptr<Button> button; // an outlet

private:
    std::shared_ptr<int> m_calls;
};

} // namespace

// Every source is used once while the listener lives, giving five calls. After release, every
// source is used again and must give zero calls. Taps and the alert button still go through, but
// only sendAction reports that it reached no one.
TEST(WeakReferences, releasedTargetsDelegatesAndOutletsAreNeverCalled) {
    UiDriver ui;
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto calls = std::make_shared<int>(0);

    auto button = std::make_shared<Button>(Rect(10, 100, 100, 44));
    auto field = std::make_shared<TextField>(Rect(10, 200, 200, 30));
    auto tap = std::make_shared<TapGestureRecognizer>();
    auto area = std::make_shared<View>(Rect(10, 300, 100, 100));
    auto item = std::make_shared<BarButtonItem>();
    root->view()->addSubview(button);
    root->view()->addSubview(field);
    root->view()->addSubview(area);
    area->addGestureRecognizer(tap);
    std::shared_ptr<AlertView> alert;
    {
        auto listener = std::make_shared<Listener>(calls);
        button->addTarget(listener, &Listener::act, ControlEventTouchUpInside);
        field->setDelegate(listener);
        tap->addTarget(listener, &Listener::act);
        tap->setDelegate(listener);
        *item = *BarButtonItem::withTitle("Go", BarButtonItemStyle::Plain, listener, &Listener::act);
        alert = std::make_shared<AlertView>("Title", "Message", listener, "Cancel",
                                            std::vector<std::string>{"OK"});
        listener->button = button;

        // All of them reach the listener while it lives.
        EXPECT_TRUE(ui.tap(button));
        EXPECT_TRUE(ui.typeText(field, "x", true));
        EXPECT_TRUE(ui.tap(area));
        EXPECT_TRUE(item->sendAction());
        alert->show();
        EXPECT_TRUE(ui.tapAlertButton("OK"));
        EXPECT_EQ(*calls, 5);
        // Only the local variable owns the listener; when it leaves the block, the listener is
        // destroyed.
        EXPECT_EQ(listener.use_count(), 1) << "nothing the listener is connected to owns it";
    }
    *calls = 0;
    EXPECT_TRUE(ui.tap(button));
    EXPECT_TRUE(ui.pressReturn(field));
    EXPECT_TRUE(ui.tap(area));
    EXPECT_FALSE(item->sendAction());
    alert->show();
    EXPECT_TRUE(ui.tapAlertButton("OK"));
    EXPECT_EQ(*calls, 0);
    // By now the button no longer counts any action for the released listener.
    EXPECT_EQ(button->actionCount(ControlEventTouchUpInside), 0u);
}

// The outlet stays filled only while the view tree owns the button, and empties once the button is
// removed.
TEST(WeakReferences, outletsEmptyWhenTheirViewGoes) {
    auto calls = std::make_shared<int>(0);
    auto listener = std::make_shared<Listener>(calls);
    {
        auto button = std::make_shared<Button>();
        // view() loads this controller's view even though the controller is in no window.
        listener->view()->addSubview(button);
        listener->button = button;
    }
    EXPECT_TRUE(listener->button.lock()) << "the view tree owns the outlet's view";
    listener->button.lock()->removeFromSuperview();
    EXPECT_FALSE(listener->button.lock());
}

// Once the child's view leaves the parent's view and the child leaves its parent, nothing holds
// either one, not even the parent's or the view's links back to them.
TEST(WeakReferences, aScreenIsNotKeptAliveByItsViewsOrItsParentsBackReferences) {
    std::weak_ptr<ViewController> weakChild;
    std::weak_ptr<View> weakView;
    auto parent = std::make_shared<ViewController>();
    {
        auto child = std::make_shared<ViewController>();
        parent->addChildViewController(child);
        parent->view()->addSubview(child->view());
        weakChild = child;
        weakView = child->view();
    }
    ASSERT_FALSE(weakChild.expired());
    weakChild.lock()->view()->removeFromSuperview();
    weakChild.lock()->removeFromParentViewController();
    EXPECT_TRUE(weakChild.expired());
    EXPECT_TRUE(weakView.expired());
}
