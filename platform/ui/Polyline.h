/*
 * Holds a line's positions in their order and offers them to a map as an overlay. Polyline.cpp
 * derives the overlay's centre and bounds from those points.
 */
#pragma once

#include "platform/ui/Overlay.h"

#include <memory>
#include <vector>

namespace platform {

// A line through positions, in their order.
class Polyline : public Overlay {
public:
    explicit Polyline(std::vector<Coordinate> coordinates) : m_coordinates(std::move(coordinates)) {}

    // Makes the shared_ptr that a PolylineRenderer takes.
    static std::shared_ptr<Polyline> polylineWithCoordinates(std::vector<Coordinate> coordinates) {
        return std::make_shared<Polyline>(std::move(coordinates));
    }

    const std::vector<Coordinate>& coordinates() const { return m_coordinates; }
    size_t pointCount() const { return m_coordinates.size(); }

    Coordinate coordinate() const override;
    std::optional<CoordinateRegion> boundingRegion() const override;

private:
    std::vector<Coordinate> m_coordinates;
};

} // namespace platform
