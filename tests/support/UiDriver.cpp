/*
 * Drives the platform's UI in tests as a user would, on the main run loop and the manual clock.
 * The constructor saves the device settings and resets the shared platform state, and the
 * destructor clears that state again and restores the device, so each test starts alike. Actions
 * such as tap, typeText or pan first check that the target is visible and that a hit test at its
 * middle reaches it. They then send the event and run the main loop until idle, so each call
 * returns with its effects applied. Queries read the application's key window, or the driver's own
 * window when there is none.
 */
#include "tests/support/UiDriver.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/URLHandover.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

using namespace platform;

namespace {

// The device settings a driver restores when it ends; one copy for the process, overwritten by
// each new driver.
struct DeviceState {
    UserInterfaceIdiom idiom;
    double width;
    double height;
    double scale;
    std::string systemVersion;
};

DeviceState& savedDevice() {
    static DeviceState state;
    return state;
}

// Readable type name for dumpTree: the demangled name when the runtime can give one, else the raw
// name, and a leading "platform::" is dropped, so "platform::Button" becomes "Button".
std::string demangled(const char* name) {
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && text ? text : name;
    // The demangler allocates its result with malloc; on failure the pointer is null, and freeing
    // null does nothing.
    std::free(text);
    const std::string prefix = "platform::";
    if (result.rfind(prefix, 0) == 0)
        result = result.substr(prefix.size());
    return result;
}

// Names a view in failure messages as its class name plus its quoted debug description, or
// "nothing" for a null view, as when a hit test finds no view.
std::string describe(const std::shared_ptr<View>& view) {
    if (!view)
        return "nothing";
    std::string text = view->className();
    if (auto content = view->debugDescription(); !content.empty())
        text += " \"" + content + "\"";
    return text;
}

std::string pointText(Point p) {
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

// The middle of the view's bounds, converted with no target view; callers use the result as a
// window point for hit tests, taps and drags.
Point centerInWindow(const std::shared_ptr<View>& view) {
    const Rect b = view->bounds();
    return view->convertPointToView({b.midX(), b.midY()}, nullptr);
}

} // namespace

// Saves the device before anything changes it, so the destructor can undo useDevice. The desktop
// opener is replaced so that URLs the app hands over are recorded in m_openedURLs and reported as
// opened.
UiDriver::UiDriver() {
    const auto& device = Device::current();
    savedDevice() = {device.userInterfaceIdiom(), device.screenWidth(), device.screenHeight(),
                     device.screenScale(), device.systemVersion()};
    resetPlatform();
    Log::clearCapture();
    URLHandover::setDesktopOpener([this](const std::string& url) {
        m_openedURLs.push_back(url);
        return true;
    });
}

UiDriver::~UiDriver() {
    // Tests never start the desktop's opener, also after the driver is gone.
    URLHandover::setDesktopOpener([](const std::string&) { return false; });
    // Windows are dropped first, then the shared platform state and the main run loop are reset,
    // and last the device settings saved at construction come back.
    if (auto delegate = Application::sharedApplication().delegate())
        delegate->setWindow(nullptr);
    m_ownWindow.reset();
    resetPlatform();
    RunLoop::main().reset();
    auto& device = Device::current();
    const auto& saved = savedDevice();
    device.setUserInterfaceIdiom(saved.idiom);
    device.setScreenBounds(saved.width, saved.height);
    device.setScreenScale(saved.scale);
    device.setSystemVersion(saved.systemVersion);
}

void UiDriver::resetPlatform() {
    AlertView::removeAll();
    Application::sharedApplication().reset();
    Toast::clearShownToasts();
    NavigationBar::resetAppearance();
}

// Works only while a ManualClock is installed, as main does; with any other clock the dynamic_cast
// throws std::bad_cast.
ManualClock& UiDriver::clock() {
    return dynamic_cast<ManualClock&>(Clock::current());
}

// Moves manual time forward, then runs the main loop until idle, so work that the new time makes
// due can run before the call returns.
void UiDriver::advance(double seconds) {
    clock().advance(seconds);
    runUntilIdle();
}

void UiDriver::runUntilIdle() {
    RunLoop::main().runUntilIdle();
}

bool UiDriver::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeLimit) {
    return RunLoop::main().runUntil(predicate, realTimeLimit);
}

