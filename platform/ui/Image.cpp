/*
 * Builds images from resource files found by name, from a file path or from a colour fill. A
 * file's size in points is the pixel size in a PNG header divided by the scale written in its file
 * name; other formats, and files whose header cannot be read, get a zero size. Named lookups try,
 * for each candidate type, the variant for the rounded screen scale before the plain file.
 */
#include "platform/ui/Image.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// The pixel size from a PNG file's header chunk; nothing for another format.
std::optional<Size> pngPixelSize(const std::string& path) {
    // Reads the first 24 bytes: the 8-byte signature, the first chunk's length and type, then the
    // width and height.
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return std::nullopt;
    static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (size_t i = 0; i < kSignature.size(); ++i)
        if (header[i] != kSignature[i])
            return std::nullopt;
    // Bytes 12 to 15 are the first chunk's type, which must be IHDR for the width at 16 and the
    // height at 20 to be read.
    if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R')
        return std::nullopt;
    // PNG stores integers big-endian: bytes 00 00 02 80 read as 640.
    auto readBigEndian = [&](size_t at) {
        return (uint32_t(header[at]) << 24) | (uint32_t(header[at + 1]) << 16) |
               (uint32_t(header[at + 2]) << 8) | uint32_t(header[at + 3]);
    };
    return Size{double(readBigEndian(16)), double(readBigEndian(20))};
}

// 2.0 for "name@2x", 1.0 without a scale suffix.
double scaleOfFileName(const std::string& stem) {
    // Needs an '@' with at least two characters after it, the last being 'x'; "icon@2x" gives 2.0.
    const auto at = stem.rfind('@');
    if (at == std::string::npos || stem.size() < at + 3 || stem.back() != 'x')
        return 1.0;
    // The text between '@' and the final 'x'; only a single digit 1 to 9 counts, so "icon@10x" and
    // "icon@0x" give 1.0.
    const std::string digits = stem.substr(at + 1, stem.size() - at - 2);
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9')
        return 1.0;
    return double(digits[0] - '0');
}

std::shared_ptr<Image> imageFromFile(const std::string& name, const std::string& path) {
    const std::string stem = std::filesystem::path(path).stem().string();
    const double scale = scaleOfFileName(stem);
    Size size;
    // When the header cannot be read the size stays zero; a 640 by 960 file named "name@2x" gives
    // 320 by 480 points.
    if (auto pixels = pngPixelSize(path))
        size = {pixels->width / scale, pixels->height / scale};
    // The image keeps the name it was asked for, not the file's.
    return std::make_shared<Image>(name, path, size, scale, std::nullopt, ImageRenderingMode::Automatic);
}

bool isImageType(const std::string& type) {
    return type == "png" || type == "jpg" || type == "jpeg" || type == "gif";
}

} // namespace

Image::Image(std::string name, std::optional<std::string> path, Size size, double scale,
             std::optional<Color> fillColor, ImageRenderingMode mode)
    : m_name(std::move(name)), m_path(std::move(path)), m_size(size), m_scale(scale),
      m_fillColor(std::move(fillColor)), m_renderingMode(mode) {}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) {
    return imageNamed(name, Bundle::mainBundle());
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name, const Bundle& bundle) {
    if (name.empty())
        return nullptr;
    std::string stem = name;
    std::vector<std::string> types = {"png", "jpg", "jpeg"};
    // A dot at position 0 is not taken as an extension, so ".png" is looked up as a stem; an
    // extension that is no image type stays in the stem and png, jpg and jpeg are tried. A gif is
    // found only when its extension is named.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        const std::string type = name.substr(dot + 1);
        if (isImageType(type)) {
            stem = name.substr(0, dot);
            types = {type};
        }
    }
    // The scale is rounded, so 2.6 looks for "@3x"; at 1 only the plain name is tried.
    const double screenScale = std::round(Device::current().screenScale());
    for (const auto& type : types) {
        if (screenScale > 1.0) {
            const std::string scaled = stem + "@" + std::to_string(int(screenScale)) + "x";
            if (auto path = bundle.pathForResource(scaled, type))
                return imageFromFile(name, *path);
        }
        if (auto path = bundle.pathForResource(stem, type))
            return imageFromFile(name, *path);
    }
    return nullptr;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path) {
    std::error_code error;
    // Anything that is not a regular file, including a missing path or a directory, gives null;
    // the error code keeps the check from throwing.
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    // Named by the file name with its extension.
    return imageFromFile(std::filesystem::path(path).filename().string(), path);
}

std::shared_ptr<Image> Image::imageWithColor(const Color& color, Size size, double scale) {
    // A colour image has an empty name and no path.
    return std::make_shared<Image>(std::string(), std::nullopt, size, scale, color,
                                   ImageRenderingMode::Automatic);
}

std::shared_ptr<Image> Image::imageWithRenderingMode(ImageRenderingMode mode) const {
    // Copies every field except the mode into a new image.
    return std::make_shared<Image>(m_name, m_path, m_size, m_scale, m_fillColor, mode);
}

} // namespace platform
