#pragma once

namespace platform {

// A colour as red, green, blue and alpha components between 0 and 1 (device RGB).
struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;

    static Color colorWithRed(double red, double green, double blue, double alpha);
    static Color colorWithWhite(double white, double alpha);

    static Color whiteColor();
    static Color blackColor();
    static Color clearColor();
    // One third white, opaque.
    static Color darkGrayColor();
    // Two thirds white, opaque.
    static Color lightGrayColor();
    // Half white, opaque.
    static Color grayColor();
    static Color redColor();
    static Color greenColor();
    static Color blueColor();

    Color colorWithAlphaComponent(double alpha) const;

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform
