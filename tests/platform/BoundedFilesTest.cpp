#include "platform/foundation/Clock.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainItem.h"
#include "tests/support/LockHeldElsewhere.h"
#include "tests/support/LogContains.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the private files hold and how long they wait stays bounded: no defaults file that a read
// would refuse, few copies set aside, and no access held up for as long as another process holds
// a lock.

namespace {

std::string freshDomain() {
    const std::string domain =
        std::string("bounded.") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dataRoot() / "Preferences", error))
        if (entry.path().filename().string().starts_with(domain))
            fs::remove_all(entry.path(), error);
    Log::clearCapture();
    return domain;
}

std::vector<std::string> entriesStartingWith(const fs::path& file) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lock as another process holds it: flock belongs to an open file description, so a second
// open of the same file in this process is refused the lock like another process would be.
class HeldLock {
public:
    explicit HeldLock(const fs::path& path) {
        fs::create_directories(path.parent_path());
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_held = false;
    }

private:
    int m_fd = -1;
    bool m_held = false;
};

// A text attribute of the item as its file holds it, read as another program would: nothing when
// the item is not stored.
std::optional<std::string> storedAttribute(const std::string& item, const std::string& group,
                                           const char* key) {
    const auto text = readFile(KeychainItem::pathForItem(item, group));
    if (!text)
        return std::nullopt;
    const auto stored = nlohmann::json::parse(*text, nullptr, false);
    if (!stored.is_object() || !stored.contains(key) || !stored[key].is_string())
        return std::nullopt;
    return stored[key].get<std::string>();
}

