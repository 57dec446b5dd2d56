/*
 * Tests the application object: launch, URLs coming in and going out, background and foreground
 * notifications, status bar style and the network activity indicator. Each SetUp registers a
 * storyboard "AppTest" whose only scene is LaunchScreen, then clears one shared journal. The
 * launch scene and the delegate both write to that journal, so a test can check the order of their
 * calls by taking its lines. launch() starts the application through the UiDriver with a new
 * Delegate and "velmorotest", the scheme the tests' URLs use.
 */
#include "tests/support/UiDriver.h"
#include "tests/ui/RecordingScreen.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

#include <gtest/gtest.h>

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

// A function-local static: one journal for every test, made on first use; SetUp clears it so one
// test's lines never reach the next.
RecordingScreen::Journal& journal() {
    static auto shared = makeJournal();
    return shared;
}

class LaunchScreen : public RecordingScreen {
public:
    // Records under the name "launch", which gives journal lines such as "launch load"; its
    // LightContent style is what the status bar shows after launch.
    LaunchScreen() : RecordingScreen("launch", journal()) {}
    StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
};

class Delegate : public ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(Application& application,
                                                  const LaunchOptions& options) override {
        // Records whether the root screen existed, and whether its view was loaded, at the moment
        // the delegate runs; the launch test expects it made but not yet loaded.
        auto root = window() ? window()->rootViewController() : nullptr;
        journal()->push_back("launched url=" + options.url.value_or("none") +
                             " root=" + (root ? "made" : "none") +
                             " loaded=" + (root && root->isViewLoaded() ? "yes" : "no"));
        (void)application;
        return true;
    }
    bool applicationOpenURL(Application&, const std::string& url, const std::string& source,
                            const std::any&) override {
        journal()->push_back("open " + url + (source.empty() ? "" : " from " + source));
        // Only URLs ending in "vehicles" are accepted, so openURL's result shows what the delegate
        // answered.
        return url.ends_with("vehicles");
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registered before launch, since launch builds its initial scene, "Launch", from this
        // storyboard.
        Storyboard::registerStoryboard("AppTest", [](Storyboard& storyboard) {
            storyboard.addScene<LaunchScreen>("Launch");
            storyboard.setInitialScene("Launch");
        });
        journal()->clear();
    }
    void launch(std::optional<std::string> url = std::nullopt) {
        ui.launch(std::make_shared<Delegate>(), ApplicationInfo{"AppTest", "velmorotest"}, url);
    }
    UiDriver ui;
};

} // namespace

