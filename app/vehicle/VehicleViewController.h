#pragma once

#include "app/screens/PageViewController.h"
#include "model/Vehicle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/TabBar.h"
#include "service/ResponseKind.h"

#include <array>
#include <cstddef>
#include <memory>

class APIResponse;
class DetailPageViewController;

// The page of one vehicle: five tabs side by side in a swipe-tab container with a tab bar that
// follows the page on show, a date sheet that announces the chosen day, and the poll of the
// vehicle's live state that it hands to the tabs every 15 seconds while it is on screen.
class VehicleViewController : public PageViewController,
                              public platform::TabBarDelegate,
                              public platform::SwipeTabViewControllerDelegate {
public:
    ~VehicleViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void tabBarDidSelectItem(const std::shared_ptr<platform::TabBar>& tabBar,
                             const std::shared_ptr<platform::TabBarItem>& item) override;
    void swipeTabViewControllerDidScroll(const std::shared_ptr<platform::SwipeTabViewController>& container,
                                         size_t newIndex, size_t previousIndex) override;

    void didEnterBackground();
    void wilEnterForeground();
    // Opens the date sheet from the date button.
    void showDatePicker(const platform::Sender& sender);
    // One step of the live poll: sends "/live" unless a request of the page is running.
    void loadItems();

    const std::shared_ptr<Vehicle>& vehicle() const { return m_vehicle; }
    void setVehicle(std::shared_ptr<Vehicle> vehicle) { m_vehicle = std::move(vehicle); }
    const platform::Date& date() const { return m_date; }
    void setDate(const platform::Date& date) { m_date = date; }
    bool refreshFlag() const { return m_refreshFlag; }
    void setRefreshFlag(bool refreshFlag) { m_refreshFlag = refreshFlag; }
    const std::shared_ptr<platform::SwipeTabViewController>& pagesContainer() const {
        return m_pagesContainer;
    }
    void setPagesContainer(std::shared_ptr<platform::SwipeTabViewController> container) {
        m_pagesContainer = std::move(container);
    }

    // The tab bar of the scene, with the page as its delegate and one item per tab.
    std::weak_ptr<platform::TabBar> pagesTabBar;

    // The tabs by index: storyboard identifier and tab image; the selected image adds "Selected".
    struct Tab {
        const char* identifier;
        const char* imageName;
    };
    static constexpr std::array<Tab, 5> kTabs{{{"InfoDetailVC", "TabInfo"},
                                               {"LiveDetailVC", "TabLive"},
                                               {"MapDetailVC", "TabMap"},
                                               {"RouteDetailVC", "TabRoute"},
                                               {"AboutDetailVC", "TabAbout"}}};
    // The next live request follows each answer after this time.
    static constexpr double kLivePollSeconds = 15.0;
    static constexpr const char* kLivePath = "/live";
    static constexpr const char* kVehicleIdParameter = "vehid";
    static constexpr const char* kDatePickerTitle = "Choose date";
    static constexpr const char* kDateImageName = "NavDate";
    static constexpr const char* kDayFormat = "yyyy-MM-dd";

private:
    class ContainerDelegate;

    void liveAnswered(const std::shared_ptr<APIResponse>& response, ResponseKind kind,
                      const platform::ErrorPtr& error);
    // Starts a poll cycle: the delayed call of an earlier cycle is cancelled first, so that two
    // cycles never run side by side.
    void startPolling();
    std::shared_ptr<DetailPageViewController> tabAt(size_t index) const;
    // Marks the tab as the current one and tells it so.
    void selectTab(size_t index);
    // Both the container and the tab bar show this tab, without telling anyone.
    void alignContainer(size_t index);

    std::shared_ptr<Vehicle> m_vehicle;
    platform::Date m_date;
    bool m_refreshFlag = false;
    std::shared_ptr<platform::SwipeTabViewController> m_pagesContainer;
    // What the container calls while the page is on screen: the page's own callback.
    std::shared_ptr<ContainerDelegate> m_containerDelegate;
    // The tab that was last told it became current.
    size_t m_selectedTab = 0;
    // The container is being moved to the tab bar's choice; its callbacks are ours.
    bool m_followingTabBar = false;
    // The next step of the live poll; it goes with the page.
    platform::DelayedCall m_pollTimer;
};
