/*
 * Checks how a bundle built over a resources folder finds files and translates strings.
 * pathForResource searches the folder and then its subfolders by name and type, and refuses
 * folders, empty names and names that step out with "..". localizedString looks keys up in the
 * folder's Localizable.json and gives back the key itself whenever no string value is found.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A resources folder laid out like the deliverables' own.
fs::path makeResources(const std::string& name) {
    // Each folder sits under the data root. images/about.html is there so the about case shows the
    // file in html/ being chosen over one of the same name in images/.
    const fs::path root = dataRoot() / name;
    writeFileAtomically(root / "Main.storyboard", "top");
    writeFileAtomically(root / "html" / "tos.html", "<html>terms</html>");
    writeFileAtomically(root / "html" / "about.html", "<html>about</html>");
    writeFileAtomically(root / "images" / "NavMenu.png", "png");
    writeFileAtomically(root / "images" / "about.html", "shadowed by html/");
    writeFileAtomically(root / "secret.txt", "outside");
    return root;
}

} // namespace

TEST(Bundle, pathForResourceLooksInTheFolderThenItsSubfolders) {
    const fs::path root = makeResources("bundle-paths");
    // The path has a trailing separator, and lookups must treat it like the bare folder path used
    // in the table test.
    const Bundle bundle((root / "").string());
    struct Case {
        const char* name;
        const char* type;
        std::optional<fs::path> path;
    };
    const Case cases[] = {
        {"tos", "html", root / "html" / "tos.html"},
        {"about", "html", root / "html" / "about.html"},
        {"NavMenu", "png", root / "images" / "NavMenu.png"},
        {"Main", "storyboard", root / "Main.storyboard"},
        {"tos", "htm", std::nullopt},
        {"missing", "png", std::nullopt},
        {"html", "", std::nullopt}, // a folder is not a resource
        {"../secret", "txt", std::nullopt},
        {"..", "", std::nullopt},
        {"", "html", std::nullopt},
    };
    // The ../secret case must come back empty even though html/../secret.txt names a file that
    // exists, so a name with a parent step is refused rather than resolved.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "." + c.type);
        const auto found = bundle.pathForResource(c.name, c.type);
        ASSERT_EQ(found.has_value(), c.path.has_value());
        if (found) {
            // fs::equivalent checks that both paths reach the same file, so a separator doubled by
            // the trailing slash does not matter.
            EXPECT_TRUE(fs::equivalent(*found, *c.path));
        }
    }
    EXPECT_EQ(Bundle(root.string() + "/nowhere").pathForResource("tos", "html"), std::nullopt);
}

TEST(Bundle, localizedStringUsesTheTableAndFallsBackToTheKey) {
    const fs::path root = makeResources("bundle-table");
    writeFileAtomically(root / "Localizable.json",
                        R"({"Cancel": "Abbrechen", "Log out": "Abmelden", "Odd": 5})");
    const Bundle bundle(root.string());
    EXPECT_EQ(bundle.localizedString("Cancel"), "Abbrechen");
    EXPECT_EQ(bundle.localizedString("Log out"), "Abmelden");
    EXPECT_EQ(bundle.localizedString("Confirmation"), "Confirmation");
    // A value that is not a string, like the number under Odd, is treated as missing and falls
    // back to the key.
    EXPECT_EQ(bundle.localizedString("Odd"), "Odd");
    EXPECT_EQ(bundle.localizedString(""), "");

    // Without a folder there is no table, so every key comes back unchanged.
    EXPECT_EQ(Bundle((dataRoot() / "no-bundle").string()).localizedString("Choose date"), "Choose date");

    const fs::path broken = makeResources("bundle-broken-table");
    writeFileAtomically(broken / "Localizable.json", "{\"Cancel\": ");
    Log::clearCapture();
    EXPECT_EQ(Bundle(broken.string()).localizedString("Cancel"), "Cancel");
    // Unparseable JSON also falls back to the key, but unlike a missing table it leaves at least
    // one log line.
    EXPECT_FALSE(Log::capturedLines().empty());
}

TEST(Bundle, mainBundleHasAResourcesFolder) {
    EXPECT_FALSE(Bundle::mainBundle().resourcePath().empty());
    // mainBundle hands back one shared instance, compared here by address.
    EXPECT_EQ(&Bundle::mainBundle(), &Bundle::mainBundle());
}
