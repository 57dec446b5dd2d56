/*
 * Finds the resources folder once per process and answers lookups in it: files by name and type,
 * searched at the top and then one folder level down, and texts from a JSON localisation table.
 * mainBundle builds its instance on first use from findMainResources, and localizedString loads
 * the table lazily through a once flag, so the table is filled exactly once even when several
 * threads ask first.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace {

constexpr const char* kLocalizationTable = "Localizable.json";

// The first usable choice wins: a non-empty environment value, then a resources directory beside
// the resolved executable (the /proc link names the real file), then the path the build compiled
// in.
std::string findMainResources() {
    if (const char* env = std::getenv("VELMORO_RESOURCES_DIR"); env && *env)
        return env;
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto beside = executable.parent_path() / "resources";
        if (std::filesystem::is_directory(beside, error))
            return beside.string();
    }
    return VELMORO_RESOURCES_DIR;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

Bundle& Bundle::mainBundle() {
    static Bundle bundle(findMainResources());
    return bundle;
}

Bundle::Bundle(std::string resourcePath) : m_resourcePath(std::move(resourcePath)) {}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) const {
    // A plain file name only: a name never reaches outside the resources.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        type.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        type.find('\0') != std::string::npos)
        return std::nullopt;
    // An empty type means the name is the whole file name; "logo" with "png" looks for logo.png.
    const std::string fileName = type.empty() ? name : name + "." + type;
    const std::filesystem::path root(m_resourcePath);
    if (isRegularFile(root / fileName))
        return (root / fileName).string();

    // Subfolders are sorted so that a name present in two of them resolves the same way every run:
    // html/logo.png wins over images/logo.png. Only one level is searched, and a listing error
    // ends the search quietly.
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        if (isRegularFile(folder / fileName))
            return (folder / fileName).string();
    }
    return std::nullopt;
}

void Bundle::loadTable() const {
    const auto path = std::filesystem::path(m_resourcePath) / kLocalizationTable;
    const auto text = readFile(path);
    // A missing or unreadable table leaves the map empty, so every key comes back unchanged.
    if (!text)
        return;
    // Parsing without exceptions turns malformed text into a non-object value, which the next
    // check logs instead of throwing.
    const auto table = nlohmann::json::parse(*text, nullptr, false);
    if (!table.is_object()) {
        Log::write("Localisation table " + path.string() + " is not a JSON object; texts stay untranslated");
        return;
    }
    // Entries whose value is not a string are skipped, so their keys fall back to themselves.
    for (const auto& [key, value] : table.items()) {
        if (value.is_string())
            m_table.emplace(key, value.get<std::string>());
    }
}

std::string Bundle::localizedString(const std::string& key) const {
    // The first caller loads the table while any others wait; after that the map is only read.
    std::call_once(m_tableOnce, [this] { loadTable(); });
    const auto it = m_table.find(key);
    return it == m_table.end() ? key : it->second;
}

} // namespace platform
