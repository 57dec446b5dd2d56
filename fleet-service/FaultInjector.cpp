/*
 * Keeps the list of test faults that the service's answers consult. Fault::fromJson checks an
 * admin's JSON object field by field, and toJson writes a fault back out. FaultInjector adds,
 * lists, releases and clears faults under one mutex. An answer calls take() to claim the first
 * matching fault, then wait() to sit out its delay on the condition variable; clear(), release()
 * and shutdown() notify that variable to end waits early. take() counts the waiter before it
 * returns, so a clear or release that comes before wait() still cuts that wait short.
 */
#include "fleet-service/FaultInjector.h"

#include <chrono>

namespace fleet {

std::optional<Fault> Fault::fromJson(const nlohmann::json& value, std::string& error) {
    if (!value.is_object()) {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault fault;
    try {
        const auto path = value.find("path");
        // The empty check must come first, because fault.path.front() below needs at least one
        // character.
        if (path == value.end() || !path->is_string() || path->get<std::string>().empty()) {
            error = "\"path\" must be a path such as \"/live\", or \"*\"";
            return std::nullopt;
        }
        fault.path = path->get<std::string>();
        if (fault.path != "*" && fault.path.front() != '/') {
            error = "\"path\" must begin with \"/\", or be \"*\"";
            return std::nullopt;
        }
        // Each optional field is read with get<T>(), which throws a json::exception on a value of
        // the wrong type, such as "status":"500". The catch below turns every such case into one
        // message.
        if (value.contains("method"))
            fault.method = value.at("method").get<std::string>();
        if (value.contains("status")) {
            const int status = value.at("status").get<int>();
            if (status < 100 || status > 599) {
                error = "\"status\" must be an HTTP status from 100 to 599";
                return std::nullopt;
            }
            fault.status = status;
        }
        if (value.contains("body"))
            fault.body = value.at("body").get<std::string>();
        if (value.contains("contentType"))
            fault.contentType = value.at("contentType").get<std::string>();
        if (value.contains("errorCode"))
            fault.errorCode = value.at("errorCode").get<int64_t>();
        if (value.contains("errorDescription"))
            fault.errorDescription = value.at("errorDescription").get<std::string>();
        if (value.contains("delayMs")) {
            fault.delayMs = value.at("delayMs").get<int>();
            // The accepted range is 0 to 600000 ms, so a delay of at most ten minutes.
            if (fault.delayMs < 0 || fault.delayMs > 600000) {
                error = "\"delayMs\" must be from 0 to 600000";
                return std::nullopt;
            }
        }
        if (value.contains("close"))
            fault.close = value.at("close").get<bool>();
        if (value.contains("closeAfterBytes")) {
            const int64_t bytes = value.at("closeAfterBytes").get<int64_t>();
            if (bytes < 0) {
                error = "\"closeAfterBytes\" must be 0 or more";
                return std::nullopt;
            }
            fault.closeAfterBytes = static_cast<size_t>(bytes);
        }
        if (value.contains("times")) {
            fault.times = value.at("times").get<int>();
            if (fault.times < 0) {
                error = "\"times\" must be 0 (until cleared) or more";
                return std::nullopt;
            }
        }
    } catch (const nlohmann::json::exception&) {
        error = "a fault field has the wrong type";
        return std::nullopt;
    }
    // This check runs after parsing because the fields may arrive in any order.
    if (fault.errorCode && (fault.status || fault.body)) {
        error = "\"errorCode\" changes the real answer and cannot go with \"status\" or \"body\"";
        return std::nullopt;
    }
    return fault;
}

nlohmann::json Fault::toJson() const {
    // These six keys are always written. The optional fields are added only when they are set, and
    // method only when it is not empty.
    nlohmann::json value = {{"id", id},           {"path", path},   {"contentType", contentType},
                            {"delayMs", delayMs}, {"close", close}, {"times", times}};
    if (!method.empty())
        value["method"] = method;
    if (status)
        value["status"] = *status;
    if (body)
        value["body"] = *body;
    if (errorCode)
        value["errorCode"] = *errorCode;
    if (errorDescription)
        value["errorDescription"] = *errorDescription;
    if (closeAfterBytes)
        value["closeAfterBytes"] = *closeAfterBytes;
    return value;
}

int64_t FaultInjector::add(Fault fault) {
    std::lock_guard lock(m_mutex);
    // Ids count up from 1 and are not reused after clear(), so an id seen earlier never names a
    // newer fault. New faults go to the end of the list, so take() prefers older ones.
    fault.id = m_nextId++;
    m_faults.push_back(std::move(fault));
    return m_faults.back().id;
}

void FaultInjector::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_faults.clear();
        // A wait compares this count with the one its Taken carried, so every answer held before
        // the clear sees the change and goes on.
        ++m_clearCount;
    }
    m_released.notify_all();
}

std::vector<Fault> FaultInjector::list() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

std::optional<FaultInjector::Taken> FaultInjector::take(const std::string& method, const std::string& path) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->path != "*" && it->path != path)
            continue;
        if (!it->method.empty() && it->method != method)
            continue;
        // The fault is copied before any erase, so the answer keeps it even when this was its last
        // use.
        Taken taken{*it, m_clearCount};
        // A count of 0 is never decremented, so such a fault stays until cleared. With times 3, a
        // fault serves three answers and is erased on the third.
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
        if (taken.fault.delayMs > 0) {
            // The waiter is counted here, under the same lock, rather than in wait(). A release()
            // that comes in between therefore already finds this answer holding the id.
            ++m_waiting;
            ++m_waitingById[taken.fault.id];
        }
        return taken;
    }
    return std::nullopt;
}

bool FaultInjector::release(int64_t id) {
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
            if (it->id == id) {
                m_faults.erase(it);
                found = true;
                break;
            }
        // A fault can be gone from the list, because its last use was taken, yet still hold
        // answers. release() reports true in either case.
        const auto holding = m_waitingById.find(id);
        if (holding != m_waitingById.end() && holding->second > 0) {
            m_releasedIds.insert(id);
            found = true;
        }
    }
    m_released.notify_all();
    return found;
}

bool FaultInjector::wait(const Taken& taken) {
    const Fault& fault = taken.fault;
    if (fault.delayMs <= 0)
        return true;
    std::unique_lock lock(m_mutex);
    // The predicate form of wait_for also returns the predicate's value after a timeout. So
    // released is true only when a clear, a release or a shutdown ended the wait.
    const bool released = m_released.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [&] {
        return m_shutdown || m_clearCount != taken.clearCount || m_releasedIds.count(fault.id) != 0;
    });
    --m_waiting;
    // The released mark stays while any answer still holds the id, so every holder of a released
    // fault goes on early. The last holder removes both entries.
    if (--m_waitingById[fault.id] == 0) {
        m_waitingById.erase(fault.id);
        m_releasedIds.erase(fault.id);
    }
    return !released;
}

int FaultInjector::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

void FaultInjector::shutdown() {
    {
        std::lock_guard lock(m_mutex);
        // This flag is never reset, so every later wait() returns at once.
        m_shutdown = true;
    }
    m_released.notify_all();
}

} // namespace fleet
