// Web pages.
#include "platform/display/PaintContext.h"
#include "platform/display/PaintTools.h"
#include "platform/display/TextEngine.h"
#include "platform/display/ViewPainters.h"
#include "platform/display/WebPage.h"
#include "platform/ui/WebView.h"

#include <cairo.h>

namespace platform {

namespace {

using namespace paint;

// Near-black with full alpha, for text drawn where the markup sets no colour.
const Color kWebText = Color::colorWithWhite(0.13, 1.0);

void paintWebView(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& webView = static_cast<const WebView&>(view);
    const Rect b = view.bounds();
    // A web view without its own background shows a white page.
    if (!webView.backgroundColor())
        fillRect(cr, b, Color::whiteColor());
    const WebPage& page = context.webPageFor(view, webView.pageContent());
    cairo_save(cr);
    // Clips to the bounds, so text below the bounds is not drawn; the save and restore take the
    // clip off again for what is painted afterwards.
    cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
    cairo_clip(cr);
    // Uses the same width, margin and line spacing as the measurer and link locator in
    // WebPage.cpp, so scroll heights and tapped links match the painting.
    TextEngine::shared().paintMarkup(cr, page.markup, b.width() - 2.0 * WebPage::kMargin,
                                     {WebPage::kMargin, WebPage::kMargin}, kWebText, WebPage::kLineSpacing);
    cairo_restore(cr);
}

} // namespace

ViewPainter webViewPainter() {
    // Supplies only content, leaving every other part of the painter to the defaults.
    return {.paintContent = paintWebView};
}

} // namespace platform
