#pragma once

#include "platform/net/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class WebView;

// What started a load.
enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Asked before each load of the web view whether it may happen.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(const std::shared_ptr<WebView>& webView,
                                                   const URLRequest& request,
                                                   WebViewNavigationType navigationType) {
        (void)webView;
        (void)request;
        (void)navigationType;
        return true;
    }
};

// Shows HTML pages of the application's own files (file URLs). Before each load, however it was
// started, the delegate (held weakly) is asked. A file that cannot be read, and a page of
// another scheme (this stand-in fetches nothing from the network), loads nothing: the page shown
// stays, and the failure is logged. Main thread only.
class WebView : public View {
public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::string className() const override { return "WebView"; }
    std::string debugDescription() const override;

    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { m_delegate = delegate; }

    // A load started by the application.
    void loadRequest(const URLRequest& request);
    // The user's tap on a link of the page: the address is taken relative to the page's URL.
    // False when it makes no URL.
    bool clickLink(const std::string& href);
    // A tap at a point of the view (its own coordinates, the scroll offset included): a link
    // painted there is clicked. False when no link is there.
    bool tapAt(Point point);
    // The page sends a form to the URL.
    void submitForm(const URLRequest& request);
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const { return !m_backList.empty(); }
    bool canGoForward() const { return !m_forwardList.empty(); }

    // The page shown: its request, its HTML text, its title and the addresses of its links in
    // their order; nothing and empty texts before the first load.
    const std::optional<URLRequest>& request() const { return m_request; }
    const std::string& pageContent() const { return m_content; }
    std::string pageTitle() const;
    std::vector<std::string> links() const;

    // Scrolling, as a table scrolls: the offset stays between the top and the end of the page as
    // laid out. A new page shows from its top.
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    // As wide as the view; as high as the measurer lays the page out (0 without one).
    Size contentSize() const;

    // Lays a page's HTML out at a width and gives its height: installed by a front end that paints
    // pages, so that scrolling stops where the painted page ends.
    using PageMeasurer = std::function<double(const std::string& html, double width)>;
    static void setPageMeasurer(PageMeasurer measurer);
    // Finds the address of the link that a page's HTML, laid out at a width, shows at a point (from
    // the page's top left): installed by the same front end, so that a tap reaches the link it
    // sees. Without one no tap finds a link.
    using LinkLocator =
        std::function<std::optional<std::string>(const std::string& html, double width, Point point)>;
    static void setLinkLocator(LinkLocator locator);

    // The file URL of a path (percent-encoded), or nothing for a path that is not absolute.
    static std::optional<URL> fileURLWithPath(const std::string& path);
    // The address taken relative to the base URL (a link of a page), or nothing.
    static std::optional<URL> resolveLink(const std::string& href, const std::optional<URL>& base);

private:
    // Asks the delegate, then loads; false when the delegate refused.
    bool navigate(const URLRequest& request, WebViewNavigationType type, bool keepHistory);
    bool load(const URLRequest& request);

    std::weak_ptr<WebViewDelegate> m_delegate;
    std::optional<URLRequest> m_request;
    std::string m_content;
    // The last measured width and height of the page shown.
    mutable std::optional<std::pair<double, double>> m_measured;
    std::vector<URLRequest> m_backList;
    std::vector<URLRequest> m_forwardList;
};

} // namespace platform
