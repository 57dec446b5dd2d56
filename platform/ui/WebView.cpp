/*
 * Loads pages from file URLs into a view and keeps back and forward lists of requests. Every load
 * (by the application, a link, a tap, a form, a reload or history) goes through navigate, which
 * asks the delegate and then calls load. load reads the file and replaces the page, drops the
 * cached height and scrolls to the top. The history lists change only after a load succeeds. Links
 * are resolved against the shown page's file path by local helpers that encode, decode and fold
 * paths. The page measurer and link locator are process-wide callbacks shared by every web view;
 * they set the content size, the scroll limits and what a tap reaches.
 */
#include "platform/ui/WebView.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform {

namespace {

constexpr const char* kFileScheme = "file";

// Bytes kept as they are in an encoded path: letters, digits and the listed punctuation, including
// '/' so that segments survive.
bool isPathCharacter(unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~' || c == '!' ||
           c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ',' ||
           c == ';' || c == '=' || c == ':' || c == '@';
}

// Every other byte becomes '%' and two upper-case hex digits of its value, so a space becomes
// "%20". Each byte of a multi-byte UTF-8 character is escaped separately.
std::string encodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (isPathCharacter(c)) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The file path of a file URL ("file:///a/b.html" or "file://localhost/a/b.html"), without query
// or fragment; nothing for another kind of URL.
std::optional<std::string> filePath(const URL& url) {
    if (url.scheme() != kFileScheme)
        return std::nullopt;
    // Drops "file:", so the text starts at the authority's "//"; query and fragment are cut before
    // the host is checked.
    std::string text = url.absoluteString().substr(std::string(kFileScheme).size() + 1);
    text = text.substr(0, text.find_first_of("?#"));
    if (text.rfind("//", 0) != 0)
        return std::nullopt;
    text = text.substr(2);
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // Only an empty host or "localhost" is accepted; any other host gives nothing.
    const std::string host = text.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    const std::string path = percentDecode(text.substr(slash));
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// True only for a leading letter followed by letters, digits, '+', '.' or '-' up to a ':'. So
// "mailto:x" counts, while "a/b:c" and "page.html" do not and are resolved as relative.
bool hasScheme(const std::string& href) {
    if (href.empty() || !std::isalpha(static_cast<unsigned char>(href[0])))
        return false;
    for (char c : href) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-')
            return false;
    }
    return false;
}

// Folds "." and ".." segments of an absolute path.
std::string normalizePath(const std::string& path) {
    std::vector<std::string> parts;
    // Starts after the leading slash. Example "/a/./b/../c/": a is kept, "." is dropped, b is
    // popped by "..", c is kept, and the empty last part is kept so the trailing slash survives,
    // giving "/a/c/". Empty middle parts from "//" are dropped, and ".." at the root is ignored.
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != "." && !(part.empty() && end < path.size())) {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    // An empty input, or a path folded to nothing, gives the root.
    return out.empty() ? "/" : out;
}

std::string lowercase(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The value of an attribute of a tag (quoted or not), read from the original text; the lower-case
// copy finds the name.
std::optional<std::string> attributeValue(const std::string& lowerTag, const std::string& tag,
                                          const std::string& name) {
    // A hit of the name counts only when it starts a word, so "data-href" is passed over. A hit
    // with no '=' after optional spaces resumes the search from its end.
    size_t position = 0;
    while ((position = lowerTag.find(name, position)) != std::string::npos) {
        const bool startsWord =
            position == 0 || std::isspace(static_cast<unsigned char>(lowerTag[position - 1]));
        size_t i = position + name.size();
        position = i;
        if (!startsWord)
            continue;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        // A name whose '=' ends the tag has no value.
        if (i >= tag.size())
            return std::nullopt;
        // A quoted value runs to the matching quote, or to the end of the tag when that quote is
        // missing; an unquoted value stops at whitespace.
        if (tag[i] == '"' || tag[i] == '\'') {
            const size_t end = tag.find(tag[i], i + 1);
            return tag.substr(i + 1, end == std::string::npos ? end : end - i - 1);
        }
        size_t end = i;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])))
            ++end;
        return tag.substr(i, end - i);
    }
    return std::nullopt;
}

} // namespace

