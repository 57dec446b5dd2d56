#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <map>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fleet {

// What to do to the next answers for one path, so tests can make the service fail on purpose.
struct Fault {
    int64_t id = 0;
    // The path without its query; "*" for every path of the service.
    std::string path;
    // Only answers to this method; any method when empty.
    std::string method;
    // Answer with this status (with an error envelope of the same code unless a body is given).
    std::optional<int> status;
    // Answer with this body, sent as it is.
    std::optional<std::string> body;
    std::string contentType = "application/json";
    // Keep the real answer but put this code (and description) into its "error".
    std::optional<int64_t> errorCode;
    std::optional<std::string> errorDescription;
    // Wait this long before answering.
    int delayMs = 0;
    // Send the headers and part of the body, then close the connection.
    bool close = false;
    // Bytes of the body sent before closing; half of the body when not given.
    std::optional<size_t> closeAfterBytes;
    // How many answers it changes; 0 until the faults are cleared.
    int times = 1;

    // From the admin's JSON object; nothing, with the reason, for a malformed one.
    static std::optional<Fault> fromJson(const nlohmann::json& value, std::string& error);
    nlohmann::json toJson() const;
};

// The faults in force. Answers look them up as they arrive; a delayed answer waits here and is let
// go early when the faults are cleared or the service stops.
class FaultInjector {
public:
    int64_t add(Fault fault);
    // Removes every fault and lets every waiting answer go on at once.
    void clear();
    // Removes one fault and lets the answers that it delays go on at once, so tests can choose the
    // order in which held answers arrive. False for an id that is not in force and holds nothing.
    bool release(int64_t id);
    std::vector<Fault> list() const;
    // A fault as an answer took it. An answer that it delays is held from the moment it is taken,
    // so that faults cleared or released before its wait begins still let it go.
    struct Taken {
        Fault fault;
        uint64_t clearCount = 0;
    };
    // The first fault for the method and path, counted as used once. A delayed one must be waited
    // out with wait().
    std::optional<Taken> take(const std::string& method, const std::string& path);
    // Waits out the taken fault's delay; false when it was cut short.
    bool wait(const Taken& taken);
    // Answers waiting out a delay right now.
    int waiting() const;
    // Ends every wait for good.
    void shutdown();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<Fault> m_faults;
    int64_t m_nextId = 1;
    uint64_t m_clearCount = 0;
    // Faults let go one by one, and the answers each of them holds now.
    std::set<int64_t> m_releasedIds;
    std::map<int64_t, int> m_waitingById;
    int m_waiting = 0;
    bool m_shutdown = false;
};

} // namespace fleet
