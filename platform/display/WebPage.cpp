/*
 * Turns a bundled HTML string into Pango markup for the painter, together with the byte ranges of
 * its links in the page's plain text. `fromHTML` scans the HTML once and feeds `FlowBuilder` text,
 * line and block breaks, and spans. `FlowBuilder` collapses whitespace and escapes markup
 * characters. It keeps a plain copy of the text in step with the markup, so that a link's range
 * counts bytes of the text a layout reports rather than bytes of markup. The measurer and link
 * locator given to `WebView` rebuild the page and lay it out with the painter's width, margin and
 * line spacing, so heights and tapped links agree with what is painted.
 */
#include "platform/display/WebPage.h"

#include "platform/display/TextEngine.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// Each byte goes through unsigned char, since std::tolower on a negative char value is undefined;
// the length of the text never changes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The value of an attribute of a tag's text (`a href="..."`), or nothing.
std::string attribute(const std::string& tag, const std::string& name) {
    // The name is searched for in a lowercased copy, so `HREF=` matches too, while the value is
    // cut from the original tag and keeps its case; the offsets agree because lowercasing keeps
    // the length.
    const std::string low = lower(tag);
    size_t at = low.find(name + "=");
    if (at == std::string::npos)
        return {};
    // Steps past the name and '='. For `a href="x"`, the match is at 2, so `at` becomes 7, the
    // opening quote.
    at += name.size() + 1;
    // `a href=` with nothing after it yields an empty value.
    if (at >= tag.size())
        return {};
    const char quote = tag[at];
    // A quoted value runs to the matching quote, or to the tag's end when there is none: `a
    // href='/p.html'` gives "/p.html".
    if (quote == '"' || quote == '\'') {
        const size_t end = tag.find(quote, at + 1);
        return tag.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    // An unquoted value ends at whitespace or '>'.
    size_t end = at;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
        ++end;
    return tag.substr(at, end - at);
}

// An entity at the text's position (after '&'): its text and length, or nothing.
bool decodeEntity(const std::string& html, size_t at, std::string& out, size_t& length) {
    // `at` is the '&'. The ';' must come within 10 bytes of it, or the '&' is not taken as an
    // entity. For "&amp;" at 0, `end` is 4, the name is "amp" and the length is 5.
    const size_t end = html.find(';', at);
    if (end == std::string::npos || end - at > 10)
        return false;
    const std::string name = html.substr(at + 1, end - at - 1);
    static const std::pair<const char*, const char*> named[] = {{"amp", "&"},
                                                                {"lt", "<"},
                                                                {"gt", ">"},
                                                                {"quot", "\""},
                                                                {"apos", "'"},
                                                                {"nbsp", " "},
                                                                {"copy", "\xC2\xA9"},
                                                                {"mdash", "\xE2\x80\x94"},
                                                                {"ndash", "\xE2\x80\x93"}};
    for (const auto& [key, value] : named)
        if (name == key) {
            out = value;
            length = end - at + 1;
            return true;
        }
    // "&#65;" is read as decimal and "&#x41;" as hexadecimal; strtol stops at the first non-digit,
    // so "&#;" gives 0.
    if (!name.empty() && name[0] == '#') {
        const long code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                              ? std::strtol(name.c_str() + 2, nullptr, 16)
                              : std::strtol(name.c_str() + 1, nullptr, 10);
        // Zero, negative values and values above the last Unicode code point are refused, and the
        // caller keeps the '&' as text.
        if (code <= 0 || code > 0x10FFFF)
            return false;
        std::string utf8;
        const auto c = static_cast<unsigned long>(code);
        // Encodes the code point as UTF-8 in one to four bytes by its range. For 233 (0xE9), which
        // is below 0x800, the bytes are 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9.
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
        out = utf8;
        length = end - at + 1;
        return true;
    }
    return false;
}

// Builds the markup and the plain text side by side, so that links can be found by text index.
class FlowBuilder {
public:
    // A run of whitespace becomes one pending space, dropped at a line's start and written only
    // before the next visible character. "  a \n b" at the start of a line gives "a b", and spaces
    // before a break vanish.
    void text(const std::string& plain) {
        for (char c : plain) {
            const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
            if (space) {
                if (!m_atLineStart && !m_pendingSpace)
                    m_pendingSpace = true;
                continue;
            }
            flushSpace();
            appendEscaped(c);
            m_atLineStart = false;
        }
    }
    // A pending space before the break is dropped, so no line ends in a space.
    void breakLine() {
        m_pendingSpace = false;
        raw("\n", "\n");
        m_atLineStart = true;
    }
    // Ends the block with an empty line after it (none at the very top).
    void endBlock() {
        m_pendingSpace = false;
        // Nothing is added before the first text, so the page never opens with an empty line.
        if (m_plain.empty())
            return;
        // Adds newlines only until two stand in a row, so repeated block ends, such as `</p><p>`,
        // leave one empty line. After "text" two newlines are added; after a `breakLine` only one
        // more is added.
        while (m_trailingNewlines < 2)
            raw("\n", "\n");
        m_atLineStart = true;
    }
    // Spans go into the markup only, so they never shift the text indices of links.
    void openSpan(const std::string& attributes) { m_markup += "<span " + attributes + ">"; }
    void closeSpan() { m_markup += "</span>"; }
    // Counts a pending space as if written, as it will be before the next visible character.
    size_t textSize() const { return m_plain.size() + (m_pendingSpace ? 1 : 0); }
    void flushSpace() {
        if (m_pendingSpace) {
            raw(" ", " ");
            m_pendingSpace = false;
        }
    }
    // Trims trailing newlines from both strings together, keeping them the same length at the end;
    // only the markup is returned.
    std::string finish() {
        while (!m_markup.empty() && m_markup.back() == '\n' && !m_plain.empty() && m_plain.back() == '\n') {
            m_markup.pop_back();
            m_plain.pop_back();
        }
        return m_markup;
    }

private:
    // Only an append of exactly one newline raises the count of trailing newlines; any other text
    // resets it to 0.
    void raw(const std::string& markup, const std::string& plain) {
        m_markup += markup;
        m_plain += plain;
        m_trailingNewlines = plain == "\n" ? m_trailingNewlines + 1 : 0;
    }
    // An escaped character is one byte of plain text but several bytes of markup, which is why the
    // plain text is kept apart from the markup.
    void appendEscaped(char c) {
        switch (c) {
        case '&':
            raw("&amp;", "&");
            break;
        case '<':
            raw("&lt;", "<");
            break;
        case '>':
            raw("&gt;", ">");
            break;
        default:
            raw(std::string(1, c), std::string(1, c));
        }
    }

    std::string m_markup;
    std::string m_plain;
    bool m_pendingSpace = false;
    // Starts true, so whitespace at the top of the page is dropped.
    bool m_atLineStart = true;
    int m_trailingNewlines = 0;
};

} // namespace