// The item's secret as its file holds it (hex there).
std::optional<std::string> storedSecret(const std::string& item, const std::string& group) {
    const auto hex = storedAttribute(item, group, "valueData");
    if (!hex || hex->size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex->size(); i += 2) {
        const auto high = hexDigitValue((*hex)[i]);
        const auto low = hexDigitValue((*hex)[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes += static_cast<char>(*high << 4 | *low);
    }
    return bytes;
}

} // namespace

TEST(BoundedFiles, aWriteThatWouldMakeTheDefaultsFileTooLargeIsRefusedAndTheFileKept) {
    const std::string huge(4 * 1024 * 1024, 'x');
    struct Case {
        const char* key;
        std::optional<std::string> before; // the value stored before the refused write
    };
    const Case cases[] = {{"KEY_LIVE", std::string("{\"street\":\"Main Street\"}")}, {"Fresh", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto domain = freshDomain();
        UserDefaults defaults(domain);
        defaults.setObject(std::string("kept"), "Other");
        if (c.before)
            defaults.setObject(*c.before, c.key);
        ASSERT_TRUE(defaults.synchronize());
        const auto sizeBefore = fs::file_size(defaults.filePath());

        defaults.setObject(huge, c.key);
        EXPECT_TRUE(logContains("User defaults " + defaults.filePath().string() +
                                " not written: the value under " + c.key +
                                " would make it larger than 4194304 bytes"));
        EXPECT_EQ(fs::file_size(defaults.filePath()), sizeBefore);
        EXPECT_EQ(defaults.stringForKey(c.key), c.before) << "the refused value is not held either";
        EXPECT_FALSE(defaults.synchronize()) << "the refused write is reported";
        EXPECT_TRUE(defaults.synchronize()) << "and only once";

        // The defaults go on working, and another instance reads the file as it was.
        defaults.setObject(std::string("ordinary"), c.key);
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reader(domain);
        EXPECT_EQ(reader.stringForKey(c.key), "ordinary");
        EXPECT_EQ(reader.stringForKey("Other"), "kept");
        EXPECT_EQ(entriesStartingWith(defaults.filePath()),
                  (std::vector<std::string>{domain + ".json", domain + ".json.lock"}));
    }
}

TEST(BoundedFiles, onlyTheNewestCopiesMovedAsideAreKept) {
    const auto domain = freshDomain();
    const fs::path file = dataRoot() / "Preferences" / (domain + ".json");
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(writeFileAtomically(file, "damaged " + std::to_string(n)));
        UserDefaults(domain).setObject(int64_t{n}, "Start");
    }
    EXPECT_EQ(
        entriesStartingWith(file),
        (std::vector<std::string>{domain + ".json", domain + ".json.corrupt-3", domain + ".json.corrupt-4",
                                  domain + ".json.corrupt-5", domain + ".json.lock"}));
    for (int n = 3; n <= 5; ++n)
        EXPECT_EQ(readFile(file.string() + ".corrupt-" + std::to_string(n)), "damaged " + std::to_string(n));
    EXPECT_EQ(UserDefaults(domain).integerForKey("Start"), 5);
}

TEST(BoundedFiles, anAccessThatFindsItsLockHeldFailsAfterTheWaitAndTheNextOneSucceeds) {
    const ShortLockWait shortWait(0.02);
    const std::string group = "bounded.group";
    const std::string item = "bounded-item";
    KeychainItem(item, group).resetKeychainItem();
    const auto domain = freshDomain();
    UserDefaults(domain).setObject(std::string("stored"), "Kept");
    const fs::path defaultsLock = dataRoot() / "Preferences" / (domain + ".json.lock");
    const fs::path keychainLock = KeychainItem::directoryForAccessGroup(group) / ".lock";

    UserDefaults writer(domain);
    struct Case {
        const char* name;
        fs::path lock;
        // The access (attempts 0 and 1 while the lock is held); true when it did what it was asked.
        std::function<bool(int attempt)> access;
        // What the log says when it fails; empty for an access that needs no lock.
        std::string failure;
    };
    const Case cases[] = {
        {"defaults write", defaultsLock,
         [&](int attempt) {
             if (attempt == 0)
                 writer.setObject(std::string("changed"), "Changed");
             return writer.synchronize() && UserDefaults(domain).stringForKey("Changed") == "changed";
         },
         "User defaults " + writer.filePath().string() + " not written: its lock " + defaultsLock.string() +
             " cannot be taken: held by another process for more than 20 ms"},
        {"keychain write", keychainLock,
         [&](int attempt) {
             const std::string value = "token-" + std::to_string(attempt);
             KeychainItem(item, group).setObject(value, KeychainAttribute::ValueData);
             return storedSecret(item, group) == value;
         },
         "Keychain item " + KeychainItem::pathForItem(item, group).string() + " cannot be stored: its lock " +
             keychainLock.string() + " cannot be taken: held by another process for more than 20 ms"},
        {"defaults read", defaultsLock,
         [&](int) { return UserDefaults(domain).stringForKey("Kept") == "stored"; }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldLock holder(c.lock);
        ASSERT_TRUE(holder.held());
        Log::clearCapture();
        // A wait without end would hold the test: it runs aside, with a limit that fails the test.
        auto whileHeld = std::async(std::launch::async, [&] { return c.access(0); });
        const bool ended = whileHeld.wait_for(10s) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the access waits as long as the lock is held";
        if (!ended) {
            holder.release();
            whileHeld.wait();
            continue;
        }
        EXPECT_EQ(whileHeld.get(), c.failure.empty());
        if (!c.failure.empty()) {
            EXPECT_TRUE(logContains(c.failure));
            // Found held through a whole wait, the lock is tried once by the accesses that soon
            // follow, so a holder that hangs delays one of them, not each.
            Log::clearCapture();
            EXPECT_FALSE(c.access(1));
            EXPECT_TRUE(logContains(c.lock.string() +
                                    " cannot be taken: held by another process, as at the last "
                                    "wait for it"));
        }

        holder.release();
        EXPECT_TRUE(c.access(2)) << "the next access after the release";
    }
}

// A change that could not be made while another process held its lock is made once the lock is
// free, within the run: the defaults write lands, the keychain write is stored (a signed-in token
// the widget and the next start then find), and the keychain reset, which never touches the item
// without the lock (the holder may be writing it), deletes it then; a write after a reset starts a
// new item, and a reset drops the writes before it. Meanwhile this process reads the change as made.
TEST(BoundedFiles, aChangeThatFindsItsLockHeldByAnotherProcessIsMadeOnceTheLockIsFree) {
    const ShortLockWait shortWait(0.02);
    auto& clock = dynamic_cast<ManualClock&>(Clock::current());
    const std::string group = "bounded.group.retry";
    const std::string item = "bounded-retried-item";
    const auto itemPath = KeychainItem::pathForItem(item, group);
    const fs::path keychainLock = KeychainItem::directoryForAccessGroup(group) / ".lock";
    const auto domain = freshDomain();
    UserDefaults defaults(domain);
    const auto secretIs = [&](const std::string& value) {
        return KeychainItem(item, group).objectForKey(KeychainAttribute::ValueData) == value;
    };
    const auto accountIs = [&](const std::string& account) {
        return KeychainItem(item, group).objectForKey(KeychainAttribute::Account) == account;
    };

    struct Case {
        const char* name;
        fs::path lock;
        // The file that must stay as it is while the lock is held.
        fs::path file;
        std::function<void()> change;
        // Whether the change is in the file.
        std::function<bool()> landed;
        // Whether this process reads the change as made.
        std::function<bool()> readsChanged;
    };
    const Case cases[] = {
        {"defaults write", dataRoot() / "Preferences" / (domain + ".json.lock"), defaults.filePath(),
         [&] { defaults.setObject(std::string("FirstRun"), "FirstRun"); },
         [&] { return UserDefaults(domain).stringForKey("FirstRun") == "FirstRun"; },
         [&] { return defaults.stringForKey("FirstRun") == "FirstRun"; }},
        {"keychain write", keychainLock, itemPath,
         [&] { KeychainItem(item, group).setObject("token-signed-in", KeychainAttribute::ValueData); },
         [&] {
             return storedSecret(item, group) == "token-signed-in" &&
                    storedAttribute(item, group, "account") == "driver";
         },
         [&] { return secretIs("token-signed-in") && accountIs("driver"); }},
        {"keychain reset", keychainLock, itemPath, [&] { KeychainItem(item, group).resetKeychainItem(); },
         [&] { return !fs::exists(itemPath); }, [&] { return secretIs("") && accountIs(""); }},
        {"keychain reset, then a write", keychainLock, itemPath,
         [&] {
             KeychainItem(item, group).resetKeychainItem();
             KeychainItem(item, group).setObject("token-after-reset", KeychainAttribute::ValueData);
         },
         [&] {
             return storedSecret(item, group) == "token-after-reset" &&
                    storedAttribute(item, group, "account") == "";
         },
         [&] { return secretIs("token-after-reset") && accountIs(""); }},
        {"keychain write, then a reset", keychainLock, itemPath,
         [&] {
             KeychainItem(item, group).setObject("token-before-reset", KeychainAttribute::ValueData);
             KeychainItem(item, group).resetKeychainItem();
         },
         [&] { return !fs::exists(itemPath); }, [&] { return secretIs("") && accountIs(""); }},
    };
    defaults.setObject(std::string("kept"), "Other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeychainItem(item, group).resetKeychainItem();
        KeychainItem(item, group).setObject("driver", KeychainAttribute::Account);
        KeychainItem(item, group).setObject("token-in-the-keychain", KeychainAttribute::ValueData);
        ASSERT_EQ(storedSecret(item, group), "token-in-the-keychain");
        const auto before = readFile(c.file);
        ASSERT_TRUE(before);
        LockHeldElsewhere holder({c.lock});
        ASSERT_TRUE(holder.held());
        c.change();
        EXPECT_TRUE(c.readsChanged());
        // Tries while the lock stays held change nothing.
        for (int i = 0; i < 5; ++i) {
            clock.advance(1.0);
            RunLoop::main().runUntilIdle();
        }
        EXPECT_EQ(readFile(c.file), before) << "changed without the lock";

        holder.release();
        EXPECT_TRUE(RunLoop::main().runUntil(
            [&] {
                clock.advance(0.5);
                return c.landed();
            },
            10s))
            << "not made within the run after the lock came free";
        EXPECT_TRUE(c.readsChanged());
    }
    EXPECT_EQ(UserDefaults(domain).stringForKey("Other"), "kept");
}
