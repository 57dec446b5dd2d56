/*
 * Factory functions that build Color values from components or from a white level. Each named grey
 * and primary is opaque, except clearColor, which is black with zero alpha.
 */
#include "platform/ui/Color.h"

namespace platform {

Color Color::colorWithRed(double red, double green, double blue, double alpha) {
    return {red, green, blue, alpha};
}

Color Color::colorWithWhite(double white, double alpha) {
    return {white, white, white, alpha};
}

Color Color::whiteColor() {
    return colorWithWhite(1.0, 1.0);
}
Color Color::blackColor() {
    return colorWithWhite(0.0, 1.0);
}
Color Color::clearColor() {
    return colorWithWhite(0.0, 0.0);
}
Color Color::darkGrayColor() {
    return colorWithWhite(1.0 / 3.0, 1.0);
}
Color Color::lightGrayColor() {
    return colorWithWhite(2.0 / 3.0, 1.0);
}
Color Color::grayColor() {
    return colorWithWhite(0.5, 1.0);
}
Color Color::redColor() {
    return {1.0, 0.0, 0.0, 1.0};
}
Color Color::greenColor() {
    return {0.0, 1.0, 0.0, 1.0};
}
Color Color::blueColor() {
    return {0.0, 0.0, 1.0, 1.0};
}

// Keeps the red, green and blue components and swaps in the given alpha, leaving this colour
// unchanged.
Color Color::colorWithAlphaComponent(double alpha) const {
    return {red, green, blue, alpha};
}

} // namespace platform
