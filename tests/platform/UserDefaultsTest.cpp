/*
 * Tests a per-domain key-value store that keeps its values in a JSON file under the data root's
 * Preferences folder, together with the atomic file writer and the data-root lookup beneath it.
 * Each test takes its own domain from testDomain, which also deletes whatever an earlier run left,
 * so no two tests share a file. Tests that need a second writer fork a child through quietFork,
 * either by way of inChildProcess or directly with a pipe so that both sides start writing
 * together. The checks cover value round-trips, integer conversion, refused numbers, cross-process
 * and cross-thread visibility, corrupt or unreadable files, the standard domain, confinement of
 * domain names and the environment order for the data root.
 */
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/QuietFork.h"
#include "tests/support/LogContains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A domain of its own for each test, so tests in one process never share a file; anything an
// earlier run of the test left is removed.
std::string testDomain() {
    // The domain comes from gtest's current test name, so the test named "Flag" would get
    // "test.Flag".
    const std::string domain =
        std::string("test.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code error;
    // The error_code overload turns a missing Preferences folder into an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(dataRoot() / "Preferences", error)) {
        // The prefix test also catches the ".json.corrupt-N" files that later tests leave beside
        // the store. remove_all is used because one test puts a directory where the file belongs.
        if (entry.path().filename().string().starts_with(domain + ".json"))
            fs::remove_all(entry.path());
    }
    return domain;
}

// Runs the work in a child process and returns its exit status (0 when the work returned true).
int inChildProcess(const std::function<bool()>& work) {
    const pid_t pid = quietFork();
    // Only the child, where quietFork returned 0, runs the work.
    if (pid == 0) {
        bool ok = false;
        // A thrown exception counts as failure, just like a false result.
        try {
            ok = work();
        } catch (...) {
        }
        // _exit skips atexit handlers and stdio flushing, so the child cannot run the parent's
        // test teardown a second time.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons against an expected list do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    // Only the permission bits are kept. A stat failure gives 0, so a missing file can never pass
    // a 0600 check.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

} // namespace

TEST(UserDefaults, valuesOfEveryKindRoundTripThroughTheFile) {
    const auto domain = testDomain();
    {
        UserDefaults defaults(domain);
        defaults.setObject(std::string("TermsAccepted"), "TermsAccepted");
        defaults.setObject(int64_t{9007199254740993}, "WidgetVehicle");
        defaults.setObject(12.5, "Number");
        defaults.setObject(true, "Flag");
        defaults.setObject(std::string("old"), "Removed");
        defaults.removeObjectForKey("Removed");
    }
    // The first instance has gone out of scope, so every value here must have been read back from
    // the file.
    UserDefaults reopened(domain);
    EXPECT_EQ(reopened.stringForKey("TermsAccepted"), "TermsAccepted");
    EXPECT_EQ(reopened.objectForKey("WidgetVehicle"), DefaultsValue(int64_t{9007199254740993}));
    EXPECT_EQ(reopened.objectForKey("Number"), DefaultsValue(12.5));
    EXPECT_EQ(reopened.objectForKey("Flag"), DefaultsValue(true));
    EXPECT_FALSE(reopened.objectForKey("Removed"));
    EXPECT_FALSE(reopened.objectForKey("Never"));
    // A stored integer is not returned as a string.
    EXPECT_FALSE(reopened.stringForKey("WidgetVehicle")); // a number is not a text
    EXPECT_EQ(reopened.filePath(), dataRoot() / "Preferences" / (domain + ".json"));
}

TEST(UserDefaults, integerForKeyReadsEveryKindOfValue) {
    UserDefaults defaults(testDomain());
    struct Case {
        DefaultsValue value;
        int64_t integer;
    };
    // Doubles are truncated toward zero (12.9 gives 12, -12.9 gives -12) and saturate when out of
    // range (1e300 gives INT64_MAX). Booleans give 1 or 0. Strings are read from their leading
    // blanks and digits up to the first other character (" 17abc" gives 17), unparsable text gives
    // 0, and an overflowing number saturates.
    const Case cases[] = {
        {int64_t{42}, 42},
        {int64_t{-7}, -7},
        {12.9, 12},
        {-12.9, -12},
        {1e300, INT64_MAX},
        {true, 1},
        {false, 0},
        {std::string(" 17abc"), 17},
        {std::string("-3"), -3},
        {std::string("abc"), 0},
        {std::string("99999999999999999999"), INT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.integer));
        // Every case reuses key "K", so each setObject replaces the value of the previous case.
        defaults.setObject(c.value, "K");
        EXPECT_EQ(defaults.integerForKey("K"), c.integer);
    }
    EXPECT_EQ(defaults.integerForKey("Absent"), 0);
}

