/*
 * Routes admin requests by method and by the path left after the prefix: /faults lists, adds and
 * clears injected faults, /faults/<id> releases one, /now reads or fixes the service clock, and
 * /requests reads or clears the journal. Request bodies are parsed without exceptions; every
 * answer is compact JSON, with failures as a single "problem" text under status 400, 404 or 405.
 */
#include "fleet-service/AdminEndpoints.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace fleet {

namespace {

// Compact output; the replace handler substitutes invalid UTF-8 in strings instead of throwing
// while the answer is dumped.
Answer json(int status, const nlohmann::json& value) {
    return Answer{status, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Answer problem(int status, const std::string& text) {
    return json(status, {{"problem", text}});
}

// Parses with exceptions off: bad JSON comes back as a discarded value, turned here into nullopt.
std::optional<nlohmann::json> parse(const std::string& body) {
    auto value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace

AdminEndpoints::AdminEndpoints(FaultInjector& faults, RequestJournal& journal, ServiceClock& clock)
    : m_faults(faults), m_journal(journal), m_clock(clock) {}

bool AdminEndpoints::isAdminPath(const std::string& path) {
    const std::string prefix = kPrefix;
    // Only the bare prefix or the prefix followed by "/" matches, so "/_adminx" is not an admin
    // path.
    return path == prefix || path.rfind(prefix + "/", 0) == 0;
}

Answer AdminEndpoints::answer(const std::string& method, const std::string& path,
                              const std::string& body) const {
    // For the bare prefix the name is empty and falls through to the final 404 that lists the
    // paths.
    const std::string name = path.substr(std::string(kPrefix).size());
    if (name == "/faults") {
        if (method == "GET") {
            nlohmann::json faults = nlohmann::json::array();
            for (const Fault& fault : m_faults.list())
                faults.push_back(fault.toJson());
            return json(200, {{"faults", faults}, {"waiting", m_faults.waiting()}});
        }
        if (method == "POST") {
            const auto value = parse(body);
            if (!value)
                return problem(400, "the body is not JSON");
            std::string error;
            // fromJson reports why a fault is rejected through error, which goes back as the 400
            // text.
            auto fault = Fault::fromJson(*value, error);
            if (!fault)
                return problem(400, error);
            return json(200, {{"id", m_faults.add(std::move(*fault))}});
        }
        if (method == "DELETE") {
            m_faults.clear();
            return json(200, {{"cleared", true}});
        }
        return problem(405, "GET, POST or DELETE");
    }
    if (name.rfind("/faults/", 0) == 0) {
        if (method != "DELETE")
            return problem(405, "DELETE");
        const std::string idText = name.substr(std::string("/faults/").size());
        int64_t id = 0;
        const auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // Rejects an empty id and any trailing characters: "12" parses, while "12x" stops at x and
        // fails the end check.
        if (idText.empty() || error != std::errc() || end != idText.data() + idText.size())
            return problem(400, "the fault id is a number");
        if (!m_faults.release(id))
            return problem(404, "no such fault in force or holding answers");
        return json(200, {{"released", id}});
    }
    if (name == "/now") {
        if (method == "PUT" || method == "POST") {
            const auto value = parse(body);
            if (!value || !value->is_object() || !value->contains("now"))
                return problem(400, "send {\"now\": \"2026-12-14T10:00:00\"} or {\"now\": null}");
            const auto& now = value->at("now");
            // A null "now" unfixes the clock; a string must parse as a local moment, and any other
            // type gets the 400.
            if (now.is_null()) {
                m_clock.setFixed(std::nullopt);
            } else {
                const auto moment =
                    now.is_string() ? LocalMoment::parse(now.get<std::string>()) : std::nullopt;
                if (!moment)
                    return problem(400, "\"now\" must be a time such as 2026-12-14T10:00:00, or null");
                m_clock.setFixed(moment);
            }
        } else if (method != "GET") {
            return problem(405, "GET or PUT");
        }
        // GET and a successful set both answer the clock's current reading and whether it is
        // fixed.
        return json(200, {{"now", m_clock.now().isoText()}, {"fixed", m_clock.isFixed()}});
    }
    if (name == "/requests") {
        if (method == "GET") {
            nlohmann::json requests = nlohmann::json::array();
            for (const JournalEntry& entry : m_journal.entries())
                requests.push_back(entry.toJson());
            return json(200, {{"requests", requests}});
        }
        if (method == "DELETE") {
            m_journal.clear();
            return json(200, {{"cleared", true}});
        }
        return problem(405, "GET or DELETE");
    }
    return problem(404, "admin paths: /_admin/faults, /_admin/now, /_admin/requests");
}

} // namespace fleet
