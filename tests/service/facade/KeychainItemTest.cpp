/*
 * Tests the file-backed keychain item. Each identifier and group maps to one file in a per-group
 * folder under the data root's keychain directory, and every handle that names the pair reads and
 * writes that file. The checks cover what a missing item reads as, file and folder modes,
 * byte-exact values, resets, and how a set made through an older handle combines with changes
 * stored since. They also cover path confinement, damaged files, and links or folders placed where
 * a file or folder belongs. Forked children check that a write or reset in one process shows in
 * another, and that concurrent writers lose nothing. Each test uses its own item, which SetUp
 * resets.
 */
#include "platform/security/KeychainItem.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "tests/support/QuietFork.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::KeychainAttribute;
using platform::KeychainItem;

namespace {

// One group for all tests; the per-test identifier keeps their files apart.
constexpr const char* kGroup = "test.shared.group";
// A distinctive value, so the log checks can search for it as plain text.
constexpr const char* kSecret = "s3cr3t-t0ken-value";

class KeychainItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The gtest name is unique within this suite, so each test gets its own item file, and a
        // file left over from an earlier run is removed just below.
        m_id = std::string("item-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        KeychainItem(m_id, kGroup).resetKeychainItem();
        platform::Log::clearCapture();
    }

    std::filesystem::path itemPath() const { return KeychainItem::pathForItem(m_id, kGroup); }

    static mode_t modeOf(const std::filesystem::path& path) {
        struct stat st {};
        // lstat reports a symbolic link's own mode rather than its target's, so a link in place of
        // a file or folder is not mistaken for the real thing.
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    static bool logMentions(const std::string& text) {
        for (const auto& line : platform::Log::capturedLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // A stored item holding the secret, as the keychain's own writes leave it.
    void storeSecret() {
        KeychainItem item(m_id, kGroup);
        // Accessibility is set before the value, so the item exists before the secret is written
        // into it.
        item.setObject(platform::kKeychainAccessibleAlwaysThisDeviceOnly, KeychainAttribute::Accessible);
        item.setObject(kSecret, KeychainAttribute::ValueData);
    }

    std::string m_id;
};

TEST_F(KeychainItemTest, missingItemReadsAsEmptyTextsWithoutAccessibilityAndOpeningWritesNothing) {
    KeychainItem item(m_id, kGroup);
    // A missing item still reports its identifier as Generic and its group as AccessGroup, because
    // a handle derives these from its name.
    EXPECT_EQ(item.objectForKey(KeychainAttribute::Generic), m_id);
    EXPECT_EQ(item.objectForKey(KeychainAttribute::AccessGroup), kGroup);
    for (auto attribute : {KeychainAttribute::Account, KeychainAttribute::Label,
                           KeychainAttribute::Description, KeychainAttribute::ValueData})
        EXPECT_EQ(item.objectForKey(attribute), std::string());
    // Accessibility is nullopt rather than an empty text, which tells "never stored" apart from
    // "stored".
    EXPECT_EQ(item.objectForKey(KeychainAttribute::Accessible), std::nullopt);
    // Constructing a handle and reading from it create no file.
    EXPECT_FALSE(std::filesystem::exists(itemPath()));
}

TEST_F(KeychainItemTest, settingAccessibilityAddsAnEmptyPrivateItemThatANewHandleReads) {
    KeychainItem(m_id, kGroup)
        .setObject(platform::kKeychainAccessibleAlwaysThisDeviceOnly, KeychainAttribute::Accessible);

    ASSERT_TRUE(std::filesystem::exists(itemPath()));
    // The item file is 0600, and its group folder and the keychain folder above it are 0700.
    EXPECT_EQ(modeOf(itemPath()), 0600u);
    EXPECT_EQ(modeOf(itemPath().parent_path()), 0700u);
    EXPECT_EQ(modeOf(itemPath().parent_path().parent_path()), 0700u);
    KeychainItem reopened(m_id, kGroup);
    EXPECT_EQ(reopened.objectForKey(KeychainAttribute::Accessible),
              platform::kKeychainAccessibleAlwaysThisDeviceOnly);
    EXPECT_EQ(reopened.objectForKey(KeychainAttribute::ValueData), std::string());
}

TEST_F(KeychainItemTest, valueIsWrittenAtOnceAndReplacedByALaterSet) {
    KeychainItem item(m_id, kGroup);
    item.setObject("first", KeychainAttribute::ValueData);
    // A fresh handle sees the value at once, so each set writes straight to the file rather than
    // waiting for a later save.
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), "first");
    item.setObject("second", KeychainAttribute::ValueData);
    item.setObject("account", KeychainAttribute::Account);

    KeychainItem reopened(m_id, kGroup);
    EXPECT_EQ(reopened.objectForKey(KeychainAttribute::ValueData), "second");
    EXPECT_EQ(reopened.objectForKey(KeychainAttribute::Account), "account");
    EXPECT_EQ(modeOf(itemPath()), 0600u);
}

TEST_F(KeychainItemTest, valuesAreKeptByteForByte) {
    // The value holds a two-byte UTF-8 sequence, a quote, a newline, a backslash, an embedded NUL
    // and a byte that is not valid UTF-8. The NUL is appended separately because a string literal
    // would end at it.
    const std::string value = std::string("caf\xc3\xa9 \"quoted\"\n\\ ") + std::string(1, '\0') + "\xff";
    KeychainItem(m_id, kGroup).setObject(value, KeychainAttribute::ValueData);
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), value);
}

