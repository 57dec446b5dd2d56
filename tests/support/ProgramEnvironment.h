#pragma once

#include <map>
#include <string>
#include <vector>

// The environment for a program that a test starts: this process's own, with the given variables
// set to the given values (a data root and a service of the test's own).
class ProgramEnvironment {
public:
    explicit ProgramEnvironment(const std::map<std::string, std::string>& settings);
    ProgramEnvironment(const ProgramEnvironment&) = delete;
    ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;

    // For posix_spawn: valid while this lives.
    char* const* envp() { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};
