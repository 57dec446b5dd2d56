/*
 * Keeps a bounded log of answered requests behind a mutex and turns each entry into JSON; the
 * oldest entries fall out once more than kCapacity are held.
 */
#include "fleet-service/RequestJournal.h"

namespace fleet {

nlohmann::json JournalEntry::toJson() const {
    return {{"method", method},         {"path", path},     {"query", query},
            {"authorized", authorized}, {"status", status}, {"faultId", faultId}};
}

void RequestJournal::record(JournalEntry entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
    // Trimming after the push holds the size at kCapacity: the 10001st record evicts the first.
    if (m_entries.size() > kCapacity)
        m_entries.pop_front();
}

std::vector<JournalEntry> RequestJournal::entries() const {
    std::lock_guard lock(m_mutex);
    return {m_entries.begin(), m_entries.end()};
}

void RequestJournal::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace fleet