TEST_F(KeychainItemTest, settingTheValueTheHandleHoldsWritesNothing) {
    KeychainItem item(m_id, kGroup);
    item.setObject("token", KeychainAttribute::ValueData);
    // The file is deleted behind the handle's back.
    std::filesystem::remove(itemPath());

    item.setObject("token", KeychainAttribute::ValueData);
    // A set equal to the handle's own copy skips the write, so the deleted file is not recreated.
    EXPECT_FALSE(std::filesystem::exists(itemPath()));
}

TEST_F(KeychainItemTest, resetDeletesTheItemAndEmptiesTheHandle) {
    storeSecret();
    KeychainItem item(m_id, kGroup);
    item.setObject("label", KeychainAttribute::Label);
    // The Label set through this second handle is dropped together with the stored secret.
    item.resetKeychainItem();

    EXPECT_FALSE(std::filesystem::exists(itemPath()));
    for (auto attribute : {KeychainAttribute::Account, KeychainAttribute::Label,
                           KeychainAttribute::Description, KeychainAttribute::ValueData})
        EXPECT_EQ(item.objectForKey(attribute), std::string());
    // A new handle confirms the file is gone and not just the handle's copy.
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), std::string());
    // Resetting what is not there is harmless.
    item.resetKeychainItem();
}

TEST_F(KeychainItemTest, anOlderHandleNeverBringsBackARemovedOrOverwrittenValue) {
    // Opened before the item existed: its later set must not empty the value stored since.
    KeychainItem early(m_id, kGroup);
    storeSecret();
    // This handle was opened before the secret existed, yet its Label set must keep the secret
    // stored since. A set therefore changes one attribute of what is stored now, not the whole
    // state the handle saw when it opened.
    early.setObject("label", KeychainAttribute::Label);
    KeychainItem afterUpdate(m_id, kGroup);
    EXPECT_EQ(afterUpdate.objectForKey(KeychainAttribute::ValueData), kSecret);
    EXPECT_EQ(afterUpdate.objectForKey(KeychainAttribute::Label), "label");

    // Opened while the secret was stored: after someone else's reset, its set adds an item
    // without the secret.
    KeychainItem holder(m_id, kGroup);
    KeychainItem(m_id, kGroup).resetKeychainItem();
    // The reset happened elsewhere, so the set recreates the item with only this attribute, and
    // the handle's own copy of the value is emptied too.
    holder.setObject("account", KeychainAttribute::Account);
    KeychainItem afterReset(m_id, kGroup);
    EXPECT_EQ(afterReset.objectForKey(KeychainAttribute::ValueData), std::string());
    EXPECT_EQ(afterReset.objectForKey(KeychainAttribute::Account), "account");
    EXPECT_EQ(holder.objectForKey(KeychainAttribute::ValueData), std::string());
}

