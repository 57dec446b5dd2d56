#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Bundle;

// How an image is drawn where the bar or control would tint it.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// An image: a file of the resources found by name, or a plain colour fill drawn in code.
// Immutable; the variants with another rendering mode are new images.
class Image {
public:
    // The image file of the main bundle's resources with this name: "NavBack" finds NavBack.png
    // (preferring the variant for the screen scale, NavBack@2x.png), "640x960.png" that very file.
    // Nothing when there is no such file.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    static std::shared_ptr<Image> imageNamed(const std::string& name, const Bundle& bundle);
    // Nothing when the file does not exist.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
    // A size-by-size image filled with one colour (what an image context filled with a colour gives).
    static std::shared_ptr<Image> imageWithColor(const Color& color, Size size, double scale = 1.0);

    Image(std::string name, std::optional<std::string> path, Size size, double scale,
          std::optional<Color> fillColor, ImageRenderingMode mode);

    const std::string& name() const { return m_name; }
    // The file drawn, or nothing for a colour fill.
    const std::optional<std::string>& path() const { return m_path; }
    // In points (pixels divided by the scale); zero when the file's size cannot be read.
    Size size() const { return m_size; }
    double scale() const { return m_scale; }
    const std::optional<Color>& fillColor() const { return m_fillColor; }
    ImageRenderingMode renderingMode() const { return m_renderingMode; }

    std::shared_ptr<Image> imageWithRenderingMode(ImageRenderingMode mode) const;

private:
    std::string m_name;
    std::optional<std::string> m_path;
    Size m_size;
    double m_scale = 1.0;
    std::optional<Color> m_fillColor;
    ImageRenderingMode m_renderingMode = ImageRenderingMode::Automatic;
};

} // namespace platform
