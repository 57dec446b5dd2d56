// The host that runs the widget: its window, margins, appearances and update schedule, and the
// glancer executable itself.
#include "tests/widget/WidgetFixture.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Device.h"
#include "platform/kit/CrashReporter.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/ProgramEnvironment.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using platform::EdgeInsets;
using platform::UpdateResult;

namespace {

using WidgetHosting = WidgetTest;

// Every proposed margin, even an empty one, is answered with zero insets, so the widget fills the
// width.
TEST_F(WidgetHosting, theWidgetFillsTheWidthWithoutMarginsAtItsPreferredHeight) {
    for (const EdgeInsets proposed : {EdgeInsets{0, 48, 39, 0}, EdgeInsets{10, 20, 30, 40}, EdgeInsets{}}) {
        loadWidget();
        EXPECT_EQ(widget->widgetMarginInsetsForProposedMarginInsets(proposed), EdgeInsets{});
    }
    showWidgetAndWait();
    EXPECT_EQ(host->window()->frame(),
              platform::Rect(0, 0, platform::Device::current().screenWidth(), kButtonStateHeight));

    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    // The update keeps the vehicle id of the last state choice: none yet.
    EXPECT_EQ(requestUpdate(), UpdateResult::NoData);
    EXPECT_EQ(host->window()->frame().height(), kButtonStateHeight);
    // Reopening chooses the state again, and it now sees the session and the vehicle, so the
    // window takes the vehicle state's height.
    reopenWidget();
    EXPECT_EQ(host->window()->frame().height(), kVehicleStateHeight);
}

TEST_F(WidgetHosting, everyAppearanceChoosesTheStateAndLoadsOnce) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    // Loading alone sends nothing; only an appearance loads.
    EXPECT_TRUE(liveRequestsVehids().empty());
    showWidgetAndWait();
    host->hide();
    // Letting the loop go idle after hiding means a request caused by the hide would already be in
    // the journal.
    ui.runUntilIdle();
    EXPECT_EQ(liveRequestsVehids(), std::vector<std::string>{"1001"});
    showWidgetAndWait();
    EXPECT_EQ(liveRequestsVehids(), (std::vector<std::string>{"1001", "1001"}));
}

// The desktop's window: the widget comes back on screen, and so takes up a vehicle chosen in the
// app meanwhile, when its window is shown again or the user turns to it again after a while.
TEST_F(WidgetHosting, theWidgetComesBackWhenItsWindowIsShownAgainOrTheUserTurnsToIt) {
    // Each step maps to one host call. Wait moves the UI driver's clock by its seconds without
    // real waiting.
    enum class Step { Hidden, Shown, FocusGained, FocusLost, PointerEntered, PointerLeft, Wait };
    struct Case {
        const char* name;
        std::vector<std::pair<Step, double>> steps;
        // Appearances after the vehicle was chosen, each with its load for the vehicle.
        size_t appearances;
        // Whether the host reports the window as shown after the last step; most cases end shown.
        bool shown = true;
    };
    // The cases bracket this threshold. Waiting exactly away before focus or pointer counts as a
    // return and gives one load, while away - 0.1 gives none.
    constexpr double away = platform::WidgetHost::kAwayTime;
    const Case cases[] = {
        {"hidden and shown again", {{Step::Hidden, 0}, {Step::Wait, 1}, {Step::Shown, 0}}, 1},
        {"hidden", {{Step::Hidden, 0}, {Step::Wait, 60}}, 0, false},
        {"shown while on screen", {{Step::Wait, 60}, {Step::Shown, 0}}, 0},
        {"focus lost and regained at once", {{Step::FocusLost, 0}, {Step::FocusGained, 0}}, 1},
        {"focus lost and regained", {{Step::FocusLost, 0}, {Step::Wait, 30}, {Step::FocusGained, 0}}, 1},
        {"focus given as the window opened", {{Step::FocusGained, 0}, {Step::Wait, 60}}, 0},
        {"focus given long after the window opened", {{Step::Wait, away}, {Step::FocusGained, 0}}, 1},
        {"focus given shortly after the window opened",
         {{Step::Wait, away - 0.1}, {Step::FocusGained, 0}},
         0},
        {"focus held, gained again", {{Step::FocusGained, 0}, {Step::Wait, 60}, {Step::FocusGained, 0}}, 0},
        {"pointer away for a while",
         {{Step::PointerEntered, 0}, {Step::PointerLeft, 0}, {Step::Wait, away}, {Step::PointerEntered, 0}},
         1},
        {"pointer crossing quickly",
         {{Step::PointerLeft, 0},
          {Step::Wait, away - 0.1},
          {Step::PointerEntered, 0},
          {Step::PointerLeft, 0},
          {Step::Wait, 1},
          {Step::PointerEntered, 0}},
         0},
        {"pointer first in long after the window opened", {{Step::Wait, away}, {Step::PointerEntered, 0}}, 1},
        {"pointer first in as the window opened", {{Step::Wait, 1}, {Step::PointerEntered, 0}}, 0},
        {"pointer in twice",
         {{Step::Wait, away}, {Step::PointerEntered, 0}, {Step::Wait, away}, {Step::PointerEntered, 0}},
         1},
        {"focus lost, hidden and shown, focus regained",
         {{Step::FocusLost, 0},
          {Step::Hidden, 0},
          {Step::Wait, 30},
          {Step::Shown, 0},
          {Step::FocusGained, 0}},
         1},
        {"focus regained while hidden",
         {{Step::FocusLost, 0}, {Step::Hidden, 0}, {Step::FocusGained, 0}},
         0,
         false},
        {"pointer back after focus came back",
         {{Step::PointerLeft, 0},
          {Step::FocusLost, 0},
          {Step::Wait, 30},
          {Step::FocusGained, 0},
          {Step::PointerEntered, 0}},
         1},
        {"focus back after pointer came back",
         {{Step::FocusLost, 0},
          {Step::PointerLeft, 0},
          {Step::Wait, 30},
          {Step::PointerEntered, 0},
          {Step::FocusGained, 0}},
         1},
    };
    logInInTheApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in the choose vehicle state. The vehicle is then chosen while the
        // widget is on screen, so only a new appearance can take it up.
        platform::UserDefaults(VELMORO_APP_GROUP).removeObjectForKey(kWidgetVehicleKey);
        loadWidget();
        showWidgetAndWait();
        ASSERT_TRUE(showsState(kChooseVehicleState));
        chooseWidgetVehicleInTheApp(int64_t{kVehicle});
        // Only loads caused by the steps below are counted.
        clearJournals();
        for (const auto& [step, seconds] : c.steps) {
            switch (step) {
            case Step::Hidden:
                host->windowHidden();
                break;
            case Step::Shown:
                host->windowShown();
                break;
            case Step::FocusGained:
                host->windowFocusGained();
                break;
            case Step::FocusLost:
                host->windowFocusLost();
                break;
            case Step::PointerEntered:
                host->pointerEntered();
                break;
            case Step::PointerLeft:
                host->pointerLeft();
                break;
            case Step::Wait:
                ui.advance(seconds);
                break;
            }
            // Each step's load has to finish before the next step, so a step cannot overlap the
            // previous one's load.
            waitForLoad();
        }
        EXPECT_EQ(host->isShown(), c.shown);
        // Any appearance in a case loads for the chosen vehicle and so shows the vehicle state;
        // without one the widget stays on its buttons.
        EXPECT_TRUE(showsState(c.appearances > 0 ? kVehicleState : kChooseVehicleState));
        // A load sent by mistake is in the journal once every request has been answered.
        ASSERT_TRUE(ui.runUntilAnswered());
        // The expected journal is one "1001" per appearance, e.g. two copies for 2 and empty for
        // 0.
        EXPECT_EQ(liveRequestsVehids(), std::vector<std::string>(c.appearances, "1001"));
        finish();
    }
}

