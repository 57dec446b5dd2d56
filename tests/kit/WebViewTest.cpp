/*
 * Tests a web view that loads local HTML files, reads their title and links, and asks its delegate
 * before every navigation. The fixture writes two pages into a directory whose name contains a
 * space, so their file URLs carry it percent-encoded. The fixture's delegate records each question
 * with its navigation type and refuses clicked links, keeping them in openedOutside. The tests
 * cover each navigation type, how links resolve against a base URL, and loads that find nothing to
 * load.
 */
#include "KitFixture.h"

#include "platform/foundation/DataRoot.h"
#include "platform/ui/WebView.h"

#include <gmock/gmock.h>

#include <filesystem>

using namespace platform;
using ::testing::ElementsAre;

namespace {

// Lets the web view load its own pages and sends clicked links elsewhere, as the about page does.
class Delegate : public WebViewDelegate {
public:
    // Every load the delegate was asked about, in order, as URL string and navigation type.
    std::vector<std::pair<std::string, WebViewNavigationType>> asked;
    std::vector<std::string> openedOutside;

    // Refusing only LinkClicked lets loads by code, reloads, form submissions and back/forward
    // steps go ahead, while clicked links stay on the page.
    bool webViewShouldStartLoadWithRequest(const std::shared_ptr<WebView>&, const URLRequest& request,
                                           WebViewNavigationType type) override {
        asked.emplace_back(request.url().absoluteString(), type);
        if (type == WebViewNavigationType::LinkClicked) {
            openedOutside.push_back(request.url().absoluteString());
            return false;
        }
        return true;
    }
};

class WebViewTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        dir = dataRoot() / "web pages";
        // The page mixes tag case, quote styles, an extra attribute and an anchor with no href;
        // the link list expects only the two href values, in page order.
        writeFileAtomically(
            dir / "about.html",
            "<html><head><title>About</title></head><body>"
            "<a href=\"https://fleet.example.com/help\">Help</a> "
            "<A class='x' HREF='terms.html#top'>Terms</A> <a name=here>anchor</a></body></html>");
        writeFileAtomically(dir / "terms.html", "<html><title>Terms</title></html>");
        web = std::make_shared<WebView>();
        delegate = std::make_shared<Delegate>();
        web->setDelegate(delegate);
    }

    URLRequest page(const std::string& name) {
        // The dereference depends on the path being absolute, since fileURLWithPath gives nothing
        // for a relative path.
        return URLRequest(*WebView::fileURLWithPath((dir / name).string()));
    }

    std::filesystem::path dir;
    std::shared_ptr<WebView> web;
    std::shared_ptr<Delegate> delegate;
};

} // namespace

TEST_F(WebViewTest, asksTheDelegateBeforeEachLoad) {
    web->loadRequest(page("about.html"));
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].second, WebViewNavigationType::Other);
    // The space in the directory name shows up as %20 in the asked-for URL.
    EXPECT_NE(delegate->asked[0].first.find("web%20pages/about.html"), std::string::npos);
    EXPECT_EQ(web->pageTitle(), "About");
    EXPECT_THAT(web->links(), ElementsAre("https://fleet.example.com/help", "terms.html#top"));

    // A clicked link is asked for as such; refused, the page stays.
    ASSERT_TRUE(kitdriver::clickLink(web, "https://fleet.example.com/help"));
    EXPECT_THAT(delegate->openedOutside, ElementsAre("https://fleet.example.com/help"));
    EXPECT_EQ(web->pageTitle(), "About");
    // A link that is not on the page cannot be clicked, and it adds no question to the delegate's
    // log.
    EXPECT_FALSE(kitdriver::clickLink(web, "https://elsewhere.example.com/"));

    // The other kinds of loads are asked for with their own types.
    web->reload();
    // submitForm and goBack really navigate: the title follows each load.
    web->submitForm(page("terms.html"));
    EXPECT_EQ(web->pageTitle(), "Terms");
    web->goBack();
    EXPECT_EQ(web->pageTitle(), "About");
    // Going back from the terms page leaves it ahead in the history.
    EXPECT_TRUE(web->canGoForward());
    // Five questions: the first load, the refused click, the reload, the form submission and the
    // back step.
    ASSERT_EQ(delegate->asked.size(), 5u);
    EXPECT_EQ(delegate->asked[2].second, WebViewNavigationType::Reload);
    EXPECT_EQ(delegate->asked[3].second, WebViewNavigationType::FormSubmitted);
    EXPECT_EQ(delegate->asked[4].second, WebViewNavigationType::BackForward);
}

TEST_F(WebViewTest, relativeLinksResolveAgainstThePage) {
    // With no delegate every navigation goes ahead, so the clicked link loads the terms page.
    web->setDelegate(nullptr);
    web->loadRequest(page("about.html"));
    ASSERT_TRUE(web->clickLink("terms.html#top"));
    EXPECT_EQ(web->pageTitle(), "Terms");
    // The fragment of the clicked link stays on the request URL after the resolved file path.
    EXPECT_EQ(web->request()->url().absoluteString(),
              WebView::fileURLWithPath((dir / "terms.html").string())->absoluteString() + "#top");
    const auto base = WebView::fileURLWithPath("/a/b/page.html");
    // With base /a/b/page.html, ".." climbs from /a/b to /a, giving /a/c/d.html.
    EXPECT_EQ(WebView::resolveLink("../c/d.html", base)->absoluteString(), "file:///a/c/d.html");
    // A leading slash resolves from the root, a bare fragment keeps the page path, and a link with
    // its own scheme is kept as written.
    EXPECT_EQ(WebView::resolveLink("/x.html", base)->absoluteString(), "file:///x.html");
    EXPECT_EQ(WebView::resolveLink("#part", base)->absoluteString(), "file:///a/b/page.html#part");
    EXPECT_EQ(WebView::resolveLink("mailto:fleet@example.com", base)->absoluteString(),
              "mailto:fleet@example.com");
    // Without a base a relative link resolves to nothing.
    EXPECT_FALSE(WebView::resolveLink("page.html", std::nullopt));
    EXPECT_FALSE(WebView::fileURLWithPath("relative/path.html"));
}

TEST_F(WebViewTest, aMissingPageLoadsNothing) {
    web->loadRequest(page("about.html"));
    web->loadRequest(page("missing.html"));
    web->loadRequest(URLRequest(*URL::URLWithString("https://fleet.example.com/")));
    EXPECT_EQ(web->pageTitle(), "About");
    // Neither the missing file nor the https URL loaded, so the About page stays and no history
    // entry was added.
    EXPECT_FALSE(web->canGoBack());

    auto fresh = std::make_shared<WebView>();
    fresh->loadRequest(page("missing.html"));
    // A view whose only load failed keeps no request and empty content.
    EXPECT_FALSE(fresh->request());
    EXPECT_TRUE(fresh->pageContent().empty());
}
