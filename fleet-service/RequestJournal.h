#pragma once

#include <nlohmann/json.hpp>

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fleet {

// One request as the service saw it. Holds no secret: no headers, no form body.
struct JournalEntry {
    std::string method;
    std::string path;
    // Query parameters (never the form body, where the password travels).
    std::map<std::string, std::string> query;
    // Whether it carried the bearer token of a live session.
    bool authorized = false;
    int status = 0;
    // The id of the fault that changed the answer, 0 for none.
    int64_t faultId = 0;

    nlohmann::json toJson() const;
};

// The requests the service answered, oldest first, so tests can see what a client sent.
class RequestJournal {
public:
    void record(JournalEntry entry);
    std::vector<JournalEntry> entries() const;
    void clear();

    static constexpr size_t kCapacity = 10000;

private:
    mutable std::mutex m_mutex;
    std::deque<JournalEntry> m_entries;
};

} // namespace fleet