// Starting the schedule asks at once (count 1). Nothing is asked at 29 s, the second request comes
// at 30 s, and the third 30 s later.
TEST_F(WidgetHosting, theScheduleAsksForAnUpdateEveryIntervalButNotWhileOneIsUnanswered) {
    platform::ExtensionInfo info;
    info.updateInterval = 30.0;
    loadWidget(fleet->baseURL(), info);
    host->startUpdateSchedule();
    EXPECT_EQ(host->updateRequestCount(), 1u);
    EXPECT_EQ(host->lastUpdateResult(), UpdateResult::NewData);
    ui.advance(29.0);
    EXPECT_EQ(host->updateRequestCount(), 1u);
    ui.advance(1.0);
    EXPECT_EQ(host->updateRequestCount(), 2u);
    ui.advance(30.0);
    EXPECT_EQ(host->updateRequestCount(), 3u);

    // An unanswered request holds the next ones back.
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    // The update keeps the vehicle of the last state choice, so the widget is made to choose again
    // and the next update loads for the vehicle.
    widget->checkAndConfigure();
    // The delayed answer keeps the fourth update unanswered, and two further intervals pass
    // without a fifth request.
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
    ui.advance(30.0);
    EXPECT_EQ(host->updateRequestCount(), 4u);
    ASSERT_EQ(host->pendingUpdates(), 1);
    ui.advance(30.0);
    ui.advance(30.0);
    EXPECT_EQ(host->updateRequestCount(), 4u);
    // Clearing the fault lets the held answer go; once it is answered, the next interval asks
    // again.
    fleet->clearFaults();
    ASSERT_TRUE(ui.runUntil([&] { return host->pendingUpdates() == 0; }, kWait));
    EXPECT_EQ(host->lastUpdateResult(), UpdateResult::NewData);
    ui.advance(30.0);
    EXPECT_EQ(host->updateRequestCount(), 5u);

    // The fifth request is answered before the schedule stops. After that, 300 s (ten intervals)
    // add no request.
    ASSERT_TRUE(ui.runUntil([&] { return host->pendingUpdates() == 0; }, kWait));
    host->stopUpdateSchedule();
    ui.advance(300.0);
    EXPECT_EQ(host->updateRequestCount(), 5u);
}

