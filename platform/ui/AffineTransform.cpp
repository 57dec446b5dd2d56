/*
 * Builds rotation, scale and translation matrices and composes them. Matrices compose in
 * row-vector order, so a.concat(b) applies a first and then b.
 */
#include "platform/ui/AffineTransform.h"

#include <cmath>

namespace platform {

// For an angle of pi/2, a=0, b=1, c=-1, d=0, so apply maps (1,0) to (0,1).
AffineTransform AffineTransform::makeRotation(double angle) {
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return {cosine, sine, -sine, cosine, 0.0, 0.0};
}

AffineTransform AffineTransform::makeScale(double sx, double sy) {
    return {sx, 0.0, 0.0, sy, 0.0, 0.0};
}

AffineTransform AffineTransform::makeTranslation(double x, double y) {
    return {1.0, 0.0, 0.0, 1.0, x, y};
}

// This is the matrix product this times other. For example,
// makeTranslation(5,0).concat(makeScale(2,2)) gives tx = 5*2 + 0 = 10.
AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
            c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

// For a pure rotation b=sin and a=cos, so this recovers the angle; any scale cancels in the ratio.
double AffineTransform::rotationAngle() const {
    return std::atan2(b, a);
}

} // namespace platform
