#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace {

using Json = nlohmann::json;

constexpr const char* kPreferencesFolder = "Preferences";
// A domain holds a few short settings; a file beyond this is not one of ours and is never read in.
constexpr size_t kMaximumDomainSize = 4 * 1024 * 1024;
// How often a change that found the lock held by another process is tried again.
constexpr double kLockRetrySeconds = 1.0;

struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The entry itself, never what a link in its place points to.
FileIdentity identityOf(const PrivateDirectory& folder, const std::string& name) {
    const auto info = folder.status(name);
    if (!info)
        return {};
    return FileIdentity{true,
                        static_cast<uint64_t>(info->st_dev),
                        static_cast<uint64_t>(info->st_ino),
                        static_cast<int64_t>(info->st_size),
                        static_cast<int64_t>(info->st_mtim.tv_sec) * 1000000000 + info->st_mtim.tv_nsec,
                        static_cast<int64_t>(info->st_ctim.tv_sec) * 1000000000 + info->st_ctim.tv_nsec};
}

// A domain becomes a plain file name: no path separators, no hidden or parent names.
std::string fileNameForDomain(const std::string& domain) {
    std::string name;
    for (const char c : domain) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        name.push_back(plain ? c : '_');
    }
    if (name.empty() || name.front() == '.')
        name.insert(name.begin(), '_');
    return name + ".json";
}

std::optional<DefaultsValue> toValue(const Json& json) {
    switch (json.type()) {
    case Json::value_t::string:
        return DefaultsValue(json.get<std::string>());
    case Json::value_t::boolean:
        return DefaultsValue(json.get<bool>());
    case Json::value_t::number_integer:
        return DefaultsValue(json.get<int64_t>());
    case Json::value_t::number_unsigned: {
        const auto value = json.get<uint64_t>();
        if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return DefaultsValue(static_cast<int64_t>(value));
        return DefaultsValue(static_cast<double>(value));
    }
    case Json::value_t::number_float:
        return DefaultsValue(json.get<double>());
    default:
        return std::nullopt;
    }
}

