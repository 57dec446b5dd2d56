#pragma once

#include "platform/ui/Geometry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebView;

// A bundled HTML page laid out simply, as the painter shows it: headings, paragraphs, line
// breaks, lists and links, in one flow of text; scripts, styles and the head are left out.
struct WebPage {
    struct Link {
        // Bytes of the page's text (not of the markup) that the link covers.
        size_t start = 0;
        size_t end = 0;
        std::string href;
    };

    // Pango markup of the flow.
    std::string markup;
    std::vector<Link> links;

    static WebPage fromHTML(const std::string& html);

    // The margin around the flow and the spacing of its lines.
    static constexpr double kMargin = 16.0;
    static constexpr double kLineSpacing = 1.25;
};

// Web views measure their pages and find their links as the painter lays them out, so they
// scroll to the page's end and a tap reaches the link painted under it.
void installWebPageMeasurement();

// The address of the link painted under a point of the web view (its own coordinates, the scroll
// offset included).
std::optional<std::string> linkAtPoint(const WebView& webView, Point point);

} // namespace platform