TEST_F(KeychainItemTest, identifiersAndGroupsNeverLeaveTheKeychainDirectory) {
    const auto keychainDir = platform::dataRoot() / "keychain";
    const std::pair<std::string, std::string> names[] = {
        {"../../escape", ".."}, {"a/b", "."}, {"", ""}, {"..", "g/../../x"}};
    for (const auto& [identifier, group] : names) {
        SCOPED_TRACE(identifier + " in " + group);
        const auto path = KeychainItem::pathForItem(identifier, group);
        // The grandparent must be the keychain directory itself, so any name stays exactly one
        // folder below it.
        EXPECT_EQ(path.parent_path().parent_path(), keychainDir);
        EXPECT_NE(path.parent_path().filename(), "..");
        EXPECT_NE(path.parent_path().filename(), ".");
        KeychainItem item(identifier, group);
        item.setObject("v", KeychainAttribute::ValueData);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(KeychainItem(identifier, group).objectForKey(KeychainAttribute::ValueData), "v");
        // Each item is reset so the next pair starts without files.
        item.resetKeychainItem();
    }
    // The mapping is stable for one pair and differs when only the group differs.
    EXPECT_EQ(KeychainItem::pathForItem("x", "one"), KeychainItem::pathForItem("x", "one"));
    EXPECT_NE(KeychainItem::pathForItem("x", "one"), KeychainItem::pathForItem("x", "two"));
}

TEST_F(KeychainItemTest, aWideGroupDirectoryIsMadePrivateAgain) {
    storeSecret();
    // The group folder is widened to 0755; the next write must set it back to 0700.
    ASSERT_EQ(::chmod(itemPath().parent_path().c_str(), 0755), 0);
    KeychainItem(m_id, kGroup).setObject("label", KeychainAttribute::Label);
    EXPECT_EQ(modeOf(itemPath().parent_path()), 0700u);
}

// Files that are not private to the user or are not items read as no item, are logged without
// their value, and are replaced by the next write.
TEST_F(KeychainItemTest, unsafeOrCorruptFilesReadAsNoItemWithoutLoggingTheSecret) {
    struct Case {
        const char* name;
        // Turns the freshly stored item at the given path into one kind of bad file.
        std::function<void(const std::filesystem::path&)> spoil;
    };
    const auto writeRaw = [](const std::filesystem::path& path, const std::string& text) {
        // Removing first means the text goes into a new regular file even if a link or folder
        // stood there; chmod 0600 then makes content the only fault.
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), 0600);
    };
    const auto valid = [&](const std::string& generic, const std::string& version, const std::string& value) {
        // Builds a well-formed item text with the given generic name, format version and
        // hex-encoded value; the cases below treat version 1 and the test's own identifier as the
        // accepted ones.
        return "{\"version\":" + version + ",\"generic\":\"" + generic + "\",\"accessGroup\":\"" + kGroup +
               "\",\"account\":\"\",\"label\":\"\",\"description\":\"\",\"valueData\":\"" + value + "\"}";
    };
    const Case cases[] = {
        {"readable by others", [](const auto& p) { ::chmod(p.c_str(), 0644); }},
        {"readable by the group", [](const auto& p) { ::chmod(p.c_str(), 0640); }},
        {"read-only", [](const auto& p) { ::chmod(p.c_str(), 0400); }},
        {"a link to an item",
         [](const auto& p) {
             // The link points at the real item, whose content is valid, so it is rejected for
             // being a link.
             const auto target = p.parent_path() / "elsewhere";
             std::filesystem::rename(p, target);
             std::filesystem::create_symlink(target, p);
         }},
        {"a directory",
         [](const auto& p) {
             std::filesystem::remove(p);
             // The directory is empty, so a plain remove is enough.
             std::filesystem::create_directory(p);
         }},
        {"empty", [&](const auto& p) { writeRaw(p, ""); }},
        {"not JSON", [&](const auto& p) { writeRaw(p, std::string("{\"valueData\":\"") + kSecret); }},
        {"a JSON list", [&](const auto& p) { writeRaw(p, "[1,2]"); }},
        {"another format", [&](const auto& p) { writeRaw(p, valid(m_id, "2", "6869")); }},
        {"another item", [&](const auto& p) { writeRaw(p, valid("other", "1", "6869")); }},
        {"a value that is no hex", [&](const auto& p) { writeRaw(p, valid(m_id, "1", "6g")); }},
        {"an odd-length value", [&](const auto& p) { writeRaw(p, valid(m_id, "1", "686")); }},
        {"too large",
         [&](const auto& p) { writeRaw(p, std::string(200 * 1024, ' ') + valid(m_id, "1", "")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a good item with the secret.
        storeSecret();
        c.spoil(itemPath());
        platform::Log::clearCapture();

        KeychainItem item(m_id, kGroup);
        EXPECT_EQ(item.objectForKey(KeychainAttribute::ValueData), std::string());
        EXPECT_EQ(item.objectForKey(KeychainAttribute::Accessible), std::nullopt);
        // The log names the file, without the secret, even when the secret sits in the unreadable
        // text.
        EXPECT_TRUE(logMentions(itemPath().filename().string()));
        EXPECT_FALSE(logMentions(kSecret));

        // The spoiled directory is removed by hand, so the write below finds its place empty.
        if (std::filesystem::is_directory(itemPath()))
            std::filesystem::remove(itemPath());
        item.setObject("fresh", KeychainAttribute::ValueData);
        EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), "fresh");
        EXPECT_EQ(modeOf(itemPath()), 0600u);
        KeychainItem(m_id, kGroup).resetKeychainItem();
        // Removes the target that the link case moved the item to; for other cases there is
        // nothing there.
        std::filesystem::remove(itemPath().parent_path() / "elsewhere");
    }
}