Json toJson(const DefaultsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// The leading decimal integer of a text, as the platform reads a text's integer value: white
// space skipped, optional sign, digits; the extremes when it does not fit.
int64_t leadingInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (overflow)
        return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

int64_t truncatedInteger(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

std::mutex& standardMutex() {
    static std::mutex mutex;
    return mutex;
}
std::string& standardDomain() {
    static std::string domain = program_invocation_short_name;
    return domain;
}
std::shared_ptr<UserDefaults>& standardInstance() {
    static std::shared_ptr<UserDefaults> instance;
    return instance;
}

} // namespace

struct UserDefaults::State {
    std::filesystem::path path;
    std::string fileName;
    std::string lockName;
    std::mutex mutex;
    // The file's contents as last read, with the changes not yet written laid over them.
    Json values = Json::object();
    std::optional<FileIdentity> seen;
    // Changes whose write failed, retried with the next write or synchronisation: a value, or
    // nothing for a removal.
    std::map<std::string, std::optional<Json>> pending;
    bool readFailed = false;
    // A change was dropped because it would make the file too large; synchronize reports it once.
    bool writeRefused = false;
    // The last problem logged, so a folder that stays unusable is not logged on every read.
    std::string lastProblem;
    // While another process holds the lock, pending changes are tried again on the main run loop,
    // so they land within the run once it frees, not only with a later write.
    std::weak_ptr<State> self;
    DelayedCall lockRetry;

    void report(const std::string& problem) {
        if (problem == lastProblem)
            return;
        lastProblem = problem;
        Log::write(problem);
    }

    // Reads the file. A file that cannot be read, is too large or is not a JSON object is
    // logged and, with moveAside (the caller holds the lock), moved aside so nothing overwrites
    // it; it reads as empty. Returns false when such a file could not be moved aside.
    bool load(const PrivateDirectory& folder, bool mayMoveAside, Json& into, FileIdentity& identity) {
        into = Json::object();
        identity = identityOf(folder, fileName);
        if (!identity.exists)
            return true;
        auto read = folder.read(fileName, kMaximumDomainSize, PrivateDirectory::LooseMode::Tighten);
        if (read.status == PrivateFileRead::Status::Missing) {
            identity = {};
            return true;
        }
        std::string why;
        if (read.status == PrivateFileRead::Status::Read) {
            auto parsed = Json::parse(read.contents, nullptr, false);
            if (parsed.is_object()) {
                into = std::move(parsed);
                return true;
            }
            why = " is corrupt";
        } else {
            why = " cannot be read (" + read.problem + ")";
        }
        Log::write("User defaults file " + path.string() + why + "; its values are ignored");
        if (!mayMoveAside)
            return false;
        return moveAside(folder, identity);
    }

    bool moveAside(const PrivateDirectory& folder, FileIdentity& identity) {
        std::string problem;
        if (const auto aside = folder.moveAside(fileName, ".corrupt-", problem)) {
            Log::write("User defaults file moved aside to " + folder.pathOf(*aside).string());
            identity = identityOf(folder, fileName);
            return true;
        }
        Log::write("Cannot move the unreadable defaults file " + path.string() + " aside: " + problem);
        return false;
    }

    void applyPending() {
        for (const auto& [key, value] : pending) {
            if (value)
                values[key] = *value;
            else
                values.erase(key);
        }
    }

    // Re-reads the file when it changed since it was last read (the caller holds the mutex).
    void refreshIfChanged() {
        std::string problem;
        const auto folder = PrivateDirectory::open(kPreferencesFolder, false, problem);
        if (!folder) {
            readFailed = !problem.empty();
            if (readFailed) {
                // What was read before stays; the folder is looked at again next time.
                report("User defaults " + path.string() + " cannot be read: " + problem);
                seen.reset();
            } else if (!seen || seen->exists) {
                values = Json::object(); // no folder: nothing is stored
                seen = FileIdentity{};
                applyPending();
            }
            return;
        }
        if (seen && *seen == identityOf(*folder, fileName))
            return;
        // The lock keeps a file that another process is writing from being moved aside. A read
        // does not wait for it: writes replace the file whole, so it is read all the same, and a
        // damaged file is moved aside by a later read or write that holds the lock.
        const auto lock = folder->lock(lockName, false, problem);
        if (!lock && problem != PrivateDirectory::kLockHeldElsewhere)
            report("User defaults " + path.string() + " read without its lock " +
                   folder->pathOf(lockName).string() + ": " + problem);
        else if (lock)
            lastProblem.clear();
        Json contents;
        FileIdentity identity;
        readFailed = !load(*folder, bool(lock), contents, identity);
        values = std::move(contents);
        seen = identity;
        if (!lock && readFailed)
            seen.reset();
        applyPending();
    }

    // Merges the change and every pending one into the file's latest contents and writes it
    // back (the caller holds the mutex). Without the lock nothing is written.
    bool update(const std::string& key, const std::optional<Json>& value, bool retrying = false) {
        pending[key] = value;
        writeRefused = false;
        const auto failed = [&](const std::string& problem) {
            applyPending();
            const auto line = "User defaults " + path.string() + " not written: " + problem;
            // A retry that fails as the last attempt did says nothing new.
            if (!retrying || line != lastProblem)
                Log::write(line);
            lastProblem = line;
            return false;
        };
        std::string problem;
        const auto folder = PrivateDirectory::openRepairing(kPreferencesFolder, problem);
        if (!folder)
            return failed(problem);
        // A retry does not wait: it runs on the main thread, and comes again.
        const auto lock = folder->lock(lockName, !retrying, problem);
        if (!lock) {
            if (problem.starts_with(PrivateDirectory::kLockHeldElsewhere))
                retryOnceFree();
            return failed("its lock " + folder->pathOf(lockName).string() + " cannot be taken: " + problem);
        }
        Json contents;
        FileIdentity identity;
        const bool loaded = load(*folder, true, contents, identity);
        // What the file holds under the key, for a change that is refused below.
        std::optional<Json> stored;
        if (const auto it = contents.find(key); it != contents.end())
            stored = *it;
        values = std::move(contents);
        seen = identity;
        applyPending();
        readFailed = !loaded;
        if (!loaded)
            return false; // never overwrite a file that could not be moved aside
        std::string text = values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
        if (text.size() > kMaximumDomainSize) {
            // A file that a read would refuse is never written: the change is dropped and the
            // file keeps what it held.
            pending.erase(key);
            writeRefused = true;
            lastProblem = "User defaults " + path.string() + " not written: the value under " + key +
                          " would make it larger than " + std::to_string(kMaximumDomainSize) +
                          " bytes; the file keeps its values";
            Log::write(lastProblem);
            if (stored)
                values[key] = std::move(*stored);
            else
                values.erase(key);
            if (pending.empty())
                return false;
            text = values.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
            if (text.size() > kMaximumDomainSize)
                return false;
        }
        if (!folder->writeAtomically(fileName, text, problem))
            return failed(problem);
        pending.clear();
        lockRetry.cancel();
        if (!writeRefused)
            lastProblem.clear();
        seen = identityOf(*folder, fileName);
        return !writeRefused;
    }

    // The caller holds the mutex.
    void retryOnceFree() {
        if (lockRetry.isPending())
            return;
        lockRetry = RunLoop::after(kLockRetrySeconds, [weak = self] {
            const auto state = weak.lock();
            if (!state)
                return;
            std::lock_guard lock(state->mutex);
            if (state->pending.empty())
                return;
            // The latest pending change carries all of them.
            const auto last = *state->pending.rbegin();
            state->update(last.first, last.second, true);
        });
    }
};

std::shared_ptr<UserDefaults> UserDefaults::standardUserDefaults() {
    std::lock_guard lock(standardMutex());
    auto& instance = standardInstance();
    if (!instance)
        instance = std::make_shared<UserDefaults>(standardDomain());
    return instance;
}

void UserDefaults::setStandardDomain(const std::string& domain) {
    std::lock_guard lock(standardMutex());
    if (standardDomain() == domain)
        return;
    standardDomain() = domain;
    standardInstance().reset();
}

UserDefaults::UserDefaults(const std::string& suiteName) : m_state(std::make_shared<State>()) {
    m_state->self = m_state;
    m_state->fileName = fileNameForDomain(suiteName);
    m_state->lockName = m_state->fileName + ".lock";
    m_state->path = dataRoot() / kPreferencesFolder / m_state->fileName;
    std::lock_guard lock(m_state->mutex);
    m_state->refreshIfChanged();
}

UserDefaults::~UserDefaults() = default;

const std::filesystem::path& UserDefaults::filePath() const {
    return m_state->path;
}

std::optional<DefaultsValue> UserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(m_state->mutex);
    m_state->refreshIfChanged();
    const auto it = m_state->values.find(key);
    if (it == m_state->values.end())
        return std::nullopt;
    return toValue(*it);
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) {
    const auto value = objectForKey(key);
    if (value && std::holds_alternative<std::string>(*value))
        return std::get<std::string>(*value);
    return std::nullopt;
}

int64_t UserDefaults::integerForKey(const std::string& key) {
    const auto value = objectForKey(key);
    if (!value)
        return 0;
    if (const auto* i = std::get_if<int64_t>(&*value))
        return *i;
    if (const auto* d = std::get_if<double>(&*value))
        return truncatedInteger(*d);
    if (const auto* b = std::get_if<bool>(&*value))
        return *b ? 1 : 0;
    return leadingInteger(std::get<std::string>(*value));
}

void UserDefaults::setObject(const DefaultsValue& value, const std::string& key) {
    if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d)) {
        Log::write("User defaults cannot store a number that is not finite under " + key);
        return;
    }
    std::lock_guard lock(m_state->mutex);
    m_state->update(key, toJson(value));
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(m_state->mutex);
    m_state->update(key, std::nullopt);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->pending.empty()) {
        // Retries the writes that failed; the latest pending change carries all of them.
        const auto last = *m_state->pending.rbegin();
        return m_state->update(last.first, last.second);
    }
    const bool refused = std::exchange(m_state->writeRefused, false);
    m_state->seen.reset();
    m_state->refreshIfChanged();
    return !m_state->readFailed && !refused;
}

} // namespace platform
