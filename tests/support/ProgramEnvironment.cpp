/*
 * Builds an envp for a child program: each setting as name=value first, then each inherited
 * variable whose name is not among the settings, then pointers into these strings ending in null.
 */
#include "tests/support/ProgramEnvironment.h"

extern char** environ;

ProgramEnvironment::ProgramEnvironment(const std::map<std::string, std::string>& settings) {
    for (const auto& [name, value] : settings)
        m_entries.push_back(name + "=" + value);
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (!settings.count(name))
            m_entries.push_back(text);
    }
    for (auto& entry : m_entries)
        m_pointers.push_back(entry.data());
    m_pointers.push_back(nullptr);
}