::testing::AssertionResult UiDriver::runUntilAnswered(std::chrono::milliseconds realTimeLimit) {
    // Answered means both the platform's count of requests in flight and the count of HTTP
    // operations are zero.
    const auto allAnswered = [] {
        return RequestsInFlight::count() == 0 && HTTPRequestOperation::operationsInFlight() == 0;
    };
    // One real-time deadline covers every round; each round gets only what is left, clamped at
    // zero so runUntil never gets a negative limit.
    const auto limit = std::chrono::steady_clock::now() + realTimeLimit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        // The failure message gives both counts as they stand at the deadline.
        if (!runUntil(allAnswered, std::max(left, std::chrono::milliseconds(0))))
            return ::testing::AssertionFailure()
                   << RequestsInFlight::count() << " requests and "
                   << HTTPRequestOperation::operationsInFlight() << " operations still unanswered";
        // A completion may have queued work that starts another request.
        runUntilIdle();
        // Success counts only after the idle run, so a chain such as a token request whose answer
        // starts a data request is waited for as a whole; if new requests started, the loop goes
        // round again with the time left.
        if (allAnswered())
            return ::testing::AssertionSuccess();
    }
}

// An unknown profile name fails the current test without ending it.
void UiDriver::useDevice(const std::string& profile) {
    if (!Device::current().applyProfile(profile))
        ADD_FAILURE() << "unknown device profile " << profile;
}

// Runs the loop after launching, so work queued during launch is done when the call returns.
void UiDriver::launch(std::shared_ptr<ApplicationDelegate> delegate, ApplicationInfo info,
                      std::optional<std::string> launchURL) {
    Application::sharedApplication().launch(std::move(delegate), std::move(info), std::move(launchURL));
    runUntilIdle();
}

// For tests of a single controller without an application: the driver keeps this window, and
// window() falls back to it when the application has no key window.
std::shared_ptr<Window> UiDriver::show(const std::shared_ptr<ViewController>& root) {
    m_ownWindow = std::make_shared<Window>();
    m_ownWindow->setRootViewController(root);
    m_ownWindow->makeKeyAndVisible();
    runUntilIdle();
    return m_ownWindow;
}

void UiDriver::enterBackground() {
    Application::sharedApplication().enterBackground();
    runUntilIdle();
}

void UiDriver::enterForeground() {
    Application::sharedApplication().enterForeground();
    runUntilIdle();
}

bool UiDriver::openURL(const std::string& url, const std::string& sourceApplication) {
    const bool handled = Application::sharedApplication().handleOpenURL(url, sourceApplication);
    runUntilIdle();
    return handled;
}

// The application's key window first, then the driver's own window from show, else null.
std::shared_ptr<Window> UiDriver::window() const {
    if (auto key = Application::sharedApplication().keyWindow())
        return key;
    return m_ownWindow;
}

std::shared_ptr<ViewController> UiDriver::rootViewController() const {
    auto w = window();
    return w ? w->rootViewController() : nullptr;
}

// Drops the first entry of the window's presentation chain and returns the rest; empty when there
// is no window.
std::vector<std::shared_ptr<ViewController>> UiDriver::presentedViewControllers() const {
    auto w = window();
    if (!w)
        return {};
    auto chain = w->presentationChain();
    if (!chain.empty())
        chain.erase(chain.begin());
    return chain;
}

// Descends through navigation controllers, so a navigation stack presented on top yields the
// controller at the top of that stack; nested stacks are followed in turn.
std::shared_ptr<ViewController> UiDriver::topViewController() const {
    auto w = window();
    auto top = w ? w->topPresentedViewController() : nullptr;
    while (auto navigation = std::dynamic_pointer_cast<NavigationController>(top))
        top = navigation->topViewController();
    return top;
}

// Searches the topmost presented controller and all its children, depth first and parents before
// children. Among navigation controllers whose loaded view is visible, the last one visited wins,
// so a visible one nested inside another is preferred over its parent.
std::shared_ptr<NavigationController> UiDriver::topNavigationController() const {
    auto w = window();
    auto top = w ? w->topPresentedViewController() : nullptr;
    std::shared_ptr<NavigationController> found;
    std::function<void(const std::shared_ptr<ViewController>&)> search = [&](const auto& controller) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            if (isVisible(navigation->viewIfLoaded()))
                found = navigation;
        for (const auto& child : controller->childViewControllers())
            search(child);
    };
    if (top)
        search(top);
    return found;
}

// A view counts when it is in a visible window and neither it nor any superview is hidden; a
// hidden flag on a Window in the chain is ignored, and alpha and frame play no part.
bool UiDriver::isVisible(const std::shared_ptr<View>& view) {
    if (!view || !view->isInVisibleWindow())
        return false;
    for (auto v = view; v; v = v->superview())
        if (v->isHidden() && !std::dynamic_pointer_cast<Window>(v))
            return false;
    return true;
}

// Visits views depth first from the window, parents before children, and a hidden view cuts off
// its whole subtree. The window itself is visited only when it is not hidden.
void UiDriver::forEachVisibleView(const std::function<void(const std::shared_ptr<View>&)>& visit) const {
    std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& view) {
        if (view->isHidden() && !std::dynamic_pointer_cast<Window>(view))
            return;
        visit(view);
        for (const auto& sub : view->subviews())
            walk(sub);
    };
    if (auto w = window(); w && !w->isHidden())
        walk(w);
}

