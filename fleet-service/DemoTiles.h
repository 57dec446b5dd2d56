#pragma once

#include "fleet-service/DemoFleet.h"

#include <optional>
#include <string>

namespace fleet {

// Map tiles of the demo city, so that a map client shows the streets the demo vehicles drive
// along: the street grid with its names and the vehicles' depots, in the common z/x/y scheme
// (Web Mercator, 256-pixel PNG tiles), as a street map or in satellite colours. Drawn with cairo
// when asked for. Any thread.
class DemoTiles {
public:
    explicit DemoTiles(const DemoFleet& fleet) : m_fleet(fleet) {}

    enum class Style { Standard, Satellite };
    struct Tile {
        Style style = Style::Standard;
        int z = 0;
        int x = 0;
        int y = 0;
    };

    // "/tiles/{z}/{x}/{y}.png" and "/tiles/satellite/{z}/{x}/{y}.png".
    static bool isTilePath(const std::string& path);
    // The tile the path names, or nothing for a path of another shape or numbers outside the world.
    static std::optional<Tile> parse(const std::string& path);
    // The tile as PNG bytes; empty when it could not be drawn.
    std::string png(const Tile& tile) const;

    static constexpr int kMaximumZoom = 19;

private:
    const DemoFleet& m_fleet;
};

} // namespace fleet
