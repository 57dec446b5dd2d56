#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace platform {

class Image;
class View;

// Shapes, colours and the platform's own looks that the painters of the kinds of views share.
namespace paint {

inline constexpr double kPi = 3.14159265358979323846;
// The platform's own looks where a view sets none.
inline const Color kSystemTint = Color::colorWithRed(0.0, 0.478, 1.0, 1.0);
inline const Color kBarBackground = Color::colorWithWhite(0.97, 1.0);
inline const Color kHairline = Color::colorWithWhite(0.0, 0.3);
inline constexpr double kStatusBarHeight = 20.0;

void setColor(cairo_t* cr, const Color& color, double alpha = 1.0);
void roundedRect(cairo_t* cr, const Rect& r, double radius);
void fillRect(cairo_t* cr, const Rect& r, const Color& color);
// The tint of the view: its own or its nearest superview's.
Color tintOf(const View& view);
// Whether a bar or a template image takes the tint colour.
bool takesTint(const Image& image, bool inBar);

} // namespace paint

} // namespace platform
