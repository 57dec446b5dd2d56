// A small application of the scheme "uitest" that reports every URL it is given to the process
// of the scheme "uireport" (the test), and ends on "uitest://quit"; it answers NO to "uitest://no".
// With UI_RECEIVER_REPORTS_FRONT set it reports "uireport://front" each time it is brought to the
// front. Every start of the program,
// also one that only hands its URL to a running one, adds a line to "ui_url_receiver.starts"
// under the data root.
#include "platform/foundation/DataRoot.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLHandover.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Only the process that ran the application reports its end; one that handed its URL to a
// running one says nothing more.
bool launched = false;

class ReceiverDelegate : public platform::ApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::LaunchOptions&) override {
        launched = true;
        // Asked for by a test that must know when the application listens.
        if (std::getenv("UI_RECEIVER_SAYS_LAUNCHED")) {
            std::fputs("launched\n", stdout);
            std::fflush(stdout);
        }
        return true;
    }

    bool applicationOpenURL(platform::Application& application, const std::string& url, const std::string&,
                            const std::any&) override {
        const std::string prefix = "uitest://";
        const std::string rest = url.size() > prefix.size() ? url.substr(prefix.size()) : std::string();
        platform::URLHandover::sendToRunningApplication("uireport://got/" + rest);
        if (rest == "quit")
            application.terminate();
        return rest != "no";
    }
};

// Written to a file rather than reported over the socket: a test that waits for this process to end
// does not answer on its socket meanwhile.
void recordStart() {
    const auto path = platform::dataRoot() / "ui_url_receiver.starts";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string line = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    recordStart();
    if (std::getenv("UI_RECEIVER_REPORTS_FRONT"))
        platform::Application::sharedApplication().setFrontHandler(
            [] { platform::URLHandover::sendToRunningApplication("uireport://front"); });
    const int result = platform::applicationMain(
        argc, argv, [] { return std::make_shared<ReceiverDelegate>(); },
        platform::ApplicationInfo{.mainStoryboardName = "", .urlScheme = "uitest"});
    if (launched)
        platform::URLHandover::sendToRunningApplication("uireport://ended");
    return result;
}
