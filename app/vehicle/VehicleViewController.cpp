/*
 * Builds the vehicle page's tabs from the storyboard, hands them to the embedded swipe container
 * and keeps the container, the tab bar and m_selectedTab pointing at the same tab, whichever side
 * the user moves. The date button opens a picker whose choice is posted to the tabs as a
 * "yyyy-MM-dd" day. While m_refreshFlag is set, the page polls the live request on a timer and
 * posts each answer, or its error, to the tabs. On entering the background it clears every tab and
 * stops the polling chain. On returning to the foreground it restarts polling and selects the
 * current tab again.
 */
#include "app/vehicle/VehicleViewController.h"

#include "app/screens/DetailPageViewController.h"
#include "app/vehicle/VehicleNotifications.h"
#include "model/LiveResponse.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarItem.h"
#include "service/API.h"

#include <string>

namespace {

// The app's bar colour, and the title colour of the selected tab item.
const platform::Color kTabBarColor = platform::Color::colorWithRed(0.67, 0.76, 0.80, 1.0);
const platform::Color kSelectedTitleColor = platform::Color::colorWithRed(0.23, 0.29, 0.35, 1.0);

// Appended to a tab's image name to give its selected image, so a tab image "X" pairs with
// "XSelected".
constexpr const char* kSelectedImageSuffix = "Selected";

bool isPhone() {
    // Any idiom other than Pad counts as a phone here, so the back button shows on every idiom
    // except Pad.
    return platform::Device::current().userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad;
}

// Images of the bar and the tab bar keep their own colours.
std::shared_ptr<platform::Image> originalImage(const std::string& name) {
    // A missing image gives nullptr, which the callers set as is.
    auto image = platform::Image::imageNamed(name);
    return image ? image->imageWithRenderingMode(platform::ImageRenderingMode::AlwaysOriginal) : nullptr;
}

} // namespace

// The container owns its delegate; this one holds the page weakly, so that a page whose container
// still names it is released all the same.
class VehicleViewController::ContainerDelegate : public platform::SwipeTabViewControllerDelegate {
public:
    explicit ContainerDelegate(std::weak_ptr<VehicleViewController> page) : m_page(std::move(page)) {}

    void swipeTabViewControllerDidScroll(const std::shared_ptr<platform::SwipeTabViewController>& container,
                                         size_t newIndex, size_t previousIndex) override {
        // Once the page is gone, scroll callbacks are dropped.
        if (auto page = m_page.lock())
            page->swipeTabViewControllerDidScroll(container, newIndex, previousIndex);
    }

private:
    std::weak_ptr<VehicleViewController> m_page;
};

VehicleViewController::~VehicleViewController() {
    // The page registered itself as observer, so removing by pointer ends both the background and
    // the foreground observation.
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void VehicleViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    if (m_vehicle)
        setTitle(m_vehicle->name);
    if (isPhone())
        showBackButton();
    auto self = std::static_pointer_cast<VehicleViewController>(shared_from_this());
    navigationItem()->setRightBarButtonItem(
        platform::BarButtonItem::withImage(originalImage(kDateImageName), platform::BarButtonItemStyle::Plain,
                                           self, &VehicleViewController::showDatePicker));
    // The picker opens on this date, so it starts as today.
    m_date = platform::Date::now();

    std::vector<std::shared_ptr<platform::ViewController>> pages;
    if (auto board = storyboard()) {
        for (const auto& tab : kTabs) {
            auto page = board->instantiate<DetailPageViewController>(tab.identifier);
            // A tab that does not instantiate as a DetailPageViewController is skipped, so the
            // container may hold fewer pages than kTabs.
            if (!page)
                continue;
            // The vehicle is set before the container receives the pages, so each tab has it
            // before its own loads run.
            page->setVehicle(m_vehicle);
            pages.push_back(page);
        }
    }
    // The scene embeds the container; it is the page's last child.
    if (!childViewControllers().empty())
        m_pagesContainer =
            std::dynamic_pointer_cast<platform::SwipeTabViewController>(childViewControllers().back());
    // Without a container, the built pages are not kept.
    if (m_pagesContainer)
        m_pagesContainer->setViewControllers(pages);

    auto tabBar = pagesTabBar.lock();
    if (tabBar && !tabBar->items().empty())
        tabBar->setSelectedItem(tabBar->items().front());
    // With no container, the page starts on index 0, for which tabAt then returns nullptr.
    m_selectedTab = m_pagesContainer ? m_pagesContainer->currentIndex() : 0;
    if (auto tab = tabAt(m_selectedTab))
        tab->tabSelected();

    if (tabBar) {
        const auto& items = tabBar->items();
        // Bounded by both counts, so a tab bar with fewer items than kTabs only styles the items
        // it has.
        for (size_t i = 0; i < kTabs.size() && i < items.size(); ++i) {
            const std::string name = kTabs[i].imageName;
            items[i]->setImage(originalImage(name));
            items[i]->setSelectedImage(originalImage(name + kSelectedImageSuffix));
        }
        // The title colours are set through the shared appearance, not on this bar's items.
        auto& appearance = platform::TabBarItem::appearance();
        platform::TitleTextAttributes normal;
        normal.foregroundColor = platform::Color::whiteColor();
        appearance.setTitleTextAttributes(normal, platform::ControlStateNormal);
        platform::TitleTextAttributes selected;
        selected.foregroundColor = kSelectedTitleColor;
        appearance.setTitleTextAttributes(selected, platform::ControlStateSelected);
        tabBar->setBarTintColor(kTabBarColor);
        tabBar->setTranslucent(false);
    }

    // The tabs registered for these while their views loaded above, so their handlers run first.
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<VehicleViewController> weak = self;
    center.addObserver(shared_from_this(), platform::kApplicationDidEnterBackgroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto page = weak.lock())
                               page->didEnterBackground();
                       });
    center.addObserver(shared_from_this(), platform::kApplicationWillEnterForegroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto page = weak.lock())
                               page->wilEnterForeground();
                       });
}