TEST_F(ApplicationTest, launchShowsTheInitialSceneAfterTheDelegateAndThenDeliversTheLaunchURL) {
    // Expected order: the delegate runs first, then the root view loads and appears, and only then
    // is the launch URL handed to the delegate's openURL.
    launch("velmorotest://vehicles");
    EXPECT_EQ(take(journal()),
              (Lines{"launched url=velmorotest://vehicles root=made loaded=no", "launch load",
                     "launch willAppear", "launch didAppear", "open velmorotest://vehicles"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<LaunchScreen>(ui.rootViewController()));
    EXPECT_EQ(Application::sharedApplication().delegate()->window(), ui.window());
    EXPECT_TRUE(ui.window()->isKeyWindow());
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
}

TEST_F(ApplicationTest, incomingURLsOfTheSchemeReachTheDelegate) {
    launch();
    take(journal());
    // The source application shows in the journal as " from glancer".
    EXPECT_TRUE(ui.openURL("velmorotest://vehicles", "glancer"));
    EXPECT_FALSE(ui.openURL("velmorotest://home"));
    // Neither this URL of another scheme nor the one with a space below reaches the delegate: the
    // journal ends up with only two lines.
    EXPECT_FALSE(ui.openURL("othertest://vehicles")) << "another scheme is not the application's";
    EXPECT_FALSE(ui.openURL("velmorotest://bad url"));
    EXPECT_EQ(take(journal()),
              (Lines{"open velmorotest://vehicles from glancer", "open velmorotest://home"}));
}

TEST_F(ApplicationTest, backgroundAndForegroundPostTheirNotificationsOnceAndNothingElse) {
    launch();
    take(journal());
    Lines posted;
    auto observer = std::make_shared<int>(0);
    for (const char* name :
         {kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification})
        NotificationCenter::defaultCenter().addObserver(observer, name, [&](const Notification& n) {
            posted.push_back(
                n.name + (Application::sharedApplication().applicationState() == ApplicationState::Background
                              ? " in background"
                              : " in foreground"));
        });
    // The application is already in the foreground after launch, so this first call posts nothing,
    // and the repeated enterBackground posts nothing either; each notification is posted once.
    ui.enterForeground();
    ui.enterBackground();
    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(posted, (Lines{"UIApplicationDidEnterBackgroundNotification in background",
                             "UIApplicationWillEnterForegroundNotification in foreground"}));
    EXPECT_EQ(Application::sharedApplication().applicationState(), ApplicationState::Active);
    // Going to the background and back makes no appearance calls on the screens.
    EXPECT_TRUE(journal()->empty()) << "screens get no appearance calls for it";
}

TEST_F(ApplicationTest, outgoingURLsGoToTheDesktopOnlyWhenTheyAreWebMailOrTelephoneLinks) {
    launch();
    take(journal());
    auto& application = Application::sharedApplication();
    struct Case {
        const char* url;
        bool opened;
        bool toDesktop;
    };
    // Only the https, mailto and tel URLs are accepted and handed on; another scheme, a space, a
    // line break, no scheme at all, or a scheme that starts with a dash is refused with false.
    const Case cases[] = {
        {"https://example.com/terms?a=1", true, true},
        {"mailto:support@example.com", true, true},
        {"tel:+38651000000", true, true},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"https://example.com/a b", false, false},
        {"https://example.com/\n--help", false, false},
        {"no scheme here", false, false},
        {"-x:whatever", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Counted before each case, so each check sees only that case's own effect on the list.
        const size_t before = ui.openedURLs().size();
        EXPECT_EQ(application.openURL(c.url), c.opened);
        EXPECT_EQ(ui.openedURLs().size(), before + (c.toDesktop ? 1 : 0));
        if (c.toDesktop) {
            EXPECT_EQ(ui.openedURLs().back(), c.url);
        }
    }
    // The application's own scheme is accepted without going to the desktop, and the delegate gets
    // it only once the queue runs.
    EXPECT_TRUE(application.openURL("velmorotest://vehicles"))
        << "the application's own scheme comes back to it";
    EXPECT_TRUE(journal()->empty()) << "on the main queue, after the call";
    ui.runUntilIdle();
    EXPECT_EQ(take(journal()), (Lines{"open velmorotest://vehicles"}));
}

TEST_F(ApplicationTest, statusBarFollowsTheFullScreenScreenOnTop) {
    // Dark keeps the default style, Light asks for LightContent, and Forwarding lets its first
    // child decide.
    class Dark : public ViewController {};
    class Light : public ViewController {
        StatusBarStyle preferredStatusBarStyle() const override { return StatusBarStyle::LightContent; }
    };
    class Forwarding : public ViewController {
    public:
        std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override {
            return childViewControllers().empty() ? nullptr : childViewControllers().front();
        }
    };
    auto root = std::make_shared<Forwarding>();
    root->addChildViewController(std::make_shared<Light>());
    ui.show(root);
    // The forwarding root hands the choice to its Light child.
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
    root->presentViewController(std::make_shared<Dark>(), false);
    ui.runUntilIdle();
    // Once the queue has run and the Dark screen is on top, its default style replaces the
    // child's.
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::Default);
}

TEST_F(ApplicationTest, networkActivityIndicatorShowsWhatItWasLastTold) {
    auto& application = Application::sharedApplication();
    // A new test starts with the indicator off; afterwards it shows the last value it was given.
    EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
    application.setNetworkActivityIndicatorVisible(true);
    EXPECT_TRUE(application.isNetworkActivityIndicatorVisible());
    application.setNetworkActivityIndicatorVisible(false);
    EXPECT_FALSE(application.isNetworkActivityIndicatorVisible());
}
