// What the widget says: its texts come from the localisation table, and its info line with the
// spinner shows in each of the three states.
#include "tests/widget/WidgetFixture.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataRoot.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The process environment, copied into the probe's environment below.
extern char** environ;

using platform::Rect;

namespace {

using WidgetTexts = WidgetTest;

// Every text the widget shows, in English, as the table's keys.
const char* const kShownTexts[] = {"Log in to Velmoro", "Choose a vehicle for the widget", "Loading...",
                                   "Unable to update vehicle data"};

// The widget in a process of its own whose resources hold the given table: the texts it printed,
// by what it printed them for.
std::map<std::string, std::string> textsWithTable(const nlohmann::json& table,
                                                  const std::string& serviceURL) {
    // The table goes into a directory under the data root, which the probe finds through
    // VELMORO_RESOURCES_DIR. Writing atomically means the probe never sees a partial file.
    const auto resources = platform::dataRoot() / "translated-resources";
    EXPECT_TRUE(platform::writeFileAtomically(resources / "Localizable.json", table.dump()));
    const auto outPath = platform::dataRoot() / "texts-probe-out";

    // Every parent variable is passed on except an existing VELMORO_RESOURCES_DIR, which would
    // otherwise appear twice. rfind at position 0 works as a prefix test.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("VELMORO_RESOURCES_DIR=", 0) != 0)
            environment.emplace_back(*entry);
    environment.push_back("VELMORO_RESOURCES_DIR=" + resources.string());
    // posix_spawn takes non-const pointers, so these point into the strings held in environment,
    // which stay alive past the spawn. The array ends with a null pointer.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string executable = WIDGET_TEXTS_PROBE_EXECUTABLE;
    std::string url = serviceURL;
    char* argv[] = {executable.data(), url.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The probe's standard output goes to a file truncated on each run, so only this run's lines
    // are read. Its error output is discarded.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    // Returning an empty map on a failed spawn makes the caller's comparison fail as well.
    if (spawned != 0)
        return {};
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    // The probe exits non-zero when the widget fails to load or its load does not end within its
    // wait, and that fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe ended with " << status;

    std::map<std::string, std::string> texts;
    std::ifstream out(outPath);
    // Each line is key, tab, text. Lines without a tab are skipped, and a repeated key keeps its
    // last text.
    for (std::string line; std::getline(out, line);)
        if (const auto tab = line.find('\t'); tab != std::string::npos)
            texts[line.substr(0, tab)] = line.substr(tab + 1);
    return texts;
}

TEST_F(WidgetTexts, everyShownTextComesFromTheLocalisationTable) {
    // The table the widget ships with has each of them.
    const auto shipped = platform::readFile(
        std::filesystem::path(platform::Bundle::mainBundle().resourcePath()) / "Localizable.json");
    ASSERT_TRUE(shipped);
    // Parsed without exceptions, so a broken table yields a value that fails is_object instead of
    // aborting the test.
    const auto table = nlohmann::json::parse(*shipped, nullptr, false);
    ASSERT_TRUE(table.is_object());
    for (const char* text : kShownTexts)
        EXPECT_TRUE(table.contains(text)) << text;

    // A translated table changes each of them where the user sees it.
    nlohmann::json translated = nlohmann::json::object();
    for (const char* text : kShownTexts)
        translated[text] = std::string("«") + text + "»";
    // A 500 makes the probe's load fail, so the text it prints after the load ended is the failure
    // text.
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", 500}}));
    const auto texts = textsWithTable(translated, fleet->baseURL());
    EXPECT_EQ(texts, (std::map<std::string, std::string>{
                         {"loginInfo", "«Log in to Velmoro»"},
                         {"chooseVehicle", "«Choose a vehicle for the widget»"},
                         {"loading", "«Loading...»"},
                         {"ended", "«Unable to update vehicle data»"},
                     }));
}

// The view lies inside the widget, nothing hides it, and it keeps clear of the shown button's title.
::testing::AssertionResult showsInTheWidget(const std::shared_ptr<platform::View>& view,
                                            const std::shared_ptr<platform::Window>& window,
                                            const std::shared_ptr<platform::Button>& shownButton) {
    if (!UiDriver::isVisible(view))
        return ::testing::AssertionFailure() << view->className() << " is hidden";
    const Rect r = view->convertRectToView(view->bounds(), window.get());
    const Rect w = window->bounds();
    // An empty rect fails too, so a zero-sized view cannot pass as lying inside the widget.
    if (r.isEmpty() || r.minX() < w.minX() || r.minY() < w.minY() || r.maxX() > w.maxX() ||
        r.maxY() > w.maxY())
        return ::testing::AssertionFailure()
               << view->className() << " at " << r << " lies outside the widget " << w;
    if (shownButton) {
        auto title = shownButton->titleLabel();
        const Rect t = title->convertRectToView(title->bounds(), window.get());
        // Strict comparisons mean rects that only share an edge do not count as overlapping.
        const bool overlap =
            r.minX() < t.maxX() && t.minX() < r.maxX() && r.minY() < t.maxY() && t.minY() < r.maxY();
        if (overlap)
            return ::testing::AssertionFailure()
                   << view->className() << " at " << r << " covers the button's title at " << t;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(WidgetTexts, theInfoLineAndItsSpinnerShowInEveryState) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool widgetVehicle;
        WidgetState state;
        // Member pointer to the outlet of the button shown in that state. It is null in the
        // vehicle state, where no button title has to stay clear.
        std::weak_ptr<platform::Button> TodayViewController::*button;
    };
    const Case cases[] = {
        {"logged out", false, false, kLoginInfoState, &TodayViewController::loginInfoButton},
        {"no widget vehicle", true, false, kChooseVehicleState, &TodayViewController::chooseVehicleButton},
        {"widget vehicle", true, true, kVehicleState, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFresh();
        if (c.loggedIn)
            logInInTheApp();
        if (c.widgetVehicle)
            chooseWidgetVehicleInTheApp(int64_t{kVehicle});
        loadWidget();
        auto shownButton = c.button ? ((*widget).*(c.button)).lock() : nullptr;
        auto window = host->window();

        // While the load runs.
        ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
        host->show();
        ASSERT_TRUE(ui.runUntil([&] { return fleet->waitingAnswers() == 1; }, kWait));
        // Lays out first so the frames measured reflect the current state.
        window->layoutIfNeeded();
        EXPECT_TRUE(showsState(c.state));
        EXPECT_EQ(infoText(), "Loading...");
        EXPECT_TRUE(showsInTheWidget(widget->infoLabel.lock(), window, shownButton));
        EXPECT_TRUE(showsInTheWidget(widget->loadingIndicator.lock(), window, shownButton));
        fleet->clearFaults();
        waitForLoad();

        // After a failed load.
        ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", 500}}));
        // With a 500, reopening ends in failure. The info line must still show inside the widget
        // and clear of the button.
        reopenWidget();
        window->layoutIfNeeded();
        EXPECT_TRUE(showsState(c.state));
        EXPECT_EQ(infoText(), "Unable to update vehicle data");
        EXPECT_TRUE(showsInTheWidget(widget->infoLabel.lock(), window, shownButton));
        finish();
    }
}

} // namespace
