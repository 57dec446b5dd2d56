/*
 * Checks image lookup in a bundle, named colours, the rotation direction of affine transforms and
 * font text measurement. The image test first writes tiny PNG files whose headers carry chosen
 * sizes, so that an image's size can only come from the header it read. It then switches the
 * shared device's screen scale case by case to see which variant file is picked for each name.
 * Colours, rotations and text sizes are checked against fixed values or against each other, using
 * no files.
 */
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Device.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace platform;

namespace {

// The start of a PNG file: signature and header chunk, which is what gives an image its size.
void writePngHeader(const std::filesystem::path& path, uint32_t width, uint32_t height) {
    // The folders are made first because the stream below cannot create missing parent folders,
    // and the write would then fail without a sound.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const unsigned char start[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    out.write(reinterpret_cast<const char*>(start), sizeof start);
    // Each dimension goes out as four bytes, the highest first: 640 becomes 0, 0, 2, 128.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.put(char((value >> shift) & 0xff));
    out.put(8).put(6).put(0).put(0).put(0);
}

} // namespace

TEST(Looks, imagesAreFoundByNameWithTheVariantForTheScreenScale) {
    // The files are written again on every run, so their header sizes always match the cases
    // below.
    const auto resources = dataRoot() / "looks-resources";
    writePngHeader(resources / "images" / "NavBack.png", 22, 22);
    writePngHeader(resources / "images" / "NavBack@2x.png", 44, 44);
    writePngHeader(resources / "images" / "640x960.png", 640, 960);
    writePngHeader(resources / "TabInfo.png", 30, 30);
    const Bundle bundle(resources.string());
    auto& device = Device::current();
    // Device::current() is shared, so its scale is saved here and put back after the loop for
    // anything that runs later.
    const double scale = device.screenScale();

    struct Case {
        const char* name;
        double screenScale;
        std::optional<std::string> file;
        Size size;
    };
    // At scale 2 the @2x file is chosen but the size stays 22x22 in points, its 44 pixels halved.
    // At scale 3 there is no @3x file, so the plain file is used. A name that already ends in .png
    // is used as it stands, and TabInfo is found at the bundle's top rather than in images. An
    // unknown name, an empty name and a name that climbs out with ".." all find nothing.
    const Case cases[] = {{"NavBack", 2.0, "NavBack@2x.png", {22, 22}},
                          {"NavBack", 1.0, "NavBack.png", {22, 22}},
                          {"NavBack", 3.0, "NavBack.png", {22, 22}},
                          {"640x960.png", 2.0, "640x960.png", {640, 960}},
                          {"TabInfo", 2.0, "TabInfo.png", {30, 30}},
                          {"NavMenu", 2.0, std::nullopt, {}},
                          {"", 2.0, std::nullopt, {}},
                          {"../looks-resources/TabInfo", 2.0, std::nullopt, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " @" + std::to_string(c.screenScale));
        device.setScreenScale(c.screenScale);
        auto image = Image::imageNamed(c.name, bundle);
        // An ASSERT ends the whole test on a mismatch, so image and *c.file below are only
        // dereferenced when both are present.
        ASSERT_EQ(bool(image), bool(c.file));
        if (!image)
            continue;
        EXPECT_EQ(std::filesystem::path(*image->path()).filename(), *c.file);
        EXPECT_EQ(image->size(), c.size);
        // The name stays the one that was asked for, not the name of the file that was chosen.
        EXPECT_EQ(image->name(), c.name);
        EXPECT_EQ(image->renderingMode(), ImageRenderingMode::Automatic);
    }
    device.setScreenScale(scale);

    // Changing the rendering mode gives an image that keeps the source's name, checked next.
    auto original =
        Image::imageNamed("TabInfo", bundle)->imageWithRenderingMode(ImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(original->renderingMode(), ImageRenderingMode::AlwaysOriginal);
    EXPECT_EQ(original->name(), "TabInfo");

    auto pixel = Image::imageWithColor(Color::colorWithRed(0.67, 0.76, 0.80, 1.0), {1, 1});
    EXPECT_EQ(pixel->fillColor(), Color::colorWithRed(0.67, 0.76, 0.80, 1.0));
    EXPECT_EQ(pixel->size(), Size(1, 1));
    // An image made from a colour has no file behind it, so it has no path.
    EXPECT_FALSE(pixel->path());
}

TEST(Looks, namedColours) {
    struct Case {
        const char* name;
        Color color;
        Color expected;
    };
    const Case cases[] = {{"white", Color::whiteColor(), {1, 1, 1, 1}},
                          {"black", Color::blackColor(), {0, 0, 0, 1}},
                          {"clear", Color::clearColor(), {0, 0, 0, 0}},
                          {"dark grey", Color::darkGrayColor(), {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
                          {"half black", Color::blackColor().colorWithAlphaComponent(0.5), {0, 0, 0, 0.5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color, c.expected);
    }
}

TEST(Looks, positiveRotationTurnsClockwiseOnScreen) {
    EXPECT_TRUE(AffineTransform::identity().isIdentity());
    EXPECT_TRUE(AffineTransform::makeRotation(0.0).isIdentity());
    const auto quarter = AffineTransform::makeRotation(std::numbers::pi / 2);
    const Point right = quarter.apply({1, 0});
    EXPECT_NEAR(right.x, 0.0, 1e-12);
    // Because y grows downward, a quarter turn maps (1, 0) to (0, 1), which is clockwise on
    // screen.
    EXPECT_NEAR(right.y, 1.0, 1e-12) << "x to y, and y grows downwards";
    EXPECT_NEAR(AffineTransform::makeRotation(-2.0).rotationAngle(), -2.0, 1e-12);
    // Concatenating two quarter turns adds their angles, giving pi.
    EXPECT_NEAR(quarter.concat(quarter).rotationAngle(), std::numbers::pi, 1e-12);
}

TEST(Looks, textIsMeasuredTheSameEverywhere) {
    const Font font = Font::systemFontOfSize(14.0);
    const double line = font.lineHeight();
    // Even with no text the height is one line, and each newline adds a line: three lines come to
    // three line heights.
    EXPECT_EQ(font.sizeOfText("", 0.0).height, line) << "an empty text still takes a line";
    EXPECT_EQ(font.sizeOfText("one\ntwo\nthree", 0.0).height, 3 * line);
    const Size wrapped = font.sizeOfText("many short words that wrap onto several lines", 100.0);
    EXPECT_LE(wrapped.width, 100.0);
    EXPECT_GT(wrapped.height, line);
    // The third argument caps the wrapped text at two lines, so the height becomes exactly two
    // line heights.
    EXPECT_EQ(font.sizeOfText("many short words that wrap onto several lines", 100.0, 2).height, 2 * line);
    // "čšž" takes six bytes in UTF-8 but is three glyphs, so it must measure as wide as the three
    // ASCII letters.
    EXPECT_EQ(font.sizeOfText("čšž", 0.0).width, font.sizeOfText("csz", 0.0).width) << "glyphs, not bytes";
}
