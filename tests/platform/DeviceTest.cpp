/*
 * Checks the process-wide Device: named profiles set the interface idiom, screen size and scale,
 * and setters override them. It also checks that identifierForVendor gives one UUID per
 * installation, shared by every process using that data root. The DeviceTest fixture restores the
 * shared device after each test, and the Installation guard points the data root at a new
 * subfolder so identifier tests start from an empty store. Forked children report their identifier
 * back through a pipe so the parent can compare it.
 */
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Uuid.h"
#include "tests/support/QuietFork.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Puts the shared device back to the default phone after each test.
class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Device::current() is shared by all tests, so each test leaves behind the phone profile
        // and the system version that settingsForTestsAndTheDefaultSystemVersion expects as its
        // starting point.
        Device::current().applyProfile("phone");
        Device::current().setSystemVersion("8.1");
    }
};

// Points the data root at a fresh folder (a new installation) for one test.
class Installation {
public:
    explicit Installation(const std::string& name) : m_old(std::getenv("VELMORO_DATA_ROOT")) {
        // The new root is a subfolder of the previous root, so each name gives a fresh
        // installation.
        root = fs::path(m_old) / name;
        setenv("VELMORO_DATA_ROOT", root.c_str(), 1);
    }
    // Nested guards unwind in reverse order, so the value from before the outermost guard is the
    // one left in the end.
    ~Installation() { setenv("VELMORO_DATA_ROOT", m_old.c_str(), 1); }
    fs::path root;

private:
    std::string m_old;
};

} // namespace

TEST_F(DeviceTest, profilesSetIdiomScreenAndScale) {
    struct Case {
        const char* name;
        UserInterfaceIdiom idiom;
        double width, height, scale;
    };
    const Case cases[] = {
        {"phone", UserInterfaceIdiom::Phone, 320, 568, 2},
        {"phone-4", UserInterfaceIdiom::Phone, 320, 480, 2},
        {"phone-47", UserInterfaceIdiom::Phone, 375, 667, 2},
        {"phone-55", UserInterfaceIdiom::Phone, 414, 736, 3},
        {"pad", UserInterfaceIdiom::Pad, 768, 1024, 1},
        {"pad-retina", UserInterfaceIdiom::Pad, 768, 1024, 2},
    };
    auto& device = Device::current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(device.applyProfile(c.name));
        EXPECT_EQ(device.userInterfaceIdiom(), c.idiom);
        EXPECT_EQ(device.isPad(), c.idiom == UserInterfaceIdiom::Pad);
        EXPECT_EQ(device.screenWidth(), c.width);
        EXPECT_EQ(device.screenHeight(), c.height);
        EXPECT_EQ(device.screenScale(), c.scale);
    }
    EXPECT_FALSE(device.applyProfile("watch"));
    // The last case applied was pad-retina, so a refused profile must leave its pad idiom and
    // scale 2 in place.
    EXPECT_TRUE(device.isPad()); // an unknown profile changes nothing
    EXPECT_EQ(device.screenScale(), 2.0);
}

TEST_F(DeviceTest, settingsForTestsAndTheDefaultSystemVersion) {
    auto& device = Device::current();
    // 8.1 is the version the fixture restores, so this holds whichever test ran before.
    EXPECT_EQ(device.systemVersion(), "8.1");
    device.setSystemVersion("7.1.2");
    EXPECT_EQ(device.systemVersion(), "7.1.2");
    device.setUserInterfaceIdiom(UserInterfaceIdiom::Unspecified);
    EXPECT_EQ(device.userInterfaceIdiom(), UserInterfaceIdiom::Unspecified);
    // Only the Pad idiom counts as a pad; Unspecified does not.
    EXPECT_FALSE(device.isPad());
    // Width comes first, then height, so this is a landscape size.
    device.setScreenBounds(1024, 768);
    device.setScreenScale(2);
    EXPECT_EQ(device.screenWidth(), 1024);
    EXPECT_EQ(device.screenHeight(), 768);
}

