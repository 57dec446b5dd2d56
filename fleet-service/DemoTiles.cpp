#include "fleet-service/DemoTiles.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

namespace fleet {

namespace {

constexpr const char* kPrefix = "/tiles/";
constexpr const char* kSatellitePrefix = "/tiles/satellite/";
constexpr double kTileSize = 256.0;
// Streets a little wider than they are, so that they read at every zoom.
constexpr double kStreetMetres = 16.0;
constexpr double kAvenueMetres = 26.0;
// Every fifth street is an avenue.
constexpr int kAvenueEvery = 5;
constexpr double kDepotMetres = 60.0;
constexpr int kLabelsFromZoom = 15;
// Below this only the avenues are named.
constexpr int kAllNamesFromZoom = 16;
// Tiles are shown at the screen's own pixels, two or three to a point on a phone: the names are
// drawn large enough to read there.
constexpr double kLabelPixels = 15.0;

struct Colour {
    double r, g, b;
};
struct Palette {
    Colour ground, city, park, casing, street, avenue, depot, depotEdge, label, halo;
};
constexpr Palette kStandard{{0.93, 0.91, 0.87}, {0.96, 0.95, 0.92}, {0.78, 0.89, 0.69}, {0.78, 0.75, 0.70},
                            {1.0, 1.0, 1.0},    {0.99, 0.88, 0.60}, {0.69, 0.62, 0.80}, {0.42, 0.35, 0.55},
                            {0.25, 0.25, 0.25}, {1.0, 1.0, 1.0}};
constexpr Palette kSatellite{{0.24, 0.29, 0.18}, {0.33, 0.33, 0.29}, {0.18, 0.29, 0.15}, {0.22, 0.22, 0.21},
                             {0.42, 0.42, 0.40}, {0.48, 0.47, 0.44}, {0.55, 0.27, 0.22}, {0.30, 0.14, 0.12},
                             {1.0, 1.0, 1.0},    {0.1, 0.1, 0.1}};

void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// The same few numbers every time for a block, so that its tiles agree with each other.
uint32_t blockHash(int column, int row) {
    // Unsigned, so blocks west or south of the depot wrap instead of overflowing.
    uint32_t h = static_cast<uint32_t>(column) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

bool readNumber(const std::string& text, size_t& at, char end, int& value) {
    const size_t start = at;
    int64_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 8)
        number = number * 10 + (text[at++] - '0');
    if (at == start || at >= text.size() || text[at] != end)
        return false;
    ++at;
    value = static_cast<int>(number);
    return true;
}

// Positions of the grid in pixels of one tile.
class TileProjection {
public:
    TileProjection(int z, int x, int y)
        : m_world(std::ldexp(kTileSize, z)), m_x(x * kTileSize), m_y(y * kTileSize) {}