TEST(UserDefaults, aNumberThatIsNotFiniteIsRefusedAndTheOldValueKept) {
    UserDefaults defaults(testDomain());
    defaults.setObject(1.5, "N");
    // Infinity and NaN are both rejected without touching the stored 1.5.
    defaults.setObject(std::numeric_limits<double>::infinity(), "N");
    defaults.setObject(std::numeric_limits<double>::quiet_NaN(), "N");
    EXPECT_EQ(defaults.objectForKey("N"), DefaultsValue(1.5));
}

TEST(UserDefaults, anotherProcesssWritesShowAfterSynchronizeInAPrivateFileWithNoTemporaryLeft) {
    const auto domain = testDomain();
    // The parent opens before the child writes, so it holds "Kept" but not yet "WidgetVehicle".
    UserDefaults parent(domain);
    parent.setObject(std::string("parent"), "Kept");
    EXPECT_FALSE(parent.objectForKey("WidgetVehicle"));

    const int status = inChildProcess([&] {
        UserDefaults child(domain);
        // The child sees "Kept" even though the parent never called synchronize, so setObject
        // already reached the file.
        if (child.stringForKey("Kept") != "parent")
            return false;
        child.setObject(int64_t{42}, "WidgetVehicle");
        return child.synchronize();
    });
    ASSERT_EQ(status, 0);

    // The parent sees the child's write only after it calls synchronize itself.
    EXPECT_TRUE(parent.synchronize());
    EXPECT_EQ(parent.integerForKey("WidgetVehicle"), 42);
    EXPECT_EQ(parent.stringForKey("Kept"), "parent");

    const fs::path dir = parent.filePath().parent_path();
    // The store file must be owner-only 0600 and its folder 0700, and the atomic write must leave
    // no ".tmp" file behind.
    EXPECT_EQ(modeOf(parent.filePath()), 0600u);
    EXPECT_EQ(modeOf(dir), 0700u);
    for (const auto& name : filesIn(dir))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    // A removal in another process shows too, even without an explicit synchronisation.
    ASSERT_EQ(inChildProcess([&] {
                  UserDefaults child(domain);
                  child.removeObjectForKey("WidgetVehicle");
                  return true;
              }),
              0);
    EXPECT_FALSE(parent.objectForKey("WidgetVehicle"));
}

TEST(UserDefaults, twoProcessesWritingDifferentKeysAtOnceLoseNothing) {
    const auto domain = testDomain();
    constexpr int kKeys = 40;
    // The pipe holds the child back until the parent has opened its instance. Each side closes the
    // end it does not use, so a failed write makes the child's read return short and the child
    // exit with status 1.
    int startPipe[2];
    ASSERT_EQ(pipe(startPipe), 0);

    const pid_t pid = quietFork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(startPipe[1]);
        char go = 0;
        bool ok = read(startPipe[0], &go, 1) == 1;
        UserDefaults child(domain);
        for (int i = 0; i < kKeys; ++i)
            child.setObject(int64_t{i}, "child-" + std::to_string(i));
        _exit(ok ? 0 : 1);
    }
    close(startPipe[0]);
    UserDefaults parent(domain);
    ASSERT_EQ(write(startPipe[1], "g", 1), 1);
    close(startPipe[1]);
    // The parent writes "parent-N" and the child writes "child-N". The key sets do not overlap, so
    // all 80 keys must survive the concurrent writes.
    for (int i = 0; i < kKeys; ++i)
        parent.setObject(std::to_string(i), "parent-" + std::to_string(i));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    UserDefaults reader(domain);
    for (int i = 0; i < kKeys; ++i) {
        EXPECT_EQ(reader.integerForKey("child-" + std::to_string(i)), i);
        EXPECT_EQ(reader.stringForKey("parent-" + std::to_string(i)), std::to_string(i));
    }
}

