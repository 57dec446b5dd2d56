// The account page (ten captioned rows from the service, loaded once by its loading row) and the
// about page (the app's own page; links open outside the app).
#include "tests/app/SignedInFixture.h"
#include "tests/app/LocalizedTexts.h"

#include "app/screens/AboutViewController.h"
#include "app/screens/AccountViewController.h"
#include "app/screens/LoadingCell.h"
#include "fleet-service/FleetAnswers.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/WebView.h"

using namespace platform;

namespace {

// Fixture for the account and about pages, reached through the signed-in main menu. The helpers
// read whichever screen is in front at the moment they run.
class AccountAndAbout : public SignedInTest {
protected:
    // Null when the front screen is not the account page.
    std::shared_ptr<TableView> accountTable() const {
        auto account = frontScreen<AccountViewController>();
        return account ? account->infoTableView.lock() : nullptr;
    }

    void waitForAccountRows(long rows) {
        // Waits until the load has finished and the row count matches, then drains pending
        // answers. An assertion failure here ends only this helper, not the calling test.
        ASSERT_TRUE(ui.runUntil([&] {
            auto account = frontScreen<AccountViewController>();
            return account && !account->isLoading() && accountTable()->numberOfRowsInSection(0) == rows;
        }));
        ASSERT_TRUE(ui.runUntilAnswered());
    }

    // Value and caption of each row in view.
    std::vector<std::pair<std::string, std::string>> accountRows() const {
        std::vector<std::pair<std::string, std::string>> rows;
        // Only visible cells are read. A cell without a detail label yields "-", so it differs
        // from an empty value, which reads as "".
        for (const auto& cell : accountTable()->visibleCells())
            rows.emplace_back(cell->textLabel()->text(),
                              cell->detailTextLabel() ? cell->detailTextLabel()->text() : "-");
        return rows;
    }

    // On a phone the pages show the menu button and no Cancel.
    static void expectMenuButton(const std::shared_ptr<ViewController>& page) {
        // Requiring an image item that is not a system item rules out a system button such as
        // Cancel.
        auto left = page->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(left);
        EXPECT_FALSE(left->systemItem());
        ASSERT_TRUE(left->image());
        EXPECT_EQ(left->image()->name(), "NavMenu");
    }
};

TEST_F(AccountAndAbout, theAccountPageAsksOnceAndShowsTenCaptionedRows) {
    signInOn("phone-47");
    // The /user answer is held so that the loading row can be inspected while the request runs.
    holdAnswers("/user");
    chooseMenuItem(1);
    auto account = frontScreen<AccountViewController>();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->title(), localized("Account"));
    expectMenuButton(account);

    waitForHeldAnswers(1);
    auto table = accountTable();
    // Reloading while the answer is held must neither add rows nor send another request. The
    // single request is checked at the end of the test.
    for (int i = 0; i < 3; ++i)
        table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(showsLoadingRow(table));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), LoadingCell::kHeight);
    releaseAnswers();
    waitForAccountRows(10);

    const auto holder = service->fleet().accountHolder();
    // Both address lines share the "Address" caption, and the order follows the table's rows.
    const std::vector<std::pair<std::string, std::string>> expected{
        {holder.name, localized("Name")},
        {holder.companyName, localized("Company")},
        {holder.statusDescription, localized("Status")},
        {holder.address1, localized("Address")},
        {holder.address2, localized("Address")},
        {holder.vat, localized("VAT ID")},
        {holder.sms, localized("SMS")},
        {holder.gsm, localized("Phone")},
        {holder.mail, localized("Mail")},
        {holder.expirationDate, localized("Expiration date")}};
    EXPECT_EQ(accountRows(), expected);
    for (long row = 0; row < 10; ++row)
        EXPECT_EQ(table->rectForRowAtIndexPath({0, row}).height(), AccountViewController::kInfoRowHeight);

    // One request with no parameters; coming into view again loads nothing.
    coverAndUncover(account->navigationController());
    const auto requests = requestsFor("/user");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].query.empty());
}

TEST_F(AccountAndAbout, accountFailuresLeaveNoRowsAndEmptyValuesKeepTheirCaption) {
    signInOn("phone-47");
    struct Case {
        const char* what;
        std::optional<int> status;
        bool emptyCompany;
        long rows;
    };
    for (const auto& c :
         {Case{"a failed request", 500, false, 0}, Case{"an empty company name", {}, true, 10}}) {
        SCOPED_TRACE(c.what);
        // Both cases run in one session. Clearing the journal makes the request count below cover
        // only the current case, so each choice of the menu item must send exactly one /user
        // request.
        service->journal().clear();
        fleet::Fault fault;
        fault.path = "/user";
        fault.status = c.status;
        // The second case sets no status and replaces the body with an account whose company name
        // is empty, and it expects all ten rows.
        if (c.emptyCompany) {
            auto holder = service->fleet().accountHolder();
            holder.companyName.clear();
            fault.body = fleet::FleetAnswers::user(holder);
        }
        service->faults().add(fault);
        chooseMenuItem(1);
        waitForAccountRows(c.rows);
        // Covering and uncovering the page must not reload it: the row and request counts stay as
        // they were.
        coverAndUncover(frontScreen<AccountViewController>()->navigationController());
        EXPECT_EQ(accountTable()->numberOfRowsInSection(0), c.rows);
        EXPECT_EQ(requestsFor("/user").size(), 1u);
        if (c.emptyCompany) {
            EXPECT_EQ(accountRows().at(1), (std::pair<std::string, std::string>{"", localized("Company")}));
        }
    }
}

TEST_F(AccountAndAbout, theAboutPageShowsItsOwnPageAndOpensLinksOutside) {
    signInOn("phone");
    chooseMenuItem(2);
    auto about = frontScreen<AboutViewController>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->title(), "About");
    expectMenuButton(about);
    auto webView = about->aboutWebView.lock();
    ASSERT_TRUE(webView);
    ASSERT_TRUE(webView->request());
    const std::string page = webView->request()->url().absoluteString();
    // The page is a local file. "/about.html" is 11 characters long, which is why the offset is
    // 11.
    EXPECT_EQ(page.substr(0, 7), "file://");
    EXPECT_EQ(page.substr(page.size() - 11), "/about.html");
    EXPECT_FALSE(webView->links().empty());

    // A tapped link goes to the desktop's opener; the page stays. The page's own loads go on.
    const std::string link = webView->links().back();
    // Clicking the last link must hand it to the desktop's URL opener exactly once while the web
    // view keeps its own page. A reload afterwards stays on that page and opens nothing more.
    ASSERT_TRUE(webView->clickLink(link));
    ui.runUntilIdle();
    EXPECT_EQ(ui.openedURLs(), std::vector<std::string>{link});
    EXPECT_EQ(webView->request()->url().absoluteString(), page);
    webView->reload();
    EXPECT_EQ(webView->request()->url().absoluteString(), page);
    EXPECT_EQ(ui.openedURLs().size(), 1u);
}

} // namespace