TEST_F(WidgetHosting, anInterfaceFileWithoutAWidgetLoadsNothing) {
    // An interface whose initial scene is a plain view controller, not the widget, so the host
    // finds no widget to load.
    platform::Storyboard::registerStoryboard("NoWidget", [](platform::Storyboard& storyboard) {
        storyboard.addScene<platform::ViewController>("Plain");
        storyboard.setInitialScene("Plain");
    });
    platform::ExtensionInfo info;
    info.mainInterface = "NoWidget";
    auto plain = std::make_shared<platform::WidgetHost>(info);
    EXPECT_FALSE(plain->load());
    // Showing and asking for an update on a host that failed to load do nothing: it is not shown
    // and counts no requests.
    plain->show();
    plain->requestUpdate();
    EXPECT_FALSE(plain->isShown());
    EXPECT_EQ(plain->updateRequestCount(), 0u);
}

TEST_F(WidgetHosting, loadingTheWidgetStartsTheCrashReporter) {
    // A widget loaded earlier in this process may have started it.
    platform::CrashReporter::stop();
    ASSERT_FALSE(platform::CrashReporter::isStarted());
    loadWidget();
    EXPECT_TRUE(platform::CrashReporter::isStarted());
}

// The executable as the system starts it: it shows the widget, answers the schedule, takes an
// update on demand and ends when told to.
TEST(GlancerExecutable, runsTheWidgetUntilItIsToldToEnd) {
    // The test has its own service rather than the fixture's shared one, and the spawned program
    // is pointed at it through the environment.
    FleetServiceProcess service;
    ASSERT_TRUE(service.isRunning());
    // A separate data root keeps the spawned program's defaults and files apart from this
    // process's.
    const auto root = platform::dataRoot() / "glancer-run";
    std::filesystem::create_directories(root);
    const auto errorPath = root / "stderr";
    ProgramEnvironment environment(
        {{"VELMORO_DATA_ROOT", root.string()}, {"VELMORO_BASE_URL", service.baseURL()}});
    // posix_spawn takes mutable char pointers, so the words live in strings. An interval of an
    // hour keeps the schedule from asking again during the test, so the second update can only
    // come from the signal.
    std::string executable = GLANCER_EXECUTABLE;
    std::string interval = "--update-interval";
    std::string seconds = "3600";
    char* argv[] = {executable.data(), interval.data(), seconds.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout is discarded; stderr goes to a file, which is read for the program's update log lines
    // and shown if it fails.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.envp()), 0);
    posix_spawn_file_actions_destroy(&actions);

    auto errorText = [&] {
        std::ifstream file(errorPath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    // Counts the lines "Widget update: new data" in stderr; searching again from at + 1 finds each
    // one once.
    auto updates = [&] {
        const std::string text = errorText();
        size_t count = 0;
        for (size_t at = text.find("Widget update: new data"); at != std::string::npos;
             at = text.find("Widget update: new data", at + 1))
            ++count;
        return count;
    };
    auto& loop = platform::RunLoop::main();
    // The first update is the one the schedule asks for as it starts.
    EXPECT_TRUE(loop.runUntil([&] { return updates() == 1; }, std::chrono::seconds(20)));
    // Its appearance asked the service that the environment names.
    EXPECT_TRUE(
        loop.runUntil([&] { return !service.requestsTo("/live").empty(); }, std::chrono::seconds(20)));
    ::kill(pid, SIGUSR1);
    // SIGUSR1 is the on-demand update, so the count reaches 2 without waiting for the interval.
    EXPECT_TRUE(loop.runUntil([&] { return updates() == 2; }, std::chrono::seconds(20)));

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << errorText();
}

// For each bad argument list the program exits with status 2 and writes one error line followed by
// the usage line.
TEST(GlancerExecutable, anArgumentItDoesNotKnowGivesTheUsageLineAndStatus2) {
    const std::string usage =
        "usage: glancer [--device NAME] [--update-interval SECONDS] [--headless] [--snapshot DIR]\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string errorText;
    };
    const Case cases[] = {
        {{"--verbose"}, "glancer: unknown argument \"--verbose\"\n" + usage},
        {{"--update-interval", "60", "velmorocom://home"},
         "glancer: unknown argument \"velmorocom://home\"\n" + usage},
        {{"--update-interval", "0.5"}, "glancer: the update interval must be 1 second or more\n" + usage},
        {{"--update-interval"}, "glancer: --update-interval needs a value\n" + usage},
        {{"--device", "toaster"}, "glancer: unknown device profile \"toaster\"\n" + usage},
    };
    // One stderr file serves all cases; opening it with O_TRUNC empties it for each run.
    const auto errorPath = platform::dataRoot() / "glancer-usage-stderr";
    FleetServiceProcess service;
    ASSERT_TRUE(service.isRunning());
    ProgramEnvironment environment({{"VELMORO_BASE_URL", service.baseURL()}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // The executable's path comes first as argv[0]. The char pointers point into words, so
        // words must outlive the spawn.
        std::vector<std::string> words = {GLANCER_EXECUTABLE};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // posix_spawn takes argv[0] as a path and does no PATH search.
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.envp()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream file(errorPath);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), c.errorText);
    }
}

} // namespace