void VehicleViewController::viewWillAppear(bool animated) {
    PageViewController::viewWillAppear(animated);
    // Created once and reused across appearances.
    if (!m_containerDelegate)
        m_containerDelegate = std::make_shared<ContainerDelegate>(
            std::static_pointer_cast<VehicleViewController>(shared_from_this()));
    if (m_pagesContainer)
        m_pagesContainer->setDelegate(m_containerDelegate);
}

void VehicleViewController::viewDidAppear(bool animated) {
    PageViewController::viewDidAppear(animated);
    // Each appearance restarts the polling chain, which viewDidDisappear and didEnterBackground
    // stop.
    startPolling();
}

void VehicleViewController::viewWillDisappear(bool animated) {
    PageViewController::viewWillDisappear(animated);
    if (m_pagesContainer)
        m_pagesContainer->setDelegate(nullptr);
}

void VehicleViewController::viewDidDisappear(bool animated) {
    PageViewController::viewDidDisappear(animated);
    // A live answer arriving after this only ends the loading state: it posts nothing and
    // schedules no further poll.
    m_refreshFlag = false;
}

std::shared_ptr<DetailPageViewController> VehicleViewController::tabAt(size_t index) const {
    // Returns nullptr with no container, for an index past its pages, or for a page that is not a
    // DetailPageViewController.
    if (!m_pagesContainer || index >= m_pagesContainer->viewControllers().size())
        return nullptr;
    return std::dynamic_pointer_cast<DetailPageViewController>(m_pagesContainer->viewControllers()[index]);
}

void VehicleViewController::selectTab(size_t index) {
    m_selectedTab = index;
    if (auto tab = tabAt(index))
        tab->tabSelected();
}

void VehicleViewController::alignContainer(size_t index) {
    // Runs even when the index already matches, as long as a swipe is settling, so that swipe ends
    // on the tab the bar chose.
    if (m_pagesContainer && (m_pagesContainer->currentIndex() != index || m_pagesContainer->isSettling())) {
        // A swipe still settling ends inside this call; the tab bar has decided, so its
        // callbacks change nothing.
        m_followingTabBar = true;
        m_pagesContainer->selectIndex(index, false);
        m_followingTabBar = false;
    }
    auto tabBar = pagesTabBar.lock();
    // The bar item is set only when it differs, so the call is cheap when both sides already
    // agree.
    if (tabBar && index < tabBar->items().size() && tabBar->selectedItem() != tabBar->items()[index])
        tabBar->setSelectedItem(tabBar->items()[index]);
}

void VehicleViewController::tabBarDidSelectItem(const std::shared_ptr<platform::TabBar>& tabBar,
                                                const std::shared_ptr<platform::TabBarItem>& item) {
    const auto index = tabBar ? tabBar->indexOfItem(item) : std::nullopt;
    // Items that are not in the bar, or indices with no tab behind them, are ignored.
    if (!index || !tabAt(*index))
        return;
    // Tapping the current tab does not call tabSelected again, but the container is still aligned.
    if (*index != m_selectedTab)
        selectTab(*index);
    alignContainer(*index);
}

