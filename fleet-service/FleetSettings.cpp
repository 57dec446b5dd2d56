/*
 * Turns the service's command-line arguments into FleetSettings and supplies the matching usage
 * text. parse makes one pass over the arguments, taking each option's value either after '=' or
 * from the next argument, and checks numbers with readNumber's full-text range test. It returns at
 * the first error or at --help. Settings reach the result only after every argument was accepted,
 * so a caller gets exactly one of settings, help or an error message. A repeated option simply
 * overwrites the earlier value.
 */
#include "fleet-service/FleetSettings.h"

#include <charconv>

namespace fleet {

namespace {

// Accepts only text that from_chars consumes in full and whose value lies in [low, high]; on any
// failure out is left untouched. With the port range, for example, '8470x' fails on the trailing
// byte, '70000' on the upper bound, and '-1' parses but falls below 0. Leading spaces and a '+'
// sign are refused as well.
template <typename Number> bool readNumber(const std::string& text, Number low, Number high, Number& out) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

// The defaults and ranges quoted here repeat FleetSettings' initializers and the bounds checked in
// parse rather than being read from them, so a change to one must be copied to the others.
std::string CommandLine::usage() {
    return "usage: fleet-service [options]\n"
           "  --port N               port to listen on (default 8470; 0 picks a free one)\n"
           "  --host ADDRESS         address to bind (default 127.0.0.1)\n"
           "  --user NAME            user name of the demo account (default demo)\n"
           "  --password TEXT        password of the demo account (default demo)\n"
           "  --vehicles N           vehicles on the account, 0 to 1000 (default 45)\n"
           "  --seed N               seed of the demo data (default 1)\n"
           "  --now yyyy-MM-ddTHH:mm:ss  fix the service's clock (default: the local time)\n"
           "  --keep-alive SECONDS   idle time of a kept-alive connection, 1 to 300 (default 5)\n"
           "  --header-deadline SECONDS\n"
           "                         time a request may take to come in whole, 1 to 300 (default 10)\n"
           "  --requests-per-connection N\n"
           "                         requests one connection serves, 1 to 100000 (default 100)\n"
           "  --backlog N            connections waiting to be accepted, 1 to 65535 (default 1024)\n"
           "  --threads N            answers served at once, 1 to 256 (default 32)\n"
           "  --sessions FILE        keep the live sessions (their tokens' digests) in FILE across restarts\n"
           "                         (default: in memory)\n"
           "  --no-admin             no admin paths (faults, time, request journal)\n"
           "  --quiet                no log line per request\n"
           "  --help                 this text\n";
}

CommandLine CommandLine::parse(const std::vector<std::string>& arguments) {
    CommandLine result;
    FleetSettings settings;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        // Only arguments beginning with '--' are split, and at the first '='. So '--password=a=b'
        // gives the value 'a=b', and '--host=' gives an empty value that the host check then
        // refuses. A short option such as '-h=x' is not split and falls through as unknown.
        if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option = option.substr(0, equals);
        }
        // Without an inline value the next argument is consumed whatever it looks like, so '--user
        // --quiet' sets the user name to '--quiet'. Advancing i here keeps the loop from reading
        // that value again as an option.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size()) {
                result.error = option + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // Switches refuse an inline value, so '--quiet=1' is an error rather than silently
        // accepted.
        auto flag = [&] {
            if (inlineValue) {
                result.error = option + " takes no value";
                return false;
            }
            return true;
        };
        std::string text;
        // Help wins over anything after it, which is never examined; the result then carries
        // neither settings nor an error.
        if (option == "--help" || option == "-h") {
            result.help = true;
            return result;
        } else if (option == "--port") {
            if (!value(text))
                return result;
            // readNumber writes straight into the working settings. A half-set value never
            // escapes, because every error returns before settings are copied to the result.
            if (!readNumber(text, 0, 65535, settings.port)) {
                result.error = "--port must be a number from 0 to 65535";
                return result;
            }
        } else if (option == "--host") {
            if (!value(text))
                return result;
            if (text.empty()) {
                result.error = "--host must not be empty";
                return result;
            }
            settings.host = text;
        } else if (option == "--user") {
            if (!value(text))
                return result;
            if (text.empty()) {
                result.error = "--user must not be empty";
                return result;
            }
            settings.userName = text;
        } else if (option == "--password") {
            if (!value(text))
                return result;
            if (text.empty()) {
                result.error = "--password must not be empty";
                return result;
            }
            settings.password = text;
        } else if (option == "--vehicles") {
            if (!value(text))
                return result;
            if (!readNumber(text, 0, 1000, settings.vehicleCount)) {
                result.error = "--vehicles must be a number from 0 to 1000";
                return result;
            }
        } else if (option == "--seed") {
            if (!value(text))
                return result;
            // The type is named explicitly because the arguments 0, UINT64_MAX and the seed field
            // would otherwise deduce conflicting types for Number.
            if (!readNumber<uint64_t>(text, 0, UINT64_MAX, settings.seed)) {
                result.error = "--seed must be a whole number of 0 or more";
                return result;
            }
        } else if (option == "--now") {
            if (!value(text))
                return result;
            // A text that LocalMoment::parse cannot read leaves now empty, and that is refused
            // just below.
            settings.now = LocalMoment::parse(text);
            if (!settings.now) {
                result.error = "--now must be a time such as 2026-12-14T10:00:00";
                return result;
            }
        } else if (option == "--keep-alive") {
            if (!value(text))
                return result;
            // Whole seconds are read and then widened into the millisecond field, so '--keep-alive
            // 5' stores 5000 ms.
            int seconds = 0;
            if (!readNumber(text, 1, 300, seconds)) {
                result.error = "--keep-alive must be a number of seconds from 1 to 300";
                return result;
            }
            settings.keepAliveIdle = std::chrono::seconds(seconds);
        } else if (option == "--header-deadline") {
            if (!value(text))
                return result;
            int seconds = 0;
            if (!readNumber(text, 1, 300, seconds)) {
                result.error = "--header-deadline must be a number of seconds from 1 to 300";
                return result;
            }
            settings.headerDeadline = std::chrono::seconds(seconds);
        } else if (option == "--requests-per-connection") {
            if (!value(text))
                return result;
            if (!readNumber(text, 1, 100000, settings.requestsPerConnection)) {
                result.error = "--requests-per-connection must be a number from 1 to 100000";
                return result;
            }
        } else if (option == "--backlog") {
            if (!value(text))
                return result;
            if (!readNumber(text, 1, 65535, settings.backlog)) {
                result.error = "--backlog must be a number from 1 to 65535";
                return result;
            }
        } else if (option == "--threads") {
            if (!value(text))
                return result;
            if (!readNumber(text, 1, 256, settings.threads)) {
                result.error = "--threads must be a number from 1 to 256";
                return result;
            }
        } else if (option == "--sessions") {
            if (!value(text))
                return result;
            if (text.empty()) {
                result.error = "--sessions must name a file";
                return result;
            }
            settings.sessionsFile = text;
        } else if (option == "--no-admin") {
            if (!flag())
                return result;
            settings.admin = false;
        } else if (option == "--quiet") {
            if (!flag())
                return result;
            settings.logRequests = false;
        } else {
            result.error = "unknown option " + option;
            return result;
        }
    }
    // Reached only when every argument was accepted; an empty argument list yields the
    // FleetSettings defaults.
    result.settings = settings;
    return result;
}

} // namespace fleet
