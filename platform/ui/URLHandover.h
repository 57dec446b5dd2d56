#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// How URLs reach other programs. An application of a URL scheme takes the socket
// <data root>/run/<scheme>.sock while it runs and records its executable in
// <data root>/run/<scheme>.app; a URL of its scheme is written to that socket, or, when none
// answers, the executable is started with the URL as its argument. Other URLs go to the desktop's
// opener. Programs are started with an argument vector, never through a shell.
class URLHandover {
public:
    // The URL's scheme in lower case; nothing when the text is not a URL (no scheme, blanks or
    // control characters, longer than kMaximumLength).
    static std::optional<std::string> schemeOfURL(const std::string& url);
    static constexpr size_t kMaximumLength = 8192;

    // The folder under the data root that holds the sockets and the records.
    static constexpr const char* kRunFolder = "run";
    static std::filesystem::path runDirectory();
    static std::filesystem::path socketPath(const std::string& scheme);

    // Records the executable that handles the scheme (kept under the data root for every process).
    static void registerApplication(const std::string& scheme, const std::filesystem::path& executable);
    static std::optional<std::filesystem::path> applicationExecutable(const std::string& scheme);
    // A registered executable, or a running application of the scheme.
    static bool isApplicationScheme(const std::string& scheme);

    // Hands the URL to the running application of its scheme; true when it took it. An empty
    // text only asks the application of the given scheme to come to the front.
    static bool sendToRunningApplication(const std::string& url);
    static bool sendToRunningApplication(const std::string& scheme, const std::string& url);
    // Starts the scheme's executable with the URL.
    static bool launchApplication(const std::string& url);
    // The running application, else a new one.
    static bool openApplicationURL(const std::string& url);

    // Web, mail and telephone URLs to the desktop's opener (xdg-open); false for other schemes.
    // When the opener cannot start, or ends with a failure, the log tells which URL was not opened
    // and why, in one line.
    static bool openWithDesktop(const std::string& url);
    static bool isDesktopScheme(const std::string& scheme);
    // Replaces the desktop's opener (tests record the URLs); an empty one puts xdg-open back.
    static void setDesktopOpener(std::function<bool(const std::string& url)> opener);
};

} // namespace platform
