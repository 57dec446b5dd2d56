/*
 * Holds the tile URL templates of the standard and satellite maps, read from two environment
 * variables when the shared instance is made and replaceable by command-line options, and turns a
 * template and a tile key into a URL. A template is checked before it is kept, so a kept one has
 * an http(s) scheme and all three placeholders; a mutex guards both.
 */
#include "platform/display/TileSources.h"

#include "platform/foundation/Log.h"

#include <cstdlib>

namespace platform {

namespace {

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    // The next search starts after the inserted text, so a replacement holding the placeholder is
    // not replaced again; "{z}/{z}" at zoom 5 becomes "5/5".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::optional<std::string> fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset or empty variable means no template, with no log line.
    if (!value || !*value)
        return std::nullopt;
    if (!TileSources::isValidTemplate(value)) {
        Log::write(std::string(name) +
                   " is no tile URL template with {z}, {x} and {y}; the map shows no tiles");
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

TileSources& TileSources::current() {
    // Made on the first call, so the environment is read then.
    static TileSources sources;
    return sources;
}

TileSources::TileSources()
    : m_standard(fromEnvironment(kStandardVariable)), m_satellite(fromEnvironment(kSatelliteVariable)) {}

std::optional<std::string> TileSources::templateFor(MapType type) const {
    std::lock_guard lock(m_mutex);
    return type == MapType::Standard ? m_standard : m_satellite;
}

bool TileSources::setTemplate(MapType type, std::optional<std::string> urlTemplate) {
    // Checked before the lock is taken; an empty optional clears the template.
    if (urlTemplate && !isValidTemplate(*urlTemplate))
        return false;
    std::lock_guard lock(m_mutex);
    (type == MapType::Standard ? m_standard : m_satellite) = std::move(urlTemplate);
    return true;
}

bool TileSources::isValidTemplate(const std::string& urlTemplate) {
    if (urlTemplate.rfind("http://", 0) != 0 && urlTemplate.rfind("https://", 0) != 0)
        return false;
    // Bytes up to space and from DEL upward are refused, so spaces, control characters and
    // non-ASCII bytes make a template invalid.
    for (const unsigned char c : urlTemplate)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return urlTemplate.find("{z}") != std::string::npos && urlTemplate.find("{x}") != std::string::npos &&
           urlTemplate.find("{y}") != std::string::npos;
}

std::string TileSources::urlFor(const std::string& urlTemplate, const TileKey& key) {
    std::string url = urlTemplate;
    replaceAll(url, "{z}", std::to_string(key.z));
    replaceAll(url, "{x}", std::to_string(key.x));
    replaceAll(url, "{y}", std::to_string(key.y));
    return url;
}

int TileSources::tileSizeFor(const std::string& urlTemplate) {
    // An "@2x" anywhere in the template gives 512, not only in the file name.
    return urlTemplate.find("@2x") != std::string::npos ? 512 : 256;
}

// Takes both the "option value" and "option=value" forms from index 1 on and erases what it takes,
// so later parsing never sees them; it stops at the first bad one, keeping templates already set.
bool takeTileOptions(std::vector<char*>& arguments, std::string& error) {
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string argument = arguments[i] ? arguments[i] : "";
        for (const auto& [option, type] :
             {std::pair{std::string(TileSources::kStandardOption), MapType::Standard},
              std::pair{std::string(TileSources::kSatelliteOption), MapType::Satellite}}) {
            std::optional<std::string> value;
            size_t taken = 0;
            if (argument == option) {
                if (i + 1 >= arguments.size() || !arguments[i + 1]) {
                    error = option + " needs a URL template";
                    return false;
                }
                value = arguments[i + 1];
                taken = 2;
            } else if (argument.rfind(option + "=", 0) == 0) {
                value = argument.substr(option.size() + 1);
                taken = 1;
            } else {
                continue;
            }
            if (!TileSources::current().setTemplate(type, *value)) {
                error = option + ": \"" + *value + "\" is no http(s) URL template with {z}, {x} and {y}";
                return false;
            }
            arguments.erase(arguments.begin() + long(i), arguments.begin() + long(i + taken));
            // The next argument has moved to index i; this decrement and the loop's increment look
            // at it next.
            --i;
            // One argument matches at most one option.
            break;
        }
    }
    return true;
}

} // namespace platform