TEST(UserDefaults, threadsWritingThroughTwoInstancesLoseNothing) {
    const auto domain = testDomain();
    UserDefaults first(domain);
    UserDefaults second(domain);
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    // Three threads, two of them sharing `first`. Key prefixes 0, 1 and 2 come from each thread's
    // index, and every thread checks that it can read back its own write at once.
    for (auto* defaults : {&first, &second, &first}) {
        const size_t index = threads.size();
        threads.emplace_back([defaults, index] {
            for (int i = 0; i < kKeys; ++i) {
                const std::string key = std::to_string(index) + "-" + std::to_string(i);
                defaults->setObject(int64_t{i}, key);
                if (defaults->integerForKey(key) != i)
                    ADD_FAILURE() << "own write not seen: " << key;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All 75 keys are read through `second`, including those written through `first`.
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(second.integerForKey(std::to_string(t) + "-" + std::to_string(i)), i);
}

TEST(UserDefaults, aCorruptFileIsLoggedReadAsEmptyAndMovedAsideBeforeAnyWrite) {
    const auto domain = testDomain();
    const fs::path path = dataRoot() / "Preferences" / (domain + ".json");
    // The three contents are truncated JSON, a list and a bare string. None of them is a JSON
    // object at the top level.
    const std::string garbage[] = {"{\"FirstRun\": \"First", "[1, 2, 3]", "\"text\""};
    int n = 0;
    for (const auto& contents : garbage) {
        SCOPED_TRACE(contents);
        ++n;
        // The corrupt contents are written with the same atomic writer the store uses.
        ASSERT_TRUE(writeFileAtomically(path, contents));
        Log::clearCapture();

        UserDefaults defaults(domain);
        EXPECT_FALSE(defaults.objectForKey("FirstRun"));
        EXPECT_TRUE(logContains("corrupt"));
        defaults.setObject(std::string("FirstRun"), "FirstRun");

        // The corrupt file is set aside only when setObject writes, not when the store opens.
        // Because only the main file is removed at the end of each round, round n expects suffix
        // n, the next free number.
        const fs::path aside = path.string() + ".corrupt-" + std::to_string(n);
        EXPECT_EQ(readFile(aside), contents);
        EXPECT_EQ(UserDefaults(domain).stringForKey("FirstRun"), "FirstRun");
        fs::remove(path);
    }
}

TEST(UserDefaults, anUnreadableFileIsTreatedAsEmptyAndNotOverwritten) {
    const auto domain = testDomain();
    const fs::path path = dataRoot() / "Preferences" / (domain + ".json");
    // A directory stands where the file belongs, so the store can neither read it nor write it in
    // place.
    fs::create_directories(path); // a directory where the file should be cannot be read as one
    Log::clearCapture();

    UserDefaults defaults(domain);
    EXPECT_FALSE(defaults.objectForKey("Any"));
    EXPECT_TRUE(logContains("cannot be read"));
    defaults.setObject(int64_t{1}, "Any");
    // The directory itself is moved aside under the same ".corrupt-1" name before the new file is
    // written.
    EXPECT_TRUE(fs::is_directory(path.string() + ".corrupt-1"));
    EXPECT_EQ(UserDefaults(domain).integerForKey("Any"), 1);
}

TEST(UserDefaults, aCorruptFileWrittenByAnotherProcessLaterIsAlsoSetAside) {
    const auto domain = testDomain();
    UserDefaults defaults(domain);
    defaults.setObject(std::string("v"), "A");
    // The file is replaced behind the open instance. Its next read notices the corruption, logs it
    // and drops "A".
    ASSERT_TRUE(writeFileAtomically(defaults.filePath(), "not json"));
    Log::clearCapture();
    EXPECT_FALSE(defaults.objectForKey("A"));
    EXPECT_TRUE(logContains("corrupt"));
    EXPECT_EQ(readFile(defaults.filePath().string() + ".corrupt-1"), "not json");
}

TEST(UserDefaults, standardDefaultsFollowTheDomainNamedAtStart) {
    UserDefaults::setStandardDomain("test.standard-one");
    auto one = UserDefaults::standardUserDefaults();
    // The same domain gives back the same shared instance.
    EXPECT_EQ(one, UserDefaults::standardUserDefaults());
    one->setObject(std::string("one"), "Which");
    // After the domain changes, a separate instance with its own file is returned and "one"'s
    // value is not visible.
    UserDefaults::setStandardDomain("test.standard-two");
    auto two = UserDefaults::standardUserDefaults();
    EXPECT_FALSE(two->objectForKey("Which"));
    EXPECT_EQ(two->filePath().filename(), "test.standard-two.json");
}

TEST(UserDefaults, aDomainNameNeverLeavesThePreferencesFolder) {
    // The "../" parts must not move the file out of Preferences.
    UserDefaults defaults("../../escape");
    defaults.setObject(int64_t{1}, "K");
    EXPECT_EQ(defaults.filePath().parent_path(), dataRoot() / "Preferences");
    EXPECT_TRUE(fs::exists(defaults.filePath()));
}

TEST(DataRoot, writeFileAtomicallyReplacesTheWholeFilePrivately) {
    // None of the nested folders exist yet, and the writer is expected to create them.
    const fs::path path = dataRoot() / "atomic" / "deeper" / "file.txt";
    ASSERT_TRUE(writeFileAtomically(path, "first, a longer text"));
    ASSERT_TRUE(writeFileAtomically(path, "second"));
    EXPECT_EQ(readFile(path), "second");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(path.parent_path()), 0700u);
    // Only the target file remains, with no temporary file beside it.
    EXPECT_EQ(filesIn(path.parent_path()), std::vector<std::string>{"file.txt"});

    // A path under a plain file cannot be written; the failure is reported, nothing changes.
    Log::clearCapture();
    // A path below a regular file cannot be created. The writer returns false, logs a line and
    // leaves the old contents in place.
    EXPECT_FALSE(writeFileAtomically(path / "child", "x"));
    EXPECT_FALSE(Log::capturedLines().empty());
    EXPECT_EQ(readFile(path), "second");
}

TEST(DataRoot, comesFromTheEnvironmentThenTheUsersDataDirectory) {
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const std::string saved[] = {env("VELMORO_DATA_ROOT"), env("XDG_DATA_HOME"), env("HOME")};
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(dataRoot(), fs::path(saved[0]));
    unsetenv("VELMORO_DATA_ROOT");
    EXPECT_EQ(dataRoot(), fs::path("/xdg/velmoro"));
    setenv("XDG_DATA_HOME", "relative", 1);
    // A relative XDG_DATA_HOME is ignored and HOME's .local/share is used, just as when the
    // variable is unset.
    EXPECT_EQ(dataRoot(), fs::path("/home/someone/.local/share/velmoro"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dataRoot(), fs::path("/home/someone/.local/share/velmoro"));

    // VELMORO_DATA_ROOT is restored first, so the loop handles only the other two variables.
    setenv("VELMORO_DATA_ROOT", saved[0].c_str(), 1);
    const char* names[] = {"VELMORO_DATA_ROOT", "XDG_DATA_HOME", "HOME"};
    for (int i = 1; i < 3; ++i) {
        if (saved[i].empty())
            unsetenv(names[i]);
        else
            setenv(names[i], saved[i].c_str(), 1);
    }
}