WebPage WebPage::fromHTML(const std::string& html) {
    WebPage page;
    FlowBuilder flow;
    // Holds one tag name and does not track nesting of the same tag.
    std::string skipUntil; // the end tag of a part that shows nothing (head, style, script)
    std::optional<Link> openLink;
    int listDepth = 0;
    size_t at = 0;
    // Each pass handles one tag, comment, run of text or entity.
    while (at < html.size()) {
        const char c = html[at];
        if (c == '<') {
            const size_t end = html.find('>', at);
            // A '<' without a matching '>' ends the parse; the rest of the HTML is dropped.
            if (end == std::string::npos)
                break;
            std::string tag = html.substr(at + 1, end - at - 1);
            at = end + 1;
            if (tag.rfind("!--", 0) == 0) {
                // The search restarts just after the '<', so a comment holding a '>', as in "<!--
                // a > b -->", runs to its real "-->"; an unclosed comment swallows the rest.
                const size_t close = html.find("-->", at - 1 - tag.size());
                at = close == std::string::npos ? html.size() : close + 3;
                continue;
            }
            const bool closing = !tag.empty() && tag[0] == '/';
            // A closing tag loses its '/', and the name is cut at whitespace or '/', so "BR/" and
            // "br" both become "br".
            std::string name = lower(tag.substr(closing ? 1 : 0));
            name = name.substr(0, name.find_first_of(" \t\n/"));
            // Inside a skipped part, only the end tag of the same name matters.
            if (!skipUntil.empty()) {
                if (closing && name == skipUntil)
                    skipUntil.clear();
                continue;
            }
            if (!closing && (name == "head" || name == "style" || name == "script" || name == "title")) {
                skipUntil = name;
                continue;
            }
            if (name == "h1" || name == "h2" || name == "h3" || name == "h4") {
                if (!closing) {
                    flow.endBlock();
                    // Pango sizes are in 1024ths of a point: 20480 is 20 pt for h1, 16384 is 16 pt
                    // for h2, and h3 and h4 share 15 pt.
                    const char* size = name == "h1" ? "20480" : name == "h2" ? "16384" : "15360";
                    flow.openSpan(std::string("weight=\"bold\" size=\"") + size + "\"");
                } else {
                    flow.closeSpan();
                    flow.endBlock();
                }
            } else if (name == "p" || name == "div") {
                flow.endBlock();
            } else if (name == "br") {
                flow.breakLine();
            } else if (name == "ul" || name == "ol") {
                // Kept at 0 or above, so a stray `</ul>` does not make later lists count as
                // nested.
                listDepth = std::max(0, listDepth + (closing ? -1 : 1));
                flow.endBlock();
            } else if (name == "li" && !closing) {
                flow.breakLine();
                // Items of a list nested more than one deep get the other bullet.
                flow.text(listDepth > 1 ? "   \xE2\x97\xA6 " : "\xE2\x80\xA2 ");
            } else if (name == "b" || name == "strong") {
                closing ? flow.closeSpan() : flow.openSpan("weight=\"bold\"");
            } else if (name == "i" || name == "em") {
                closing ? flow.closeSpan() : flow.openSpan("style=\"italic\"");
            } else if (name == "a") {
                if (!closing) {
                    // The pending space is written before the link starts, so `start` is the
                    // link's first visible byte rather than the space in front of it.
                    flow.flushSpace();
                    openLink = Link{flow.textSize(), 0, attribute(tag, "href")};
                    flow.openSpan("foreground=\"#0a60c8\" underline=\"single\"");
                } else if (openLink) {
                    flow.closeSpan();
                    openLink->end = flow.textSize();
                    page.links.push_back(*openLink);
                    openLink.reset();
                }
            }
            continue;
        }
        // Text inside a skipped part is passed over byte by byte until the next '<'.
        if (!skipUntil.empty()) {
            ++at;
            continue;
        }
        // Takes the text up to the next tag or entity in one piece.
        size_t next = html.find_first_of("<&", at);
        if (next == std::string::npos)
            next = html.size();
        if (next > at) {
            flow.text(html.substr(at, next - at));
            at = next;
        }
        if (at < html.size() && html[at] == '&') {
            std::string decoded;
            size_t length = 0;
            if (decodeEntity(html, at, decoded, length)) {
                flow.text(decoded);
                at += length;
            } else {
                flow.text("&");
                ++at;
            }
        }
    }
    page.markup = flow.finish();
    return page;
}