WebView::WebView() : WebView(Rect(0.0, 0.0, 320.0, 480.0)) {}

WebView::WebView(const Rect& frame) : View(frame) {}

WebView::~WebView() = default;

std::string WebView::debugDescription() const {
    // Empty before the first page has loaded.
    return m_request ? m_request->url().absoluteString() : std::string();
}

std::optional<URL> WebView::fileURLWithPath(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return URL::URLWithString(std::string(kFileScheme) + "://" + encodePath(path));
}

std::optional<URL> WebView::resolveLink(const std::string& href, const std::optional<URL>& base) {
    // An href with its own scheme is taken as it is, even without a base.
    if (hasScheme(href))
        return URL::URLWithString(href);
    if (!base)
        return std::nullopt;
    const std::string baseText = base->absoluteString();
    if (href.empty())
        return base;
    if (href.front() == '#')
        return URL::URLWithString(baseText.substr(0, baseText.find('#')) + href);
    const auto basePath = filePath(*base);
    if (!basePath)
        return std::nullopt; // only the pages of files are shown, so only their links resolve
    const std::string hrefPath = href.substr(0, href.find_first_of("?#"));
    const std::string rest = href.substr(hrefPath.size());
    std::string path;
    if (!hrefPath.empty() && hrefPath.front() == '/')
        path = hrefPath;
    else
        path = basePath->substr(0, basePath->rfind('/') + 1) + percentDecode(hrefPath);
    auto url = fileURLWithPath(normalizePath(path));
    if (!url)
        return std::nullopt;
    return rest.empty() ? url : URL::URLWithString(url->absoluteString() + rest);
}

void WebView::loadRequest(const URLRequest& request) {
    // Loads started by the application record the previous page in history, as link clicks do.
    navigate(request, WebViewNavigationType::Other, true);
}

bool WebView::clickLink(const std::string& href) {
    // Resolved relative to the current page; before the first load only hrefs with a scheme
    // resolve.
    auto url = resolveLink(href, m_request ? std::optional<URL>(m_request->url()) : std::nullopt);
    if (!url)
        return false;
    navigate(URLRequest(*url), WebViewNavigationType::LinkClicked, true);
    return true;
}

void WebView::submitForm(const URLRequest& request) {
    navigate(request, WebViewNavigationType::FormSubmitted, true);
}

// Re-reads the same request without adding a history entry.
void WebView::reload() {
    if (m_request)
        navigate(*m_request, WebViewNavigationType::Reload, false);
}

void WebView::goBack() {
    if (m_backList.empty())
        return;
    // The target is copied and the current request captured before navigate replaces it. navigate
    // runs without history, so the lists change only here and only after the load happened; a
    // refused or failed step leaves both lists as they were.
    const URLRequest target = m_backList.back();
    const auto current = m_request;
    if (!navigate(target, WebViewNavigationType::BackForward, false))
        return;
    m_backList.pop_back();
    if (current)
        m_forwardList.push_back(*current);
}

void WebView::goForward() {
    if (m_forwardList.empty())
        return;
    const URLRequest target = m_forwardList.back();
    const auto current = m_request;
    if (!navigate(target, WebViewNavigationType::BackForward, false))
        return;
    m_forwardList.pop_back();
    if (current)
        m_backList.push_back(*current);
}

bool WebView::navigate(const URLRequest& request, WebViewNavigationType type, bool keepHistory) {
    // The delegate is asked only when the view is owned by a shared_ptr, because it is handed an
    // owning pointer to the view.
    auto self = std::static_pointer_cast<WebView>(weak_from_this().lock());
    if (auto delegate = this->delegate(); delegate && self)
        if (!delegate->webViewShouldStartLoadWithRequest(self, request, type))
            return false;
    // Captured before load replaces the request. A successful load pushes the old page onto the
    // back list and clears the forward list; the first load records nothing.
    const auto previous = m_request;
    if (!load(request))
        return false;
    if (keepHistory && previous) {
        m_backList.push_back(*previous);
        m_forwardList.clear();
    }
    return true;
}