// Label texts, and for text fields and navigation bars their debug descriptions, in tree order;
// empty texts are left out.
std::vector<std::string> UiDriver::visibleTexts() const {
    std::vector<std::string> texts;
    forEachVisibleView([&](const std::shared_ptr<View>& view) {
        std::string text;
        if (auto label = std::dynamic_pointer_cast<Label>(view))
            text = label->text();
        else if (auto field = std::dynamic_pointer_cast<TextField>(view))
            text = field->debugDescription();
        else if (auto bar = std::dynamic_pointer_cast<NavigationBar>(view))
            text = bar->debugDescription();
        if (!text.empty())
            texts.push_back(text);
    });
    return texts;
}

// Exact whole-string match against one visible text; a part of a label does not count.
bool UiDriver::isShowingText(const std::string& text) const {
    for (const auto& shown : visibleTexts())
        if (shown == text)
            return true;
    return false;
}

// One line per view, indented two spaces per level, with class, frame origin and size, then only
// the flags that differ from their defaults. For example, a view at depth 1 with frame
// (10,20,100,44) and tag 3 prints two spaces, its class name and " (10,20 100x44) tag=3".
std::string UiDriver::dumpTree() const {
    std::ostringstream out;
    std::function<void(const std::shared_ptr<View>&, int)> walk = [&](const std::shared_ptr<View>& view,
                                                                      int depth) {
        const Rect f = view->frame();
        out << std::string(size_t(depth) * 2, ' ') << view->className() << " (" << f.minX() << "," << f.minY()
            << " " << f.width() << "x" << f.height() << ")";
        if (view->isHidden())
            out << " hidden";
        if (view->alpha() != 1.0)
            out << " alpha=" << view->alpha();
        if (view->tag() != 0)
            out << " tag=" << view->tag();
        if (!view->isUserInteractionEnabled())
            out << " no-touch";
        // typeid on the dereferenced controller gives its dynamic type, so a subclass shows under
        // its own name.
        if (auto controller = view->viewController(); controller && controller->viewIfLoaded() == view)
            out << " <" << demangled(typeid(*controller).name()) << ">";
        if (auto content = view->debugDescription(); !content.empty())
            out << " \"" << content << "\"";
        out << "\n";
        for (const auto& sub : view->subviews())
            walk(sub, depth + 1);
    };
    if (auto w = window())
        walk(w, 0);
    return out.str();
}

// Taken from Toast's own list of shown toast views, not from the window's tree.
std::vector<std::string> UiDriver::visibleToastTexts() const {
    std::vector<std::string> texts;
    for (const auto& view : Toast::visibleToastViews())
        texts.push_back(view->text());
    return texts;
}

std::vector<std::string> UiDriver::logLines() const {
    return Log::capturedLines();
}