TEST_F(DeviceTest, identifierForVendorIsOneUuidPerInstallationForEveryProcess) {
    Installation installation("vendor-id");
    const std::string id = Device::current().identifierForVendor();
    EXPECT_TRUE(isUuidString(id)) << id;
    EXPECT_EQ(Device::current().identifierForVendor(), id);

    // Another process of the same installation reads the same identifier.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The child is a second process of the same installation: it inherits the data-root setting
    // and reports its identifier through the pipe.
    const pid_t pid = quietFork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const std::string childId = Device::current().identifierForVendor();
        const bool ok = write(fds[1], childId.data(), childId.size()) == static_cast<ssize_t>(childId.size());
        // _exit ends the child without running atexit handlers or flushing stdio buffers inherited
        // from the test process.
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    // 64 bytes hold the 36-character UUID with room to spare. The zero fill and the n > 0 check
    // turn a failed read into an empty string that cannot match.
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    close(fds[0]);
    int status = 0;
    // Reaping the child keeps it from lingering as a zombie for the rest of the run.
    waitpid(pid, &status, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), id);

    // Stored privately; a new installation gets a new identifier.
    struct stat info {};
    bool stored = false;
    // The identifier's file is found by its content, not its name, and any file under the root
    // that holds it must have mode 0600.
    for (const auto& entry : fs::directory_iterator(installation.root)) {
        if (readFile(entry.path()).value_or("").find(id) != std::string::npos) {
            stored = true;
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
    }
    EXPECT_TRUE(stored);
    Installation other("vendor-id-other");
    // Moving to a new root must not reuse the identifier remembered from the old one.
    EXPECT_NE(Device::current().identifierForVendor(), id);
}

TEST_F(DeviceTest, twoProcessesStartingTogetherAgreeOnTheIdentifier) {
    Installation installation("vendor-id-race");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = quietFork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const std::string childId = Device::current().identifierForVendor();
        const bool ok = write(fds[1], childId.data(), childId.size()) == static_cast<ssize_t>(childId.size());
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    // The parent asks only after forking, so both processes may find no stored identifier at the
    // same moment; the test requires them to end up with the same one.
    const std::string id = Device::current().identifierForVendor();
    char buffer[64] = {};
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), id);
}

TEST_F(DeviceTest, aDamagedStoredIdentifierIsReplacedByAValidOne) {
    Installation installation("vendor-id-damaged");
    const std::string first = Device::current().identifierForVendor();
    for (const auto& entry : fs::directory_iterator(installation.root)) {
        // Overwrites whichever file holds the first identifier with text that is not a UUID.
        if (readFile(entry.path()).value_or("").find(first) != std::string::npos)
            writeFileAtomically(entry.path(), "not-a-uuid");
    }
    Installation elsewhere("vendor-id-damaged-elsewhere");
    Device::current().identifierForVendor(); // drops the remembered one
    // The root is switched back directly rather than by a third guard. The elsewhere guard,
    // destroyed first, sets this same root again, and then installation restores the original.
    setenv("VELMORO_DATA_ROOT", installation.root.c_str(), 1);
    const std::string second = Device::current().identifierForVendor();
    // A damaged stored value is replaced by a fresh valid UUID, and that one is then kept.
    EXPECT_TRUE(isUuidString(second)) << second;
    EXPECT_EQ(Device::current().identifierForVendor(), second);
}

TEST(Uuid, textFormIsUpperCaseGroupsAndRandom) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = makeUuidString();
        ASSERT_TRUE(isUuidString(id)) << id;
        EXPECT_EQ(id[14], '4'); // version 4
        // Position 19 is the variant digit, which must be 8, 9, A or B.
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
        seen.insert(id);
    }
    // All 100 identifiers must differ.
    EXPECT_EQ(seen.size(), 100u);
    // Rejected in turn: empty, lower case, no hyphens, one digit short, an underscore for a
    // hyphen, and a non-hex G.
    for (const char* bad : {"", "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "6BA7B8109DAD11D180B400C04FD430C8",
                            "6BA7B810-9DAD-11D1-80B4-00C04FD430C", "6BA7B810-9DAD-11D1-80B4_00C04FD430C8",
                            "6BA7B810-9DAD-11D1-80B4-00C04FD430CG"})
        EXPECT_FALSE(isUuidString(bad)) << bad;
}
