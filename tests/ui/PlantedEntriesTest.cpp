/*
 * Checks that the URL listener, user defaults and the keychain each recover when an entry they own
 * under the data root has been replaced by a link, folder or file of the wrong kind. Each case
 * runs in its own CaseRoot, which points VELMORO_DATA_ROOT at a fresh root and adds a decoy folder
 * beside it. plant puts the wrong entry in place, and the matching part is then used end to end.
 * The test checks the log line, that the entry was moved to ".damaged-1" in its planted shape, and
 * that nothing reached the decoy through a link. A second test makes the root itself a file and
 * expects the listener to fail, naming the path.
 */
#include "tests/support/UiDriver.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainItem.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"
#include "tests/support/LogContains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Entries of ours under the data root that something else put in the wrong shape: a link, a folder
// where a file or socket belongs, a file where a folder belongs. Each is moved aside without being
// followed and made anew, and the part that uses it goes on working; where nothing can be made,
// the part says what and where at once.

namespace {

// These names decide the planted paths: run/uiplanted.sock and .lock for the listener,
// Preferences/planted.domain.json.lock for defaults, and the keychain group and item files.
constexpr const char* kScheme = "uiplanted";
constexpr const char* kDomain = "planted.domain";
constexpr const char* kGroup = "planted.group";
constexpr const char* kItem = "planted-item";

enum class Part { Listener, Defaults, Keychain };
// LinkToNothing points at a path inside the decoy that does not exist, so anything written through
// the link would appear in the decoy and show up in treeOf.
enum class Planted { LinkToDecoyFolder, LinkToNothing, Folder, File };

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry under the folder, links listed and not followed.
std::vector<std::string> treeOf(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads report failures through error instead of throwing, and directory
    // links are listed without being entered.
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
        names.push_back(fs::relative(it->path(), folder).string());
    // Sorted, so comparisons do not depend on the order the folder is walked in.
    std::sort(names.begin(), names.end());
    return names;
}

// A data root of its own for one case, beside a decoy folder that a planted link points to.
class CaseRoot {
public:
    explicit CaseRoot(const std::string& name) : m_saved(std::getenv("VELMORO_DATA_ROOT")) {
        // The case folder lives inside the data root already in use, and remove_all clears
        // anything an earlier run left behind.
        base = fs::path(m_saved) / ("planted-" + name);
        fs::remove_all(base);
        root = base / "root";
        decoy = base / "decoy";
        fs::create_directories(root);
        fs::create_directories(decoy);
        // The decoy's single "keep" file with the text "decoy" is what the test later checks to be
        // unchanged.
        std::ofstream(decoy / "keep") << "decoy";
        ::setenv("VELMORO_DATA_ROOT", root.c_str(), 1);
    }
    // The variable is restored before base is deleted, so later code never sees a root that no
    // longer exists.
    ~CaseRoot() {
        ::setenv("VELMORO_DATA_ROOT", m_saved.c_str(), 1);
        fs::remove_all(base);
    }

    fs::path base;
    fs::path root;
    fs::path decoy;

private:
    std::string m_saved;
};

void plant(const fs::path& path, Planted planted, const fs::path& decoy) {
    // Parent folders are made as real folders, so in keychain/<group>/.lock only the last entry is
    // the wrong kind.
    fs::create_directories(path.parent_path());
    switch (planted) {
    case Planted::LinkToDecoyFolder:
        fs::create_directory_symlink(decoy, path);
        break;
    case Planted::LinkToNothing:
        fs::create_symlink(decoy / "created-through-a-link", path);
        break;
    case Planted::Folder:
        // The "inside" entry lets isPlanted tell the planted folder apart from a newly made empty
        // one.
        fs::create_directories(path / "inside");
        break;
    case Planted::File:
        // The "planted" text tells this file apart from a file the part makes anew.
        std::ofstream(path) << "planted";
        break;
    }
}

// symlink_status looks at the entry itself rather than where a link points, so a moved link is not
// mistaken for its target.
bool isPlanted(const fs::path& path, Planted planted) {
    switch (planted) {
    case Planted::LinkToDecoyFolder:
    case Planted::LinkToNothing:
        return fs::is_symlink(path);
    case Planted::Folder:
        return fs::is_directory(fs::symlink_status(path)) && fs::exists(path / "inside");
    case Planted::File:
        return fs::is_regular_file(fs::symlink_status(path)) && contentsOf(path) == "planted";
    }
    // Reached only for a value outside the four enumerators.
    return false;
}

} // namespace

