#pragma once

namespace platform {

// A position on the earth in decimal degrees, as map views and annotations use it. No range is
// implied: whatever the service sent is kept.
struct Coordinate {
    double latitude = 0.0;
    double longitude = 0.0;

    friend bool operator==(const Coordinate&, const Coordinate&) = default;
};

} // namespace platform