namespace {

// The link of the page laid out at the width under a point from the page's top left.
std::optional<std::string> pageLinkAt(const std::string& html, double width, Point point) {
    // The text is laid out at the page width less both margins, and the point is shifted by the
    // margin, as the painter places the flow. The returned index is compared with link ranges in
    // bytes of plain text, half-open; a negative index means no text is under the point.
    const WebPage page = WebPage::fromHTML(html);
    const int index = TextEngine::shared().markupIndexAtPoint(
        page.markup, width - 2.0 * WebPage::kMargin, WebPage::kLineSpacing,
        {point.x - WebPage::kMargin, point.y - WebPage::kMargin});
    if (index < 0)
        return std::nullopt;
    for (const auto& link : page.links)
        if (size_t(index) >= link.start && size_t(index) < link.end)
            return link.href;
    return std::nullopt;
}

} // namespace

void installWebPageMeasurement() {
    WebView::setPageMeasurer([](const std::string& html, double width) {
        const WebPage page = WebPage::fromHTML(html);
        // The height of the text plus the top and bottom margins: text 400 high gives a page 432
        // high.
        return TextEngine::shared().markupHeight(page.markup, width - 2.0 * WebPage::kMargin,
                                                 WebPage::kLineSpacing) +
               2.0 * WebPage::kMargin;
    });
    WebView::setLinkLocator(pageLinkAt);
}

std::optional<std::string> linkAtPoint(const WebView& webView, Point point) {
    // The view's bounds width is the page width; the point stays in the view's own coordinates.
    return pageLinkAt(webView.pageContent(), webView.bounds().width(), point);
}

} // namespace platform