void VehicleViewController::swipeTabViewControllerDidScroll(
    const std::shared_ptr<platform::SwipeTabViewController>&, size_t newIndex, size_t previousIndex) {
    // m_followingTabBar is set while alignContainer moves the container, so those callbacks do not
    // select the tab a second time; a scroll that ends where it began changes nothing.
    if (m_followingTabBar || newIndex == previousIndex)
        return;
    if (newIndex != m_selectedTab)
        selectTab(newIndex);
    // Selecting from code does not call the tab bar's delegate.
    auto tabBar = pagesTabBar.lock();
    if (tabBar && newIndex < tabBar->items().size() && tabBar->selectedItem() != tabBar->items()[newIndex])
        tabBar->setSelectedItem(tabBar->items()[newIndex]);
}

void VehicleViewController::didEnterBackground() {
    m_refreshFlag = false;
    // Loops over every index in kTabs; indices with no tab give nullptr and are skipped.
    for (size_t i = 0; i < kTabs.size(); ++i)
        if (auto tab = tabAt(i))
            tab->clearTabSelected();
}

void VehicleViewController::wilEnterForeground() {
    // The tabs' own foreground handlers ran earlier and restored their day, so tabSelected here
    // finds it in place.
    startPolling();
    if (auto tab = tabAt(m_selectedTab))
        tab->tabSelected();
}

void VehicleViewController::showDatePicker(const platform::Sender& sender) {
    std::weak_ptr<VehicleViewController> weak =
        std::static_pointer_cast<VehicleViewController>(shared_from_this());
    // The sheet holds the page weakly; cancelling does nothing and leaves m_date as it was.
    platform::DatePickerSheet::showPickerWithTitle(
        platform::Bundle::mainBundle().localizedString(kDatePickerTitle), platform::DatePickerMode::Date,
        m_date,
        [weak](const std::shared_ptr<platform::DatePickerSheet>&, const platform::Date& selectedDate,
               const platform::Sender&) {
            auto page = weak.lock();
            if (!page)
                return;
            page->m_date = selectedDate;
            // kDayFormat gives the "yyyy-MM-dd" form that the tabs expect in
            // kVelmoroNotificationDate.
            const platform::DateFormatter formatter(kDayFormat);
            platform::NotificationCenter::defaultCenter().postNotification(
                kVelmoroNotificationDate, DateNotificationDay(formatter.stringFromDate(page->m_date)));
        },
        [](const std::shared_ptr<platform::DatePickerSheet>&) {}, sender);
}

void VehicleViewController::startPolling() {
    m_refreshFlag = true;
    // The pending timer is cancelled first, so only one polling chain runs; if a request is
    // already in flight, loadItems skips, and that request's answer schedules the next poll
    // because the flag is now set.
    m_pollTimer.cancel();
    loadItems();
}

void VehicleViewController::loadItems() {
    // Only one live request runs at a time.
    if (isLoading())
        return;
    setLoading(true);
    // Without a vehicle, id 0 is sent.
    const int64_t vehicleId = m_vehicle ? m_vehicle->vehicleId : 0;
    // The completion keeps the page until it has run.
    auto self = std::static_pointer_cast<VehicleViewController>(shared_from_this());
    API::getWithPath(kLivePath, {{kVehicleIdParameter, vehicleId}}, LiveResponse::modelClass, {},
                     [self](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t,
                            const platform::ErrorPtr& error) { self->liveAnswered(response, kind, error); });
}

void VehicleViewController::liveAnswered(const std::shared_ptr<APIResponse>& response, ResponseKind kind,
                                         const platform::ErrorPtr& error) {
    // With the flag cleared, nothing is posted and no next poll is scheduled.
    if (m_refreshFlag) {
        auto live = std::dynamic_pointer_cast<LiveResponse>(response);
        // Only an OK answer that carries a record posts the record; any other answer posts the
        // error, which may be empty, such as an OK answer without a record.
        if (kind == ResponseKindOK && live && live->live)
            platform::NotificationCenter::defaultCenter().postNotification(
                kVelmoroNotificationLive, LiveNotificationRecord(live->live));
        else
            platform::NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationLive,
                                                                           LiveNotificationError(error));
        // The page keeps the call and the call holds the page weakly: a closed page is released at
        // once and its call goes with it.
        std::weak_ptr<VehicleViewController> weak =
            std::static_pointer_cast<VehicleViewController>(shared_from_this());
        // Assigning replaces the previous timer; the next request goes out kLivePollSeconds after
        // this answer, not after the last request.
        m_pollTimer = platform::RunLoop::after(kLivePollSeconds, [weak] {
            if (auto page = weak.lock())
                page->loadItems();
        });
    }
    // Loading is cleared after the timer is set, so the timed loadItems is not skipped as a
    // duplicate.
    setLoading(false);
}
