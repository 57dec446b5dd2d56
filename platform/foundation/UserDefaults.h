#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// A value the defaults hold: a text, a 64-bit integer, a number or a flag.
using DefaultsValue = std::variant<std::string, int64_t, double, bool>;

// Persistent key-value settings of one domain, kept as one JSON file under the data root and
// shared with other processes: every write merges into the file's latest contents under a lock
// and replaces the file atomically (private to the user); every read sees the latest file.
class UserDefaults {
public:
    // The defaults of this deliverable's own domain.
    static std::shared_ptr<UserDefaults> standardUserDefaults();
    // Names the domain of the standard defaults ("velmoro", "glancer"); called once at start.
    static void setStandardDomain(const std::string& domain);

    // The defaults of a suite shared by several deliverables (an app group).
    explicit UserDefaults(const std::string& suiteName);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    std::optional<DefaultsValue> objectForKey(const std::string& key);
    // The text stored under the key; nothing when none is stored or the value is not a text.
    std::optional<std::string> stringForKey(const std::string& key);
    // The value as an integer (a number truncated, a text's leading integer, a flag as 0/1);
    // 0 when absent.
    int64_t integerForKey(const std::string& key);
    // Stored in the file at once.
    void setObject(const DefaultsValue& value, const std::string& key);
    void removeObjectForKey(const std::string& key);
    // Reads what other processes wrote; false when the last write or this read failed.
    bool synchronize();

    // Where the domain is kept.
    const std::filesystem::path& filePath() const;

private:
    struct State;
    // Shared with a pending retry, which finds nothing once the defaults are gone.
    std::shared_ptr<State> m_state;
};

} // namespace platform
