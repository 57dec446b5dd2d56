#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class PanGestureRecognizer;
class SwipeTabViewController;
class View;

// Told after every change of the current page, with the new and the previous index; also when a
// swipe settles back on the page it started from (then both are the same).
class SwipeTabViewControllerDelegate {
public:
    virtual ~SwipeTabViewControllerDelegate() = default;
    virtual void swipeTabViewControllerDidScroll(const std::shared_ptr<SwipeTabViewController>& container,
                                                 size_t newIndex, size_t previousIndex) {
        (void)container;
        (void)newIndex;
        (void)previousIndex;
    }
};

// Pages side by side, one in view, moved by a one-finger horizontal swipe. The pages are its
// children and their views lie in its view together, so they all come on screen and leave it with
// the container, whichever is current. While on screen it switches off the swipe-back gesture of
// its navigation controller, so the back button is the way back. The delegate is held owning.
class SwipeTabViewController : public ViewController {
public:
    SwipeTabViewController();
    ~SwipeTabViewController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_pages; }
    // Makes the pages children and loads their views before it returns; the current index goes
    // back to 0 without telling the delegate.
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& pages);
    // The current page: the target of a swipe's settle from the moment the swipe is released.
    size_t currentIndex() const { return m_index; }
    std::shared_ptr<ViewController> currentViewController() const;
    // Shows the page and tells the delegate: at once without animation, after the settling time
    // with it. An index without a page is ignored. During a settle it makes one change with the
    // settle, from the page before it: the settle's own target, or any index without animation,
    // ends it now; another index with animation settles there instead. Either way the delegate
    // hears once.
    void selectIndex(size_t index, bool animated);

    const std::shared_ptr<SwipeTabViewControllerDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<SwipeTabViewControllerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The swipe, attached to the view that holds the pages (made with the view).
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();
    // The view that holds the pages side by side; its bounds' origin is the scroll offset.
    const std::shared_ptr<View>& pagesView() const { return m_pagesView; }
    // A swipe was released and the pages are settling.
    bool isSettling() const { return m_settle != nullptr; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    static constexpr double kSettleDuration = 0.25;
    // A swipe released faster than this (points per second) turns the page.
    static constexpr double kFlickVelocity = 300.0;

private:
    struct Settle {
        size_t target = 0;
        size_t previous = 0;
    };

    void layoutPages();
    void scrollTo(double offset, bool animated = false);
    void settleTo(size_t target, size_t previous, bool animated);
    void completeSettle();
    void finishSettle(const std::shared_ptr<Settle>& settle);
    void handlePan(const Sender& sender);
    double pageWidth() const;

    std::vector<std::shared_ptr<ViewController>> m_pages;
    size_t m_index = 0;
    std::shared_ptr<SwipeTabViewControllerDelegate> m_delegate;
    std::shared_ptr<View> m_pagesView;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<Settle> m_settle;
    DelayedCall m_settleTimer;
    double m_panStartOffset = 0.0;
    std::optional<bool> m_popGestureWasEnabled;
};

} // namespace platform