    void project(double column, double row, double& px, double& py) const {
        double latitude = 0;
        double longitude = 0;
        DemoFleet::gridPosition(column, row, latitude, longitude);
        const double lat = latitude * std::numbers::pi / 180.0;
        px = (longitude + 180.0) / 360.0 * m_world - m_x;
        py = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * m_world - m_y;
    }
    // The block edge from crossing k to k + 1 of a line: a street (along 0) or an avenue.
    void projectEdge(int along, int line, int k, double& ax, double& ay, double& bx, double& by) const {
        if (along == 0) {
            project(k, line, ax, ay);
            project(k + 1, line, bx, by);
        } else {
            project(line, k, ax, ay);
            project(line, k + 1, bx, by);
        }
    }
    // Pixels per metre at the city.
    double pixelsPerMetre() const {
        double latitude = 0;
        double longitude = 0;
        DemoFleet::gridPosition(0, 0, latitude, longitude);
        return m_world / (40075016.686 * std::cos(latitude * std::numbers::pi / 180.0));
    }

private:
    double m_world;
    double m_x;
    double m_y;
};

// Whether a box of pixels comes near the tile.
bool nearTile(double minX, double minY, double maxX, double maxY, double margin) {
    return maxX >= -margin && minX <= kTileSize + margin && maxY >= -margin && minY <= kTileSize + margin;
}

// Tiles are drawn one at a time: the font library that names are set with is not to be used from
// two threads at once, and a drawing lets go of its fonts only when it ends.
std::mutex& drawingMutex() {
    static std::mutex mutex;
    return mutex;
}

// A name on a halo, centred on the point and turned by the angle.
void drawLabel(cairo_t* cr, const std::string& text, bool bold, double x, double y, double angle,
               const Colour& fill, const Colour& halo) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kLabelPixels);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, -extents.width / 2.0 - extents.x_bearing, -extents.height / 2.0 - extents.y_bearing);
    cairo_text_path(cr, text.c_str());
    setColour(cr, halo);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
    setColour(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool DemoTiles::isTilePath(const std::string& path) {
    return path.rfind(kPrefix, 0) == 0;
}

std::optional<DemoTiles::Tile> DemoTiles::parse(const std::string& path) {
    Tile tile;
    size_t at = 0;
    if (path.rfind(kSatellitePrefix, 0) == 0) {
        tile.style = Style::Satellite;
        at = std::string(kSatellitePrefix).size();
    } else if (path.rfind(kPrefix, 0) == 0) {
        at = std::string(kPrefix).size();
    } else {
        return std::nullopt;
    }
    if (!readNumber(path, at, '/', tile.z) || !readNumber(path, at, '/', tile.x) ||
        !readNumber(path, at, '.', tile.y) || path.compare(at, std::string::npos, "png") != 0)
        return std::nullopt;
    if (tile.z > kMaximumZoom || tile.x >= (1 << tile.z) || tile.y >= (1 << tile.z))
        return std::nullopt;
    return tile;
}

std::string DemoTiles::png(const Tile& tile) const {
    std::lock_guard lock(drawingMutex());
    const Palette& p = tile.style == Style::Satellite ? kSatellite : kStandard;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kTileSize), int(kTileSize));
    cairo_t* cr = cairo_create(surface);
    setColour(cr, p.ground);
    cairo_paint(cr);

    const TileProjection projection(tile.z, tile.x, tile.y);
    const int n = DemoFleet::kCityBlocks;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    double corners[4][2];
    const int cornerGrid[4][2] = {{-n, -n}, {n, -n}, {n, n}, {-n, n}};
    for (int i = 0; i < 4; ++i) {
        projection.project(cornerGrid[i][0], cornerGrid[i][1], corners[i][0], corners[i][1]);
        minX = std::min(minX, corners[i][0]);
        maxX = std::max(maxX, corners[i][0]);
        minY = std::min(minY, corners[i][1]);
        maxY = std::max(maxY, corners[i][1]);
    }
    const double perMetre = projection.pixelsPerMetre();
    if (nearTile(minX, minY, maxX, maxY, 64.0)) {
        // The built-up area: the grid's outline.
        setColour(cr, p.city);
        cairo_move_to(cr, corners[0][0], corners[0][1]);
        for (int i = 1; i < 4; ++i)
            cairo_line_to(cr, corners[i][0], corners[i][1]);
        cairo_close_path(cr);
        cairo_fill(cr);

        // Blocks: now and then a park; in satellite colours, roofs.
        const double blockPixels = 220.0 * perMetre;
        for (int column = -n; column < n; ++column)
            for (int row = -n; row < n; ++row) {
                double cx = 0, cy = 0;
                projection.project(column + 0.5, row + 0.5, cx, cy);
                if (!nearTile(cx, cy, cx, cy, blockPixels))
                    continue;
                const uint32_t h = blockHash(column, row);
                const bool park = h % 13 == 0;
                if (!park && tile.style == Style::Standard)
                    continue;
                // A block's part from (c0, r0) to (c1, r1), in fractions of the block.
                auto quad = [&](double c0, double r0, double c1, double r1) {
                    double x = 0, y = 0;
                    projection.project(column + c0, row + r0, x, y);
                    cairo_move_to(cr, x, y);
                    projection.project(column + c1, row + r0, x, y);
                    cairo_line_to(cr, x, y);
                    projection.project(column + c1, row + r1, x, y);
                    cairo_line_to(cr, x, y);
                    projection.project(column + c0, row + r1, x, y);
                    cairo_line_to(cr, x, y);
                    cairo_close_path(cr);
                };
                if (park) {
                    setColour(cr, p.park);
                    quad(0.0, 0.0, 1.0, 1.0);
                    cairo_fill(cr);
                    continue;
                }
                // Roofs of a satellite picture: four houses a block, in shades of grey and brick.
                for (int part = 0; part < 4; ++part) {
                    const uint32_t ph = blockHash(column * 2 + part % 2, row * 2 + part / 2) ^ h;
                    const double shade = 0.40 + (ph >> 8) % 5 * 0.05;
                    const bool brick = (ph >> 16) % 3 == 0;
                    if (brick)
                        cairo_set_source_rgb(cr, shade * 1.05, shade * 0.66, shade * 0.55);
                    else
                        cairo_set_source_rgb(cr, shade, shade, shade * 0.96);
                    const double c0 = 0.1 + (part % 2) * 0.42;
                    const double r0 = 0.1 + (part / 2) * 0.42;
                    quad(c0, r0, c0 + 0.38, r0 + 0.38);
                    cairo_fill(cr);
                }
            }

        // Streets: a casing under each, then the street; every fifth an avenue.
        const double margin = kAvenueMetres * perMetre + 4.0;
        for (int pass = 0; pass < 2; ++pass)
            for (int along = 0; along < 2; ++along)
                for (int line = -n; line <= n; ++line) {
                    const bool avenue = line % kAvenueEvery == 0;
                    const double width = std::max((avenue ? kAvenueMetres : kStreetMetres) * perMetre, 0.6);
                    cairo_set_line_width(cr, pass == 0 ? width + std::max(1.5, width * 0.25) : width);
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                    setColour(cr, pass == 0 ? p.casing : (avenue ? p.avenue : p.street));
                    bool drawn = false;
                    for (int k = -n; k < n; ++k) {
                        double ax = 0, ay = 0, bx = 0, by = 0;
                        projection.projectEdge(along, line, k, ax, ay, bx, by);
                        if (!nearTile(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by),
                                      margin))
                            continue;
                        cairo_move_to(cr, ax, ay);
                        cairo_line_to(cr, bx, by);
                        drawn = true;
                    }
                    if (drawn)
                        cairo_stroke(cr);
                    else
                        cairo_new_path(cr);
                }

        // The depots: a yard at the crossing where each vehicle starts and ends its day.
        const double depot = std::max(kDepotMetres * perMetre, 3.0);
        for (const auto& vehicle : m_fleet.vehicles()) {
            double x = 0, y = 0;
            projection.project(vehicle.depotColumn, vehicle.depotRow, x, y);
            if (!nearTile(x, y, x, y, depot + 40.0))
                continue;
            cairo_rectangle(cr, x + depot * 0.15, y - depot * 1.15, depot, depot);
            setColour(cr, p.depot);
            cairo_fill_preserve(cr);
            setColour(cr, p.depotEdge);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
            if (tile.z >= kLabelsFromZoom) {
                drawLabel(cr, "Depot", true, x + depot * 0.65, y - depot * 1.15 - 12.0, 0.0, p.depotEdge,
                          p.halo);
            }
        }

        // Street names along their streets, in the middle of every few blocks.
        if (tile.z >= kLabelsFromZoom) {
            for (int along = 0; along < 2; ++along)
                for (int line = -n; line <= n; ++line)
                    for (int k = -n; k < n; ++k) {
                        if (((k - line) % 4 + 4) % 4 != 0 ||
                            (tile.z < kAllNamesFromZoom && line % kAvenueEvery != 0))
                            continue;
                        double ax = 0, ay = 0, bx = 0, by = 0;
                        projection.projectEdge(along, line, k, ax, ay, bx, by);
                        const double mx = (ax + bx) / 2.0;
                        const double my = (ay + by) / 2.0;
                        if (!nearTile(mx, my, mx, my, 200.0))
                            continue;
                        const std::string name =
                            along == 0 ? m_fleet.rowStreet(line) : m_fleet.columnStreet(line);
                        double angle = std::atan2(by - ay, bx - ax);
                        // Never upside down.
                        if (angle > std::numbers::pi / 2.0)
                            angle -= std::numbers::pi;
                        else if (angle < -std::numbers::pi / 2.0)
                            angle += std::numbers::pi;
                        // On a light halo, so that the name reads over the street and its crossings.
                        drawLabel(cr, name, false, mx, my, angle, p.label, p.halo);
                    }
        }
    }
    cairo_destroy(cr);
    std::string bytes;
    if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS)
        bytes.clear();
    cairo_surface_destroy(surface);
    return bytes;
}

} // namespace fleet
