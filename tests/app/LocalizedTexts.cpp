#include "tests/app/LocalizedTexts.h"

#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTranslatedSwitch = "VELMORO_TEST_TRANSLATED";
constexpr const char* kTable = "Localizable.json";

fs::path& translatedResources() {
    static fs::path path;
    return path;
}

// The resources as the app finds them, with every text of the table wrapped in brackets. Set
// before the first use of the main bundle, which reads the variable once.
bool useTranslatedResources() {
    if (!std::getenv(kTranslatedSwitch))
        return false;
    const char* given = std::getenv("VELMORO_RESOURCES_DIR");
    const fs::path real = given && *given ? fs::path(given) : fs::path(VELMORO_RESOURCES_DIR);
    const fs::path copy = fs::temp_directory_path() / ("velmoro-translated-" + std::to_string(getpid()));
    fs::remove_all(copy);
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(real))
        if (entry.path().filename() != kTable)
            fs::create_symlink(entry.path(), copy / entry.path().filename());
    std::ifstream in(real / kTable);
    std::stringstream text;
    text << in.rdbuf();
    auto table = nlohmann::json::parse(text.str(), nullptr, false);
    if (!table.is_object())
        return false;
    for (auto& [key, value] : table.items())
        if (value.is_string())
            value = "\xe2\x80\xb9" + value.get<std::string>() + "\xe2\x80\xba";
    std::ofstream(copy / kTable) << table.dump(1);
    setenv("VELMORO_RESOURCES_DIR", copy.c_str(), 1);
    translatedResources() = copy;
    std::atexit([] { fs::remove_all(translatedResources()); });
    return true;
}

const bool translated = useTranslatedResources();

} // namespace

std::string localized(const std::string& english) {
    return platform::Bundle::mainBundle().localizedString(english);
}

bool runsWithTranslatedTable() {
    return translated;
}

// The translated run must not quietly fall back to texts equal to their keys.
TEST(TranslatedTable, textsDifferFromTheirKeysInTheTranslatedRun) {
    if (!runsWithTranslatedTable())
        GTEST_SKIP() << "the run with the app's own table";
    for (const char* english : {"Speed", "Technical service", "Name", "My Vehicles"})
        EXPECT_NE(localized(english), english);
}