TEST(PlantedEntries, anEntryInTheWrongShapeIsMovedAsideUnfollowedAndThePartWorks) {
    UiDriver ui;
    struct Case {
        const char* name;
        Part part;
        std::string entry; // relative to the data root
        Planted planted;
        const char* what; // as the log line names it
    };
    // The names come from KeychainItem itself, so the planted paths match whatever file names it
    // uses for the item and its group.
    const std::string item = KeychainItem::pathForItem(kItem, kGroup).filename().string();
    const std::string group = KeychainItem::directoryForAccessGroup(kGroup).filename().string();
    const Case cases[] = {
        {"socket is a folder", Part::Listener, std::string("run/") + kScheme + ".sock", Planted::Folder,
         "a folder where a socket belongs"},
        {"socket is a link", Part::Listener, std::string("run/") + kScheme + ".sock", Planted::LinkToNothing,
         "a link where a socket belongs"},
        {"listener lock is a link", Part::Listener, std::string("run/") + kScheme + ".lock",
         Planted::LinkToNothing, "a link where a lock file belongs"},
        {"listener lock is a folder", Part::Listener, std::string("run/") + kScheme + ".lock",
         Planted::Folder, "a folder where a lock file belongs"},
        {"run folder is a link", Part::Listener, "run", Planted::LinkToDecoyFolder,
         "a link where a folder belongs"},
        {"run folder is a file", Part::Listener, "run", Planted::File, "a file where a folder belongs"},
        {"preferences folder is a link", Part::Defaults, "Preferences", Planted::LinkToDecoyFolder,
         "a link where a folder belongs"},
        {"defaults lock is a link", Part::Defaults, std::string("Preferences/") + kDomain + ".json.lock",
         Planted::LinkToNothing, "a link where a lock file belongs"},
        {"keychain folder is a link", Part::Keychain, "keychain", Planted::LinkToDecoyFolder,
         "a link where a folder belongs"},
        {"access group folder is a file", Part::Keychain, "keychain/" + group, Planted::File,
         "a file where a folder belongs"},
        {"keychain lock is a folder", Part::Keychain, "keychain/" + group + "/.lock", Planted::Folder,
         "a folder where a lock file belongs"},
        {"token item is a folder", Part::Keychain, "keychain/" + group + "/" + item, Planted::Folder,
         "a folder where a file belongs"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives every case its own folder (planted-0, planted-1, and so on), which is
        // removed when here goes out of scope at the end of the loop body.
        CaseRoot here(std::to_string(index++));
        const fs::path entry = here.root / c.entry;
        plant(entry, c.planted, here.decoy);
        // Clearing the capture means logContains sees only what this case logged.
        Log::clearCapture();

        switch (c.part) {
        case Part::Listener: {
            std::vector<std::string> received;
            // failure starts as CannotListen, so the check below passes only if listen sets it to
            // None.
            URLListener::Failure failure = URLListener::Failure::CannotListen;
            std::string problem;
            auto listener = URLListener::listen(
                kScheme, [&](const std::string& url) { received.push_back(url); }, failure, problem);
            EXPECT_EQ(failure, URLListener::Failure::None);
            if (!listener) {
                ADD_FAILURE() << "no listener: " << problem;
                // continue leaves the loop body, so here's destructor still restores the variable
                // and removes the folders.
                continue;
            }
            // The URL is sent from another thread while runUntil runs the loop that hands it to
            // the callback; get() then waits for that send's result.
            auto sent = std::async(std::launch::async, [] {
                return URLHandover::sendToRunningApplication(std::string(kScheme) + "://x");
            });
            EXPECT_TRUE(ui.runUntil([&] { return !received.empty(); }, 10s));
            EXPECT_TRUE(sent.get());
            break;
        }
        case Part::Defaults: {
            UserDefaults(kDomain).setObject(std::string("value"), "Key");
            EXPECT_EQ(UserDefaults(kDomain).stringForKey("Key"), "value");
            break;
        }
        case Part::Keychain: {
            KeychainItem(kItem, kGroup).setObject("token", KeychainAttribute::ValueData);
            EXPECT_EQ(KeychainItem(kItem, kGroup).objectForKey(KeychainAttribute::ValueData), "token");
            break;
        }
        }
        // For "run folder is a file" the line must read "<root>/run was a file where a folder
        // belongs; moved aside to <root>/run.damaged-1 and made anew".
        EXPECT_TRUE(logContains(entry.string() + " was " + c.what + "; moved aside to " + entry.string() +
                                ".damaged-1 and made anew"));
        // The suffix is -1 because each case starts from an empty root, so this is the first move.
        EXPECT_TRUE(isPlanted(entry.string() + ".damaged-1", c.planted)) << "moved aside as it was";
        // The decoy must still hold only "keep", with its text unchanged.
        EXPECT_EQ(treeOf(here.decoy), std::vector<std::string>{"keep"}) << "something went through a link";
        EXPECT_EQ(contentsOf(here.decoy / "keep"), "decoy");
    }
}

// Where nothing can be made, the listener says what and where, and that no other process holds it.
TEST(PlantedEntries, aRunFolderThatCannotBeMadeIsAFailureNotAnotherRunningCopy) {
    CaseRoot here("unmakeable");
    fs::remove_all(here.root);
    // With the root a file, no run folder can be made below it.
    std::ofstream(here.root) << "a file where the data root belongs";

    // failure starts as None, so the check below needs listen to set CannotListen itself.
    URLListener::Failure failure = URLListener::Failure::None;
    std::string problem;
    EXPECT_FALSE(URLListener::listen(
        kScheme, [](const std::string&) {}, failure, problem));
    EXPECT_EQ(failure, URLListener::Failure::CannotListen);
    EXPECT_NE(problem.find(here.root.string()), std::string::npos) << problem;
    // Unlike the entries inside it, the data root itself is left in place with its contents
    // untouched.
    EXPECT_EQ(contentsOf(here.root), "a file where the data root belongs");
}