::testing::AssertionResult UiDriver::tap(const std::shared_ptr<View>& view) {
    if (!view)
        return ::testing::AssertionFailure() << "no view to tap";
    auto w = view->window();
    if (!w || w->isHidden())
        return ::testing::AssertionFailure() << describe(view) << " is not on screen";
    if (!isVisible(view))
        return ::testing::AssertionFailure() << describe(view) << " is hidden";
    // Checks run in order: a view, a shown window, visibility, then a hit test at the view's
    // middle.
    const Point p = centerInWindow(view);
    auto hit = w->hitTest(p);
    // The hit must land on the view or inside it; a view that takes no touches itself also passes
    // when the hit lands on a view that contains it.
    const bool reaches = hit && (hit == view || hit->isDescendantOfView(view.get()) ||
                                 (!view->isUserInteractionEnabled() && view->isDescendantOfView(hit.get())));
    if (!reaches)
        return ::testing::AssertionFailure() << "the touch at " << pointText(p) << " meant for "
                                             << describe(view) << " goes to " << describe(hit);
    w->sendTap(p);
    runUntilIdle();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::tapBarItem(const std::shared_ptr<BarButtonItem>& item) {
    if (!item)
        return ::testing::AssertionFailure() << "no bar item to tap";
    auto w = window();
    if (!w)
        return ::testing::AssertionFailure() << "no window";
    // Every visible navigation bar is searched, then every toolbar; if several show the item, the
    // last one found is used.
    std::optional<Point> point;
    std::shared_ptr<View> bar;
    for (const auto& navigationBar : visibleViews<NavigationBar>())
        if (auto frame = navigationBar->frameForItem(item)) {
            point = navigationBar->convertPointToView({frame->midX(), frame->midY()}, nullptr);
            bar = navigationBar;
        }
    for (const auto& toolbar : visibleViews<Toolbar>())
        if (auto frame = toolbar->frameForItem(item)) {
            point = toolbar->convertPointToView({frame->midX(), frame->midY()}, nullptr);
            bar = toolbar;
        }
    if (!point)
        return ::testing::AssertionFailure()
               << "the bar item \"" << item->title() << "\" is on no visible bar";
    auto hit = w->hitTest(*point);
    // Fails when another view covers the bar at the item's middle.
    if (!hit || !(hit == bar || hit->isDescendantOfView(bar.get())))
        return ::testing::AssertionFailure() << "the touch on the bar item goes to " << describe(hit);
    // Being enabled is checked after position, so an item that is both off screen and disabled is
    // reported as being on no visible bar.
    if (!item->isEnabled())
        return ::testing::AssertionFailure() << "the bar item \"" << item->title() << "\" is disabled";
    w->sendTap(*point);
    runUntilIdle();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::tapBackButton() {
    auto w = window();
    std::shared_ptr<NavigationBar> bar;
    // The last visible navigation bar that shows a back button is the one tapped.
    for (const auto& candidate : visibleViews<NavigationBar>())
        if (candidate->isBackButtonVisible())
            bar = candidate;
    if (!w || !bar)
        return ::testing::AssertionFailure() << "no back button on screen";
    const auto frame = *bar->backButtonFrame();
    const Point p = bar->convertPointToView({frame.midX(), frame.midY()}, nullptr);
    auto hit = w->hitTest(p);
    if (!hit || !(hit == bar || hit->isDescendantOfView(bar.get())))
        return ::testing::AssertionFailure() << "the touch on the back button goes to " << describe(hit);
    w->sendTap(p);
    runUntilIdle();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::typeText(const std::shared_ptr<TextField>& field,
                                              const std::string& text, bool pressReturnAfter) {
    if (!field)
        return ::testing::AssertionFailure() << "no field to type in";
    // A field without focus is tapped first, with all of tap's checks, and must hold the focus
    // afterwards; nothing is tapped when it already has focus.
    if (!field->isFirstResponder()) {
        if (auto tapped = tap(field); !tapped)
            return tapped;
        if (!field->isFirstResponder())
            return ::testing::AssertionFailure() << describe(field) << " did not take the focus";
    }
    field->insertText(text);
    runUntilIdle();
    if (pressReturnAfter)
        return pressReturn(field);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::pressReturn(const std::shared_ptr<TextField>& field) {
    // Only a focused field takes the return; for a null field the message reads "nothing has no
    // focus".
    if (!field || !field->isFirstResponder())
        return ::testing::AssertionFailure() << describe(field) << " has no focus";
    field->pressReturn();
    runUntilIdle();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::tapAlertButton(const std::string& title) {
    auto alert = visibleAlert();
    if (!alert)
        return ::testing::AssertionFailure() << "no alert on screen";
    // An unknown title fails with the list of titles the alert does have, in index order.
    const long index = alert->indexOfButtonWithTitle(title);
    if (index < 0) {
        auto failure = ::testing::AssertionFailure()
                       << "the alert \"" << alert->title() << "\" has no button \"" << title << "\"; it has:";
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            failure << " \"" << alert->buttonTitleAtIndex(i) << "\"";
        return failure;
    }
    // When the alert's view holds a Button with that exact title, it goes through tap and its
    // checks; otherwise the alert is dismissed through the button index, without a hit test.
    if (auto view = alert->view()) {
        // Depth first search, parents before subviews; the first button whose current title
        // matches wins.
        std::function<std::shared_ptr<Button>(const std::shared_ptr<View>&)> find = [&](const auto& v) {
            if (auto button = std::dynamic_pointer_cast<Button>(v); button && button->currentTitle() == title)
                return button;
            for (const auto& sub : v->subviews())
                if (auto found = find(sub))
                    return found;
            return std::shared_ptr<Button>();
        };
        if (auto button = find(view))
            return tap(button);
    }
    alert->dismissWithClickedButtonIndex(index, true);
    runUntilIdle();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult UiDriver::pan(const std::shared_ptr<View>& view, Point translation) {
    // Starts the drag at the middle of the view; the view must be visible, but which recogniser
    // takes the drag is left to the window's sendPan.
    if (!view || !isVisible(view))
        return ::testing::AssertionFailure() << describe(view) << " is not on screen";
    return panFrom(centerInWindow(view), translation);
}

::testing::AssertionResult UiDriver::panFrom(Point windowPoint, Point translation) {
    auto w = window();
    if (!w)
        return ::testing::AssertionFailure() << "no window";
    // A false answer means no recogniser took the drag; the message names the view that the hit
    // test finds at the start point.
    if (!w->sendPan(windowPoint, translation))
        return ::testing::AssertionFailure()
               << "no drag recogniser took the drag from " << pointText(windowPoint) << " (the touch goes to "
               << describe(w->hitTest(windowPoint)) << ")";
    runUntilIdle();
    return ::testing::AssertionSuccess();
}