// The group folder, the lock and the item's place are where a planted link or folder would
// redirect or lose the token.
TEST_F(KeychainItemTest, aLinkedGroupFolderIsNeitherReadNorWrittenButMovedAsideByAWrite) {
    storeSecret();
    const auto group = itemPath().parent_path();
    const auto decoy = platform::dataRoot() / ("decoy-" + m_id);
    std::filesystem::remove_all(decoy);
    // The real group folder becomes the decoy, and a link in its place points at it.
    std::filesystem::rename(group, decoy);
    // The decoy's lock is removed so the test can see whether a lock gets made through the link.
    std::filesystem::remove(decoy / ".lock");
    std::filesystem::create_directory_symlink(decoy, group);
    // The decoy's item text is kept so it can be checked byte for byte after the write.
    const std::string decoyItem = [&] {
        std::ifstream in(decoy / itemPath().filename(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    platform::Log::clearCapture();

    KeychainItem item(m_id, kGroup);
    // Reading through the linked folder finds no item, although the decoy holds the secret.
    EXPECT_EQ(item.objectForKey(KeychainAttribute::ValueData), std::string());
    item.setObject("fresh", KeychainAttribute::ValueData);
    EXPECT_TRUE(logMentions(group.string() + " was a link where a folder belongs; moved aside"));
    EXPECT_FALSE(logMentions(kSecret));
    std::ifstream in(decoy / itemPath().filename(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), decoyItem);
    // The write made no lock in the decoy, so it never went through the link.
    EXPECT_FALSE(std::filesystem::exists(decoy / ".lock"));
    EXPECT_FALSE(std::filesystem::is_symlink(group));
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), "fresh");

    std::filesystem::remove_all(group);
    // The moved-aside link was renamed with the ".damaged-1" suffix that the messages and later
    // checks use.
    std::filesystem::remove(group.string() + ".damaged-1");
    std::filesystem::remove_all(decoy);
}

TEST_F(KeychainItemTest, aLinkInTheGroupsLockPlaceIsMovedAsideNotFollowed) {
    storeSecret();
    const auto lock = itemPath().parent_path() / ".lock";
    const auto planted = platform::dataRoot() / ("planted-" + m_id);
    std::filesystem::remove(lock);
    // The link points at a path that does not exist, so any file there could only come from the
    // lock being created through it.
    std::filesystem::create_symlink(planted, lock);
    platform::Log::clearCapture();

    KeychainItem(m_id, kGroup).setObject("replacement", KeychainAttribute::ValueData);
    EXPECT_FALSE(std::filesystem::exists(planted)) << "the lock was made where the link points";
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), "replacement");
    EXPECT_TRUE(logMentions(lock.string() + " was a link where a lock file belongs; moved aside"));
    // The link itself is kept, renamed with the ".damaged-1" suffix.
    EXPECT_TRUE(std::filesystem::is_symlink(lock.string() + ".damaged-1"));

    KeychainItem(m_id, kGroup).resetKeychainItem();
    EXPECT_FALSE(std::filesystem::exists(itemPath()));
    std::filesystem::remove(lock.string() + ".damaged-1");
}

