/*
 * Keeps a row of child view controllers' views side by side in one clipping view, and shows one of
 * them by moving that view's bounds origin to a multiple of its width. A pan recognizer on that
 * view drags the origin while the finger moves. On release, handlePan picks a page and settleTo
 * animates there. A Settle record and a delayed call hold back the delegate's notice until the
 * animation time has passed. completeSettle delivers any pending notice at once, and selectIndex
 * merges with a running settle so the delegate hears one change.
 */
#include "platform/kit/SwipeTabViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Lays the pages out side by side whenever its size changes.
class PagesView : public View {
public:
    using View::View;

    std::string className() const override { return "SwipeTabPagesView"; }

    // Runs on every layout pass, including after an autoresizing change of size, so page frames
    // and the offset follow the new width.
    void layoutSubviews() override {
        if (onLayout)
            onLayout();
    }

    // The controller sets this with a weak capture, since it owns this view and a strong one would
    // keep both alive.
    std::function<void()> onLayout;
};

} // namespace

SwipeTabViewController::SwipeTabViewController() = default;

SwipeTabViewController::~SwipeTabViewController() = default;

void SwipeTabViewController::loadView() {
    const auto& device = Device::current();
    // Starts at the full screen size; the pages view below copies these bounds and then follows
    // them through its autoresizing mask.
    auto view = std::make_shared<View>(Rect(0.0, 0.0, device.screenWidth(), device.screenHeight()));
    setView(view);
    auto pages = std::make_shared<PagesView>(view->bounds());
    pages->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // Clipping hides the neighbouring pages, which lie outside the bounds at offsets of one width
    // each.
    pages->setClipsToBounds(true);
    std::weak_ptr<SwipeTabViewController> weak =
        std::static_pointer_cast<SwipeTabViewController>(shared_from_this());
    pages->onLayout = [weak] {
        if (auto self = weak.lock())
            self->layoutPages();
    };
    m_pagesView = pages;
    view->addSubview(m_pagesView);

    m_pan = std::make_shared<PanGestureRecognizer>();
    // Begins only with pages present and mostly horizontal movement: a translation of (10, 4)
    // begins, but (3, 8) and (0, 5) do not.
    m_pan->setShouldBeginHandler([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (!self || self->m_pages.empty())
            return false;
        const Point moved =
            static_cast<PanGestureRecognizer&>(recognizer).translationInView(self->m_pagesView);
        return moved.x != 0.0 && std::fabs(moved.x) >= std::fabs(moved.y);
    });
    m_pan->addAction([weak](const Sender& sender) {
        if (auto self = weak.lock())
            self->handlePan(sender);
    });
    m_pagesView->addGestureRecognizer(m_pan);
}

void SwipeTabViewController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& pages) {
    auto self = shared_from_this();
    view(); // the pages go into it side by side
    // Reports any pending settle against the old pages first, before its indices lose their
    // meaning.
    completeSettle();
    // Detaches the old children in container order: willMove, then removal of the view only if it
    // still sits in the pages view, then removeFromParent.
    for (const auto& old : m_pages) {
        old->willMoveToParentViewController(nullptr);
        if (auto oldView = old->viewIfLoaded(); oldView && m_pagesView && oldView->superview() == m_pagesView)
            oldView->removeFromSuperview();
        old->removeFromParentViewController();
    }
    m_pages.clear();
    m_index = 0;
    for (const auto& page : pages) {
        // Null entries and repeats of a page already added are skipped, so each index maps to one
        // distinct child.
        if (!page || std::find(m_pages.begin(), m_pages.end(), page) != m_pages.end())
            continue;
        m_pages.push_back(page);
        addChildViewController(page);
    }
    // The pages' views load here, so their set-up has run when the call returns.
    const auto added = m_pages;
    // Iterates a copy, so a change to m_pages made while a page's view loads or its didMove runs
    // does not disturb this loop.
    for (const auto& page : added) {
        auto pageView = page->view();
        if (pageView && m_pagesView) {
            // Only the height follows the container automatically; widths and x positions come
            // from layoutPages.
            pageView->setAutoresizingMask(AutoresizingFlexibleHeight);
            m_pagesView->addSubview(pageView);
        }
        page->didMoveToParentViewController(self);
    }
    // Places the new pages and, with the index back at 0, scrolls to the first one unless a swipe
    // is active.
    layoutPages();
}

std::shared_ptr<ViewController> SwipeTabViewController::currentViewController() const {
    return m_index < m_pages.size() ? m_pages[m_index] : nullptr;
}

double SwipeTabViewController::pageWidth() const {
    // 0 before the view is loaded, which makes every page offset 0 too.
    return m_pagesView ? m_pagesView->bounds().width() : 0.0;
}

void SwipeTabViewController::layoutPages() {
    if (!m_pagesView)
        return;
    const Rect b = m_pagesView->bounds();
    // Page i sits at x = width × i: with a width of 320, page 2 is at 640. Views that have been
    // moved to another superview are left alone.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (auto pageView = m_pages[i]->viewIfLoaded(); pageView && pageView->superview() == m_pagesView)
            pageView->setFrame({b.width() * double(i), 0.0, b.width(), b.height()});
    // The shown page follows a change of size; a swipe in progress keeps its offset, and a
    // settle on its way to the page goes on.
    if ((!m_pan || m_pan->state() == GestureRecognizerState::Possible) && b.minX() != b.width() * double(m_index))
        scrollTo(b.width() * double(m_index));
}

