#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

// The deliverable's resources: files found by name and type, and the localisation table.
class Bundle {
public:
    // Resources from env VELMORO_RESOURCES_DIR, else a resources folder next to the executable,
    // else the tree's resources folder named by the build.
    static Bundle& mainBundle();

    explicit Bundle(std::string resourcePath);

    const std::string& resourcePath() const { return m_resourcePath; }

    // resources/<name>.<type>, else resources/<folder>/<name>.<type> for its folders in name
    // order (html, images...); nothing when there is no such file.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The text for the key in the table resources/Localizable.json (one JSON object of English
    // text to text); the key itself when the table or the entry is missing.
    std::string localizedString(const std::string& key) const;

private:
    void loadTable() const;

    std::string m_resourcePath;
    mutable std::once_flag m_tableOnce;
    mutable std::unordered_map<std::string, std::string> m_table;
};

} // namespace platform
