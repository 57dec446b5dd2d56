#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// A 2-D affine transform [a b 0; c d 0; tx ty 1] that maps (x, y) to (a x + c y + tx, b x + d y + ty).
// Applied to a view about its centre.
struct AffineTransform {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    static AffineTransform identity() { return {}; }
    // A rotation by the angle in radians; a positive angle turns clockwise on the screen.
    static AffineTransform makeRotation(double angle);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeTranslation(double tx, double ty);

    bool isIdentity() const { return *this == identity(); }
    // This transform followed by the other.
    AffineTransform concat(const AffineTransform& other) const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The angle of rotation in radians, in (-pi, pi].
    double rotationAngle() const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace platform
