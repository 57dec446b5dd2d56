#pragma once

#include "platform/display/TileMath.h"
#include "platform/ui/MapView.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where the map views get their raster tiles: one URL template for the standard map and one for
// the satellite map (the hybrid map shows the satellite tiles), with "{z}", "{x}" and "{y}" in
// place of the tile's numbers. A launch setting of the platform, like the device profile: from
// env VELMORO_MAP_TILES and VELMORO_SATELLITE_TILES, or the command line. Without a template a
// map paints its plain backdrop.
class TileSources {
public:
    static TileSources& current();

    std::optional<std::string> templateFor(MapType type) const;
    // Nothing removes the template. A template that is not valid is refused, changing nothing.
    bool setTemplate(MapType type, std::optional<std::string> urlTemplate);

    // An http or https URL with each of the three placeholders, and nothing a URL cannot hold.
    static bool isValidTemplate(const std::string& urlTemplate);
    static std::string urlFor(const std::string& urlTemplate, const TileKey& key);
    // The pixel size of the source's tiles: 512 for a template of double-density tiles ("@2x"),
    // 256 for any other.
    static int tileSizeFor(const std::string& urlTemplate);

    static constexpr const char* kStandardVariable = "VELMORO_MAP_TILES";
    static constexpr const char* kSatelliteVariable = "VELMORO_SATELLITE_TILES";
    static constexpr const char* kStandardOption = "--map-tiles";
    static constexpr const char* kSatelliteOption = "--satellite-tiles";

private:
    TileSources();

    mutable std::mutex m_mutex;
    std::optional<std::string> m_standard;
    std::optional<std::string> m_satellite;
};

// "--map-tiles URL" and "--satellite-tiles URL" (or "--option=URL") on an executable's command
// line: takes them out of the arguments and sets the tile sources. False, with the reason, for an
// option without a URL or with one that is no valid template.
bool takeTileOptions(std::vector<char*>& arguments, std::string& error);

} // namespace platform
