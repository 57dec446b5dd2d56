#pragma once

#include <optional>
#include <string>

// The service base URL that a program talks to: the one of the build, unless the environment's
// VELMORO_BASE_URL names another (a test's own service, a second service on this machine).
class ServiceBaseURL {
public:
    static constexpr const char* kEnvironmentVariable = "VELMORO_BASE_URL";

    // The base URL compiled into the build.
    static std::string builtIn();
    // The base URL in use: the built-in one until takeFromEnvironment found another.
    static std::string current();

    // Takes the environment's base URL when the variable is set. A value that is no base URL
    // changes nothing and gives the message to show, naming the variable and the fault.
    static std::optional<std::string> takeFromEnvironment();

    // What is wrong with the text as a base URL ("http" or "https", a host, an optional port and
    // path, no trailing slash, since every request path begins with "/"); nothing when it serves.
    static std::optional<std::string> problemWith(const std::string& text);
};
