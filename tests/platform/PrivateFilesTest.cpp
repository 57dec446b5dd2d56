/*
 * Plants links, open modes, foreign owners and oversized files under dataRoot(), then drives
 * UserDefaults, readFile, writeFileAtomically, makePrivateDirectories and the vendor identifier
 * over them. The tests check the outcomes on disk and the captured log. Bad entries are moved
 * aside under numbered ".damaged-N" or ".corrupt-N" names, and modes are narrowed to owner-only.
 * Every test calls freshDomain first, because all tests share one data root and one log capture.
 * Tests that rename Preferences put it back at their end.
 */
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/LogContains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

// Links, wide modes and oversized files planted under the data root, as a careless user or
// another program of the user could leave them: nothing is read or written through a link.

namespace {

fs::path preferences() {
    return dataRoot() / "Preferences";
}

// A domain of its own for each test, with nothing left of an earlier run.
std::string freshDomain() {
    // The domain is "private." followed by the running test's name. Removing every Preferences
    // entry whose name starts with it also clears the .lock, .damaged-N and .corrupt-N siblings
    // that earlier runs left behind.
    const std::string domain =
        std::string("private.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The error_code overloads let a first run, with no decoy folder and no Preferences folder
    // yet, go on without an exception. The iteration is then simply empty.
    std::error_code error;
    fs::remove_all(dataRoot() / "elsewhere", error);
    for (const auto& entry : fs::directory_iterator(preferences(), error))
        if (entry.path().filename().string().starts_with(domain))
            fs::remove_all(entry.path(), error);
    fs::create_directories(dataRoot() / "elsewhere");
    // Clearing the capture here means logContains sees only messages from the current test.
    Log::clearCapture();
    return domain;
}

void writeRaw(const fs::path& path, const std::string& text, mode_t mode = 0600) {
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, before chmod runs.
    // chmod then sets the exact mode, since a newly created file's mode depends on the umask.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
}

std::string contentsOf(const fs::path& path) {
    // Unlike the library calls under test, the ifstream follows links, so this shows what a link's
    // target really holds.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    // lstat reports on a link itself rather than on its target. The mask keeps the permission,
    // setuid, setgid and sticky bits, and a missing path gives 0.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

// The link in place of the defaults file points at a file holding a key, so loading that key would
// show the link had been followed.
TEST(PrivateFiles, aLinkInTheDefaultsFilesPlaceIsNeitherReadNorWrittenThrough) {
    const auto domain = freshDomain();
    const fs::path other = dataRoot() / "elsewhere" / "settings.json";
    writeRaw(other, "{\"TermsAccepted\": \"TermsAccepted\"}");
    fs::create_directories(preferences());
    const fs::path file = preferences() / (domain + ".json");
    fs::create_symlink(other, file);

    UserDefaults defaults(domain);
    EXPECT_FALSE(defaults.objectForKey("TermsAccepted")) << "another file's contents became the settings";
    EXPECT_TRUE(logContains("link"));

    defaults.setObject(std::string("mine"), "FirstRun");
    // synchronize must replace the link with a regular file; the target keeps its text.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(contentsOf(other), "{\"TermsAccepted\": \"TermsAccepted\"}");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(UserDefaults(domain).stringForKey("FirstRun"), "mine");
    EXPECT_FALSE(UserDefaults(domain).objectForKey("TermsAccepted"));
}

// The real Preferences folder is renamed out of the way, and a folder link to the decoy takes its
// place. The decoy already holds a file for this domain with a value of 7.
TEST(PrivateFiles, aLinkedPreferencesFolderGetsNoWritesAndGivesNoValues) {
    const auto domain = freshDomain();
    const fs::path decoy = dataRoot() / "elsewhere";
    writeRaw(decoy / (domain + ".json"), "{\"WidgetVehicle\": 7}");
    std::error_code error;
    fs::rename(preferences(), dataRoot() / "Preferences.real", error);
    fs::create_directory_symlink(decoy, preferences());

    // The write moves the link aside and makes the folder anew; nothing goes where it points.
    UserDefaults defaults(domain);
    EXPECT_FALSE(defaults.objectForKey("WidgetVehicle"));
    defaults.setObject(int64_t{42}, "WidgetVehicle");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(logContains(preferences().string() + " was a link where a folder belongs; moved aside"));
    EXPECT_EQ(contentsOf(decoy / (domain + ".json")), "{\"WidgetVehicle\": 7}");
    // No lock file was created in the decoy either, so locking did not go through the link.
    EXPECT_FALSE(fs::exists(decoy / (domain + ".json.lock")));
    EXPECT_FALSE(fs::is_symlink(preferences()));
    EXPECT_EQ(UserDefaults(domain).integerForKey("WidgetVehicle"), 42);

    // The cleanup removes the folder the write made, removes the link moved aside as ".damaged-1",
    // and restores the original. It still runs after a failed EXPECT, because EXPECT does not
    // return early.
    fs::remove_all(preferences());
    fs::remove(preferences().string() + ".damaged-1");
    fs::rename(dataRoot() / "Preferences.real", preferences(), error);
}

// The link in the lock's place points at a path that does not exist, so creating the lock through
// the link would bring that path into being.
TEST(PrivateFiles, aLinkInTheDefaultsLocksPlaceIsMovedAsideAndCreatesNothingElsewhere) {
    const auto domain = freshDomain();
    const fs::path planted = dataRoot() / "elsewhere" / "created-through-a-link";
    fs::create_directories(preferences());
    const fs::path lock = preferences() / (domain + ".json.lock");
    fs::create_symlink(planted, lock);

    UserDefaults defaults(domain);
    defaults.setObject(std::string("TermsAccepted"), "TermsAccepted");
    // This is checked before synchronize, so the setObject call alone must not have touched the
    // link's target.
    EXPECT_FALSE(fs::exists(planted)) << "the lock was made where the link points";
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(logContains(lock.string() + " was a link where a lock file belongs; moved aside"));
    EXPECT_EQ(UserDefaults(domain).stringForKey("TermsAccepted"), "TermsAccepted");
    EXPECT_FALSE(fs::is_symlink(lock));
    // The link is kept under the suffixed name, not deleted.
    EXPECT_TRUE(fs::is_symlink(lock.string() + ".damaged-1"));
}

// Each case leaves at least one group or other bit set. The data root is fixed at 0700 so that
// only the Preferences folder and the file vary. A read alone must narrow them to 0700 and 0600.
TEST(PrivateFiles, wideFoldersAndFilesOfTheUserAreMadePrivate) {
    // Open to the group alone counts as much as open to everyone.
    struct Case {
        mode_t folder;
        mode_t file;
    };
    const Case cases[] = {{0755, 0644}, {0750, 0640}, {0770, 0660}, {0710, 0620}, {0705, 0604}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::oct << c.folder << " " << c.file);
        const auto domain = freshDomain();
        fs::create_directories(preferences());
        ::chmod(dataRoot().c_str(), 0700);
        ::chmod(preferences().c_str(), c.folder);
        const fs::path file = preferences() / (domain + ".json");
        writeRaw(file, "{\"FirstRun\": \"FirstRun\"}", c.file);
        // An ASSERT here shows that the planted mode took effect, so a later failure belongs to
        // the library and not to writeRaw.
        ASSERT_EQ(modeOf(file), c.file);

        EXPECT_EQ(UserDefaults(domain).stringForKey("FirstRun"), "FirstRun");
        EXPECT_EQ(modeOf(preferences()), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
    }
}

TEST(PrivateFiles, aDefaultsFileOfAnotherUserIsNotRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    const auto domain = freshDomain();
    const fs::path file = preferences() / (domain + ".json");
    writeRaw(file, "{\"FirstRun\": \"FirstRun\"}");
    // Only the superuser may change a file's owner, which is why the test skips otherwise.
    ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);

    EXPECT_FALSE(UserDefaults(domain).objectForKey("FirstRun"));
    EXPECT_TRUE(logContains("another user"));
}

TEST(PrivateFiles, aDefaultsFileOfSeveralMegabytesIsRefusedUnreadAndMovedAside) {
    const auto domain = freshDomain();
    const fs::path file = preferences() / (domain + ".json");
    // Just over 6 MiB of JSON that would be valid if it were read.
    const std::string huge = "{\"FirstRun\": \"" + std::string(6 * 1024 * 1024, 'x') + "\"}";
    writeRaw(file, huge);

    UserDefaults defaults(domain);
    EXPECT_FALSE(defaults.objectForKey("FirstRun"));
    EXPECT_TRUE(logContains("larger than"));
    defaults.setObject(std::string("FirstRun"), "FirstRun");

    // The file was moved aside whole, under ".corrupt-1", with its size unchanged, by the time
    // setObject returned.
    EXPECT_EQ(fs::file_size(file.string() + ".corrupt-1"), huge.size());
    EXPECT_EQ(UserDefaults(domain).stringForKey("FirstRun"), "FirstRun");
}

TEST(PrivateFiles, pathsUnderTheDataRootAreNeverWrittenOrReadThroughALinkedFolder) {
    freshDomain();
    const fs::path decoy = dataRoot() / "elsewhere";
    writeRaw(decoy / "record", "not ours");
    const fs::path linked = dataRoot() / "linked";
    // remove clears a link left by an earlier run. When nothing is there it returns false rather
    // than throwing.
    fs::remove(linked);
    fs::create_directory_symlink(decoy, linked);

    EXPECT_FALSE(readFile(linked / "record"));
    EXPECT_FALSE(writeFileAtomically(linked / "record", "written through"));
    EXPECT_FALSE(writeFileAtomically(linked / "new", "written through"));
    EXPECT_FALSE(makePrivateDirectories(linked / "deeper"));
    // Each refusal is logged with the linked path in the message.
    EXPECT_TRUE(logContains(linked.string()));
    EXPECT_EQ(contentsOf(decoy / "record"), "not ours");
    EXPECT_FALSE(fs::exists(decoy / "new"));
    EXPECT_FALSE(fs::exists(decoy / "deeper"));

    // A link in a file's place is replaced by the write, and its target keeps its contents.
    const fs::path file = dataRoot() / "record-link";
    fs::remove(file);
    fs::create_symlink(decoy / "record", file);
    // Reading through a link in a file's own place is refused, but writing replaces the link with
    // a regular file.
    EXPECT_FALSE(readFile(file));
    EXPECT_TRUE(writeFileAtomically(file, "ours"));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(readFile(file), "ours");
    EXPECT_EQ(contentsOf(decoy / "record"), "not ours");
}

TEST(PrivateFiles, theVendorIdentifiersLockIsNeverMadeThroughALink) {
    freshDomain();
    const fs::path planted = dataRoot() / "elsewhere" / "created-through-a-link";
    // The environment variable is saved so the usual root can be restored for later tests.
    // dataRoot() on the next line is still evaluated under the saved root.
    const std::string saved = std::getenv("VELMORO_DATA_ROOT");
    const fs::path root = dataRoot() / "installation-with-a-link";
    fs::create_directories(root);
    fs::create_symlink(planted, root / "identifierForVendor.lock");
    setenv("VELMORO_DATA_ROOT", root.c_str(), 1);

    const std::string id = Device::current().identifierForVendor();
    // The variable is restored before any EXPECT, so a failure here cannot leave later tests on
    // the planted root.
    setenv("VELMORO_DATA_ROOT", saved.c_str(), 1);
    EXPECT_FALSE(id.empty());
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_TRUE(logContains("lock"));
}