void SwipeTabViewController::scrollTo(double offset, bool animated) {
    if (!m_pagesView)
        return;
    const Rect b = m_pagesView->bounds();
    if (!animated) {
        // Also stops a settle on its way to this offset.
        m_pagesView->setBounds({{offset, 0.0}, b.size});
        return;
    }
    auto pages = m_pagesView;
    // The animation starts from the current origin, so a half-dragged row slides on from where it
    // was released.
    View::animateWithDuration(kSettleDuration, 0.0, AnimationOptions{AnimationCurve::EaseOut},
                              [&] { pages->setBounds({{offset, 0.0}, b.size}); });
}

void SwipeTabViewController::selectIndex(size_t index, bool animated) {
    // Out-of-range indices, including every index when there are no pages, are logged and dropped
    // without a notice.
    if (index >= m_pages.size()) {
        Log::write("The swipe-tab container has no page " + std::to_string(index));
        return;
    }
    if (auto settle = m_settle) {
        // The settling change and this one are one change, from the page before the swipe: the
        // same target ends the settle now, another one takes its place.
        m_settle.reset();
        m_settleTimer.cancel();
        // Ending now: the timer is already cancelled, the row jumps to the page, and the delegate
        // gets the settle's previous index with the new target.
        if (index == settle->target || !animated) {
            settle->target = index;
            scrollTo(pageWidth() * double(index));
            m_index = index;
            finishSettle(settle);
            return;
        }
        // Restarts from the settle's previous page, so the delegate later hears previous → new
        // instead of the abandoned target.
        settleTo(index, settle->previous, true);
        return;
    }
    settleTo(index, m_index, animated);
}

void SwipeTabViewController::settleTo(size_t target, size_t previous, bool animated) {
    // The pages slide there by the platform clock, from where they are shown now.
    scrollTo(pageWidth() * double(target), animated);
    // The target is the current page from now on; the delegate hears of it once the pages settle.
    m_index = target;
    // The record keeps the previous index for the notice, because m_index has already moved to the
    // target.
    auto settle = std::make_shared<Settle>(Settle{target, previous});
    if (!animated) {
        finishSettle(settle);
        return;
    }
    m_settle = settle;
    std::weak_ptr<SwipeTabViewController> weak =
        std::static_pointer_cast<SwipeTabViewController>(shared_from_this());
    // Fires after the animation's duration. The identity check drops it when this settle was
    // finished or replaced in the meantime, so each settle is reported at most once.
    m_settleTimer = RunLoop::after(kSettleDuration, [weak, settle] {
        auto self = weak.lock();
        if (self && self->m_settle == settle) {
            self->m_settle.reset();
            self->finishSettle(settle);
        }
    });
}

void SwipeTabViewController::completeSettle() {
    m_settleTimer.cancel();
    // Loops because the delegate may start another settle from its callback; that one is finished
    // here as well.
    while (m_settle) {
        auto settle = m_settle;
        m_settle.reset();
        finishSettle(settle);
    }
}

void SwipeTabViewController::finishSettle(const std::shared_ptr<Settle>& settle) {
    auto self = std::static_pointer_cast<SwipeTabViewController>(shared_from_this());
    if (auto delegate = m_delegate)
        delegate->swipeTabViewControllerDidScroll(self, settle->target, settle->previous);
}

void SwipeTabViewController::handlePan(const Sender&) {
    // The clamp below needs at least one page, since its upper bound uses size - 1.
    if (!m_pan || !m_pagesView || m_pages.empty())
        return;
    const double width = pageWidth();
    const double dragged = m_pan->translationInView(m_pagesView).x;
    switch (m_pan->state()) {
    case GestureRecognizerState::Began:
        completeSettle();
        // Measured from the current page rather than the bounds, since completeSettle has already
        // put a settle's target in m_index.
        m_panStartOffset = width * double(m_index);
        [[fallthrough]];
    case GestureRecognizerState::Changed:
        // A drag to the left (negative x) moves the origin right, toward the next page, and the
        // clamp stops overscroll at both ends. With width 320 and 3 pages, a start of 320 and a
        // drag of -100 give 420.
        scrollTo(std::clamp(m_panStartOffset - dragged, 0.0, width * double(m_pages.size() - 1)));
        break;
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        const double velocity = m_pan->velocityInView(m_pagesView).x;
        // In that example moved is 100, which is under half a width, so the page turns only if the
        // release velocity is below -300; otherwise it settles back on page 1.
        const double moved = m_pagesView->bounds().origin.x - m_panStartOffset; // towards the next page
        size_t target = m_index;
        if (moved > 0.0 && (moved > width / 2.0 || velocity < -kFlickVelocity) &&
            m_index + 1 < m_pages.size())
            target = m_index + 1;
        else if (moved < 0.0 && (-moved > width / 2.0 || velocity > kFlickVelocity) && m_index > 0)
            target = m_index - 1;
        // Settles even when the target is the start page, so the delegate hears both indices
        // equal.
        settleTo(target, m_index, true);
        break;
    }
    default:
        break;
    }
}

std::shared_ptr<PanGestureRecognizer> SwipeTabViewController::panGestureRecognizer() {
    // Loading the view creates the recognizer; before that m_pan is null.
    view();
    return m_pan;
}

void SwipeTabViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController())
        if (auto pop = navigation->interactivePopGestureRecognizer()) {
            // Records the state only on the first appearance since the last disappearance, so a
            // repeated call does not store the false set below.
            if (!m_popGestureWasEnabled)
                m_popGestureWasEnabled = pop->isEnabled();
            pop->setEnabled(false);
        }
}

void SwipeTabViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (auto navigation = navigationController())
        if (auto pop = navigation->interactivePopGestureRecognizer(); pop && m_popGestureWasEnabled)
            pop->setEnabled(*m_popGestureWasEnabled);
    // Cleared so the next appearance records the state afresh.
    m_popGestureWasEnabled.reset();
}

} // namespace platform