bool WebView::load(const URLRequest& request) {
    // A URL that names no local file path is refused and logged, and the current page stays.
    const auto path = filePath(request.url());
    if (!path) {
        Log::write("The web view shows only the application's files; not loaded: " +
                   request.url().absoluteString());
        return false;
    }
    auto content = readFile(*path);
    if (!content) {
        Log::write("The web view found no page at " + request.url().absoluteString());
        return false;
    }
    // The page is replaced only after a successful read. The cached height is dropped and the
    // bounds origin reset to zero, so the new page shows from its top.
    m_request = request;
    m_content = std::move(*content);
    m_measured.reset();
    setBounds({{0.0, 0.0}, bounds().size});
    setNeedsDisplay();
    return true;
}

namespace {

WebView::PageMeasurer& pageMeasurer() {
    // One measurer for the whole process, shared by every web view; empty until one is installed.
    static WebView::PageMeasurer measurer;
    return measurer;
}

} // namespace

void WebView::setPageMeasurer(PageMeasurer measurer) {
    pageMeasurer() = std::move(measurer);
}

namespace {

WebView::LinkLocator& linkLocator() {
    // One locator for the whole process, shared by every web view.
    static WebView::LinkLocator locator;
    return locator;
}

} // namespace

void WebView::setLinkLocator(LinkLocator locator) {
    linkLocator() = std::move(locator);
}

bool WebView::tapAt(Point point) {
    // No link can be found without a locator or a page. The point is in bounds coordinates, which
    // include the scroll offset, so it is already measured from the page's top left.
    if (!linkLocator() || m_content.empty())
        return false;
    const auto href = linkLocator()(m_content, bounds().width(), point);
    return href && clickLink(*href);
}

Size WebView::contentSize() const {
    const double width = bounds().width();
    if (!pageMeasurer() || m_content.empty())
        return {width, 0.0};
    // Cached per width: the measurer runs again only when the view's width changed or a new page
    // cleared the cache.
    if (!m_measured || m_measured->first != width)
        m_measured = std::make_pair(width, pageMeasurer()(m_content, width));
    return {width, m_measured->second};
}

void WebView::setContentOffset(Point offset) {
    // Example: a 1000-point page in a 480-point-high view allows offsets 0 to 520, so 600 becomes
    // 520. A page shorter than the view allows only 0, and a NaN or infinite y becomes 0. The
    // horizontal offset is always 0.
    const double maximum = std::max(0.0, contentSize().height - bounds().height());
    const double y = std::isfinite(offset.y) ? std::clamp(offset.y, 0.0, maximum) : 0.0;
    // No redraw when the clamped offset equals the current one.
    if (y == bounds().minY())
        return;
    setBounds({{0.0, y}, bounds().size});
    setNeedsDisplay();
}

std::string WebView::pageTitle() const {
    // Searched in a lower-case copy so tag case does not matter. The title text is taken from the
    // original at the same positions, unchanged. A missing opening or closing tag gives an empty
    // title.
    const std::string lower = lowercase(m_content);
    const size_t open = lower.find("<title");
    if (open == std::string::npos)
        return {};
    const size_t start = lower.find('>', open);
    const size_t end = start == std::string::npos ? start : lower.find("</title", start);
    if (end == std::string::npos)
        return {};
    return m_content.substr(start + 1, end - start - 1);
}

std::vector<std::string> WebView::links() const {
    const std::string lower = lowercase(m_content);
    std::vector<std::string> result;
    size_t position = 0;
    // "<a" counts only when whitespace follows, so "<abbr" and a bare "<a>" are skipped. The tag
    // runs to the next '>' or to the end of the text, and anchors without an href add nothing.
    while ((position = lower.find("<a", position)) != std::string::npos) {
        position += 2;
        if (position >= lower.size() || !std::isspace(static_cast<unsigned char>(lower[position])))
            continue;
        const size_t tagEnd = lower.find('>', position);
        const std::string tag =
            lower.substr(position, tagEnd == std::string::npos ? tagEnd : tagEnd - position);
        // Lower-casing keeps lengths, so the same range of the original text yields the value with
        // its case intact.
        if (auto value = attributeValue(tag, m_content.substr(position, tag.size()), "href"))
            result.push_back(*value);
    }
    return result;
}

} // namespace platform