TEST_F(KeychainItemTest, aFolderInTheTokensPlaceIsMovedAsideAndTheTokenStored) {
    // create_directories also makes the group and keychain folders above the item's place.
    std::filesystem::create_directories(itemPath());
    platform::Log::clearCapture();

    KeychainItem(m_id, kGroup).setObject(kSecret, KeychainAttribute::ValueData);
    // The folder is renamed aside rather than deleted, and the token is then stored as a regular
    // file.
    EXPECT_TRUE(std::filesystem::is_directory(itemPath().string() + ".damaged-1"));
    EXPECT_TRUE(logMentions(itemPath().string() + " was a folder where a file belongs; moved aside"));
    EXPECT_FALSE(logMentions(kSecret));
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), kSecret);
    std::filesystem::remove(itemPath().string() + ".damaged-1");
}

// Runs the body in a child process and returns its exit status (0 when it succeeded).
int inChildProcess(const std::function<bool()>& body) {
    const pid_t pid = quietFork();
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    // -1 covers a failed fork, a failed wait and a child that did not exit normally, such as one
    // killed by a signal.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(KeychainItemTest, anotherProcessSeesAWriteAndAReset) {
    const std::string id = m_id;
    ASSERT_EQ(inChildProcess([&] {
                  KeychainItem item(id, kGroup);
                  item.setObject(platform::kKeychainAccessibleAlwaysThisDeviceOnly,
                                 KeychainAttribute::Accessible);
                  item.setObject("from-the-child", KeychainAttribute::ValueData);
                  return true;
              }),
              0);
    // The parent reads what the child wrote, through a new handle.
    EXPECT_EQ(KeychainItem(m_id, kGroup).objectForKey(KeychainAttribute::ValueData), "from-the-child");

    KeychainItem(m_id, kGroup).resetKeychainItem();
    EXPECT_EQ(inChildProcess([&] {
                  // The child must find the value the parent reset to be empty.
                  return KeychainItem(id, kGroup).objectForKey(KeychainAttribute::ValueData) == std::string();
              }),
              0);
}

// Two processes change different attributes of one item at the same time, many times over:
// every read finds a whole item, and no change undoes the other process's.
TEST_F(KeychainItemTest, twoProcessesWritingAtOnceLoseNoChange) {
    // Both writers check that the secret survives, so the item must exist before either one
    // starts.
    storeSecret();
    constexpr int kRounds = 150;
    const std::string id = m_id;
    const auto writer = [&](KeychainAttribute mine, const std::string& prefix) {
        for (int i = 0; i < kRounds; ++i) {
            KeychainItem item(id, kGroup);
            // Each round writes one attribute through a new handle, then reads through another. It
            // fails if the secret or this writer's latest value is missing, which catches both a
            // lost update and a half-written file.
            item.setObject(prefix + std::to_string(i), mine);
            KeychainItem check(id, kGroup);
            if (check.objectForKey(KeychainAttribute::ValueData) != kSecret ||
                check.objectForKey(mine) != prefix + std::to_string(i))
                return false;
        }
        return true;
    };

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = quietFork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child blocks here until the parent writes its byte, so the two loops start close
        // together rather than one after the other.
        char go = 0;
        ::close(pipeFds[1]);
        // read returns 0 if the parent closed the pipe without writing, and the child then exits 1
        // without running the loop.
        const bool started = ::read(pipeFds[0], &go, 1) == 1;
        ::_exit(started && writer(KeychainAttribute::Label, "child-") ? 0 : 1);
    }
    ::close(pipeFds[0]);
    ASSERT_EQ(::write(pipeFds[1], "g", 1), 1);
    ::close(pipeFds[1]);
    const bool parentOk = writer(KeychainAttribute::Account, "parent-");
    int status = 0;
    // Waiting first means the child's writes are all done before the final item is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    EXPECT_TRUE(parentOk);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    KeychainItem final(m_id, kGroup);
    EXPECT_EQ(final.objectForKey(KeychainAttribute::ValueData), kSecret);
    // The last round is kRounds - 1, so with 150 rounds the final values end in 149 for both
    // writers.
    EXPECT_EQ(final.objectForKey(KeychainAttribute::Account), "parent-" + std::to_string(kRounds - 1));
    EXPECT_EQ(final.objectForKey(KeychainAttribute::Label), "child-" + std::to_string(kRounds - 1));
}

} // namespace
