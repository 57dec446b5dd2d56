/*
 * Implements a tree of views: geometry with autoresizing, moving views between superviews with
 * appearance and window notices, hit testing, coordinate conversion, keyboard focus through the
 * window, display and layout marks, and property animations. The setters of frame, bounds origin,
 * alpha and transform read a thread-local animation context that animateWithDuration installs
 * while its block runs. When that context has a positive duration, the setter records an Animated
 * from the current presentation value to the new value, and the presentation getters interpolate
 * by the clock. Every tree change goes through attach and detach, which keep m_subviews and each
 * child's raw m_superview in step. Display and layout marks reach a window only when the root of
 * the tree is a Window.
 */
#include "platform/ui/View.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <list>

namespace platform {

namespace {

// Start is the clock time plus the delay, so a delayed animation holds its old value until then;
// duration is never negative.
struct AnimationContext {
    double start = 0.0;
    double duration = 0.0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// The animation system keeps every completion until it has run, as the platform's does: a
// completion belongs to no screen.
std::list<DelayedCall>& pendingCompletions() {
    // A function-local static, so the list exists on first use and holds every completion handed
    // to keepUntilFired.
    static std::list<DelayedCall> calls;
    return calls;
}

// Each new completion first sweeps out calls that are no longer pending, so the list does not grow
// with fired calls.
void keepUntilFired(DelayedCall call) {
    auto& calls = pendingCompletions();
    calls.remove_if([](const DelayedCall& c) { return !c.isPending(); });
    calls.push_back(std::move(call));
}

// The animation block being run on this thread, if any.
thread_local const AnimationContext* t_animation = nullptr;

// A block with zero duration counts as no animation: its setters apply at once and drop any
// running animation of the same property.
const AnimationContext* runningAnimation() {
    return t_animation && t_animation->duration > 0.0 ? t_animation : nullptr;
}

// Linear interpolation: p = 0 gives from, p = 1 gives to, and mix(10, 30, 0.25) = 15.
double mix(double from, double to, double p) {
    return from + (to - from) * p;
}

Rect mix(const Rect& from, const Rect& to, double p) {
    return {mix(from.origin.x, to.origin.x, p), mix(from.origin.y, to.origin.y, p),
            mix(from.size.width, to.size.width, p), mix(from.size.height, to.size.height, p)};
}

// Each of the six matrix entries is interpolated on its own.
AffineTransform mix(const AffineTransform& from, const AffineTransform& to, double p) {
    return {mix(from.a, to.a, p), mix(from.b, to.b, p),   mix(from.c, to.c, p),
            mix(from.d, to.d, p), mix(from.tx, to.tx, p), mix(from.ty, to.ty, p)};
}

// Shares a change of the superview's length among the flexible parts in proportion to their length.
void flex(double delta, double oldLength, bool flexLead, bool flexSize, bool flexTrail, double& origin,
          double& length) {
    const double lead = origin;
    // The trailing margin is only computed, never written back: it takes whatever the leading
    // margin and length do not absorb.
    const double trail = oldLength - origin - length;
    const int parts = int(flexLead) + int(flexSize) + int(flexTrail);
    // No flexible part, or no change, leaves the frame as it is.
    if (parts == 0 || delta == 0.0)
        return;
    // Example: old length 300, origin 50, length 200 gives trail 50; with a flexible width and
    // right margin, total = 200 + 50 = 250.
    const double total = (flexLead ? lead : 0.0) + (flexSize ? length : 0.0) + (flexTrail ? trail : 0.0);
    auto share = [&](bool flexible, double part) {
        if (!flexible)
            return 0.0;
        // Continuing the example with delta +100, the width gets 100 * 200 / 250 = 80 and the
        // margin gets 20. When every flexible part has length zero, the change is split evenly:
        // two parts get delta / 2 each.
        return total > 0.0 ? delta * part / total : delta / parts;
    };
    // Both shares use the lengths from before the change, because share reads lead and length
    // before they are updated.
    origin += share(flexLead, lead);
    length += share(flexSize, length);
}

} // namespace

View::View() = default;

View::View(const Rect& frame) : m_frame(frame) {}

// Subviews held elsewhere may outlive this view, so their raw back links are cleared. A
// recognizer's link is cleared only if it still points here.
View::~View() {
    for (const auto& sub : m_subviews)
        sub->m_superview = nullptr;
    for (const auto& recognizer : m_recognizers)
        if (recognizer->m_view == this)
            recognizer->m_view = nullptr;
}

void View::setFrame(const Rect& frame) {
    // The animation starts from the value now on screen, so a frame animated again mid-flight
    // continues from where it is drawn.
    if (auto* animation = runningAnimation())
        m_frameAnimation = Animated<Rect>{presentationFrame(), frame, animation->start, animation->duration,
                                          animation->curve};
    else
        m_frameAnimation.reset();
    // The old size is taken before the assignment, because resizeSubviews measures the change
    // against it.
    const Size oldSize = m_frame.size;
    m_frame = frame;
    setNeedsDisplay();
    // Only a change of size resizes subviews and asks for layout; a pure move only marks for
    // display.
    if (oldSize != frame.size) {
        resizeSubviews(oldSize);
        setNeedsLayout();
    }
}

void View::setBounds(const Rect& bounds) {
    const bool moved = bounds.origin != m_boundsOrigin;
    // A new origin outside an animation also ends one on its way to the same origin.
    const bool wasMoving = m_boundsAnimation.has_value();
    // Inside an animation with an unchanged origin, an existing bounds animation is left running
    // rather than replaced or reset.
    if (auto* animation = runningAnimation(); animation && moved)
        m_boundsAnimation = Animated<Point>{presentationBounds().origin, bounds.origin, animation->start,
                                            animation->duration, animation->curve};
    else if (!animation)
        m_boundsAnimation.reset();
    m_boundsOrigin = bounds.origin;
    // Display is also marked when an animation was dropped without a move, because what is drawn
    // jumps to the final origin.
    if (moved || wasMoving != m_boundsAnimation.has_value())
        setNeedsDisplay();
    // A new size is applied by resizing the frame around the current center. Frame (0, 0, 100,
    // 100) with bounds size 50 by 50 gives center (50, 50) and frame (25, 25, 50, 50). setFrame
    // then handles resizing and layout.
    if (bounds.size != m_frame.size) {
        const Point c = center();
        setFrame({c.x - bounds.size.width / 2.0, c.y - bounds.size.height / 2.0, bounds.size.width,
                  bounds.size.height});
    } else if (moved) {
        setNeedsLayout();
    }
}

void View::setCenter(Point c) {
    // Goes through setFrame, so moves made inside an animation block are animated.
    setFrame({c.x - m_frame.size.width / 2.0, c.y - m_frame.size.height / 2.0, m_frame.size.width,
              m_frame.size.height});
}

void View::resizeSubviews(Size oldSize) {
    // Positive when the view grew, negative when it shrank.
    const double dw = m_frame.size.width - oldSize.width;
    const double dh = m_frame.size.height - oldSize.height;
    for (const auto& sub : m_subviews) {
        const unsigned mask = sub->m_autoresizingMask;
        if (mask == AutoresizingNone)
            continue;
        Rect f = sub->m_frame;
        flex(dw, oldSize.width, mask & AutoresizingFlexibleLeftMargin, mask & AutoresizingFlexibleWidth,
             mask & AutoresizingFlexibleRightMargin, f.origin.x, f.size.width);
        flex(dh, oldSize.height, mask & AutoresizingFlexibleTopMargin, mask & AutoresizingFlexibleHeight,
             mask & AutoresizingFlexibleBottomMargin, f.origin.y, f.size.height);
        // setFrame is called only for frames that changed, so untouched subviews are not marked. A
        // subview that is resized autoresizes its own subviews in turn.
        if (f != sub->m_frame)
            sub->setFrame(f);
    }
}

void View::addSubview(const std::shared_ptr<View>& view) {
    // Appends at the end, which is drawn on top and hit-tested first.
    insertSubview(view, m_subviews.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, size_t index) {
    // Rejects a null view, the view itself, and any ancestor of this view, since adding one would
    // close a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // Raw links: this view may be under construction, when it is not yet a shared pointer.
    View* oldSuperview = view->m_superview;
    // A reorder within the same superview leaves the window unchanged and skips the appearance and
    // move notices.
    if (oldSuperview == this) {
        detach(*view);
        attach(view, std::min(index, m_subviews.size()));
        return;
    }
    // Holds the old superview until the call returns, even if callbacks run during the move drop
    // its last other owner.
    const auto keepOldSuperview = oldSuperview ? oldSuperview->weak_from_this().lock() : nullptr;
    // These are read before the move, because the move changes them.
    const auto oldWindow = view->window();
    const bool wasVisible = view->isInVisibleWindow();
    const bool willBeVisible = isInVisibleWindow();
    // The transition begins before the move and ends only after the window and superview notices.
    AppearanceTransition transition;
    if (wasVisible && !willBeVisible)
        transition.disappear(view, false);
    else if (!wasVisible && willBeVisible)
        transition.appear(view, false);
    if (oldSuperview)
        oldSuperview->detach(*view);
    attach(view, std::min(index, m_subviews.size()));
    // Covers joining a window, leaving one, and switching windows; the whole subtree is told.
    if (window() != oldWindow)
        view->notifyMovedToWindow(oldWindow);
    view->didMoveToSuperview();
    transition.end();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    size_t index = size_t(it - m_subviews.begin());
    // Removing the view first shifts later indices. For subviews [A, V, B, S] with sibling S at 3,
    // V sits before S, so the index becomes 2. After the detach the list is [A, B, S], and
    // inserting at 2 gives [A, B, V, S].
    if (view && view->m_superview == this) {
        auto own = std::find(m_subviews.begin(), m_subviews.end(), view);
        if (own - m_subviews.begin() < it - m_subviews.begin())
            --index;
    }
    // A sibling that is not a subview makes the view go on top instead, through the branch above.
    insertSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    // Same shift as below: for [A, V, B, S] the index 4 becomes 3, and [A, B, S] plus V at 3 gives
    // [A, B, S, V].
    size_t index = size_t(it - m_subviews.begin()) + 1;
    if (view && view->m_superview == this) {
        auto own = std::find(m_subviews.begin(), m_subviews.end(), view);
        if (own - m_subviews.begin() < it - m_subviews.begin())
            --index;
    }
    insertSubview(view, index);
}

void View::removeFromSuperview() {
    View* superview = m_superview;
    if (!superview)
        return;
    // Detaching drops the superview's reference to this view, which may be its last, so both ends
    // are held until the call returns.
    const auto keepSuperview = superview->weak_from_this().lock();
    auto self = weak_from_this().lock();
    const auto oldWindow = window();
    AppearanceTransition transition;
    // A view not owned by a shared pointer gets no disappearance.
    if (self && isInVisibleWindow())
        transition.disappear(self, false);
    superview->detach(*this);
    // After the detach this view is its own root and has no window, so any earlier window means a
    // move.
    if (oldWindow)
        notifyMovedToWindow(oldWindow);
    didMoveToSuperview();
    transition.end();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    // Only this view's own subviews are reordered; anything else is ignored. No appearance or
    // window notices are sent.
    if (view && view->m_superview == this) {
        detach(*view);
        attach(view, m_subviews.size());
    }
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (view && view->m_superview == this) {
        detach(*view);
        attach(view, 0);
    }
}

void View::attach(const std::shared_ptr<View>& view, size_t index) {
    // The index must not exceed the size; every caller clamps it or passes the size or zero.
    m_subviews.insert(m_subviews.begin() + long(index), view);
    view->m_superview = this;
    // The child now reaches this view's root window, so its layout request can be scheduled there.
    view->setNeedsLayout();
    setNeedsDisplay();
}

void View::detach(View& view) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == &view; });
    if (it == m_subviews.end())
        return;
    auto keep = *it; // the view outlives its removal from the list
    m_subviews.erase(it);
    view.m_superview = nullptr;
    setNeedsDisplay();
}

void View::notifyMovedToWindow(const std::shared_ptr<Window>& oldWindow) {
    (void)oldWindow;
    // Holds this view while the callbacks run.
    auto self = weak_from_this().lock();
    didMoveToWindow();
    // A view marked before it had a window found no window to schedule on; it asks the new window
    // now, which also covers markNeedsLayout.
    if (m_needsLayout)
        if (auto w = rootWindow())
            w->scheduleLayout();
    // A copy, so callbacks that add or remove subviews do not disturb the loop. The same old
    // window is passed down to every level.
    const auto subviews = m_subviews;
    for (const auto& sub : subviews)
        sub->notifyMovedToWindow(oldWindow);
}

bool View::isDescendantOfView(const View* view) const {
    if (!view)
        return false;
    // The walk starts at this view, so a view counts as a descendant of itself.
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

std::shared_ptr<Window> View::rootWindow() const {
    // A view not owned by a shared pointer, such as one still under construction, has no reachable
    // root and so no window.
    std::shared_ptr<const View> top = weak_from_this().lock();
    if (!top)
        return nullptr;
    while (auto up = top->superview())
        top = up;
    // Nothing unless the topmost view is a Window.
    return std::dynamic_pointer_cast<Window>(std::const_pointer_cast<View>(top));
}

std::shared_ptr<Window> View::window() const {
    return rootWindow();
}

bool View::isInVisibleWindow() const {
    auto w = rootWindow();
    return w && !w->isHidden();
}

std::shared_ptr<View> View::viewWithTag(long tag) {
    // Searches depth first, this view before its subviews. Every view starts with tag 0.
    if (m_tag == tag)
        return weak_from_this().lock();
    for (const auto& sub : m_subviews)
        if (auto found = sub->viewWithTag(tag))
            return found;
    return nullptr;
}

void View::setHidden(bool hidden) {
    // Setting the same value again marks nothing.
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    setNeedsDisplay();
}

void View::setAlpha(double alpha) {
    if (auto* animation = runningAnimation())
        m_alphaAnimation = Animated<double>{presentationAlpha(), alpha, animation->start, animation->duration,
                                            animation->curve};
    else
        m_alphaAnimation.reset();
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setTransform(const AffineTransform& transform) {
    if (auto* animation = runningAnimation())
        m_transformAnimation = Animated<AffineTransform>{presentationTransform(), transform, animation->start,
                                                         animation->duration, animation->curve};
    else
        m_transformAnimation.reset();
    m_transform = transform;
    setNeedsDisplay();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer)
        return;
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) == m_recognizers.end())
        m_recognizers.push_back(recognizer);
    recognizer->m_view = this;
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
    if (it == m_recognizers.end())
        return;
    (*it)->m_view = nullptr;
    m_recognizers.erase(it);
}

bool View::pointInside(Point point) const {
    return bounds().contains(point);
}

std::shared_ptr<View> View::hitTest(Point point) {
    // A view that is hidden, nearly transparent, disabled or missed takes nothing, and neither do
    // its subviews, even ones drawn outside its bounds. Model values are tested here, not
    // presentation values.
    if (m_hidden || m_alpha < 0.01 || !m_userInteractionEnabled || !pointInside(point))
        return nullptr;
    // Touches go to what is drawn on top: by z-position, then by order among the subviews.
    std::vector<std::shared_ptr<View>> ordered = m_subviews;
    // The sort runs only when some z-position is not zero. Being stable, it keeps subview order
    // among equal z-positions.
    if (std::any_of(ordered.begin(), ordered.end(),
                    [](const auto& v) { return v->m_layer.zPosition() != 0.0; }))
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            return a->m_layer.zPosition() < b->m_layer.zPosition();
        });
    // The last element is the one drawn on top, so it is tried first.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        const auto& sub = *it;
        // Into the subview's bounds coordinates, ignoring transforms. Point (120, 40) with subview
        // frame origin (100, 0) and bounds origin (0, 200) gives (20, 240).
        const Point inner{point.x - sub->m_frame.origin.x + sub->m_boundsOrigin.x,
                          point.y - sub->m_frame.origin.y + sub->m_boundsOrigin.y};
        if (auto hit = sub->hitTest(inner))
            return hit;
    }
    // No subview took the point, so this view does.
    return weak_from_this().lock();
}

Point View::originInWindow() const {
    Point p;
    for (const View* v = this; v; v = v->m_superview) {
        // Each level adds its frame origin and removes its scroll offset, the root's frame origin
        // included.
        p.x += v->m_frame.origin.x - v->m_boundsOrigin.x;
        p.y += v->m_frame.origin.y - v->m_boundsOrigin.y;
    }
    return p;
}

Point View::convertPointToView(Point point, const View* view) const {
    const Point mine = originInWindow();
    const Point theirs = view ? view->originInWindow() : Point{};
    // Both sides are measured from the same root, so the difference is the offset between the two
    // views; a null view counts as origin zero.
    return {point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
}

Point View::convertPointFromView(Point point, const View* view) const {
    const Point mine = originInWindow();
    const Point theirs = view ? view->originInWindow() : Point{};
    return {point.x + theirs.x - mine.x, point.y + theirs.y - mine.y};
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
    // Only the origin is converted; the size is unchanged, since transforms are ignored.
    return {convertPointToView(rect.origin, view), rect.size};
}

bool View::becomeFirstResponder() {
    auto w = window();
    auto self = weak_from_this().lock();
    // Refuses without a window, a shared owner, or a view that can take focus. The window decides
    // the rest, without force.
    if (!w || !self || !canBecomeFirstResponder())
        return false;
    return w->makeFirstResponder(self, false);
}

bool View::resignFirstResponder() {
    auto w = window();
    // A view without a window, or not holding the focus, has nothing to give up, which counts as
    // success.
    if (!w || w->firstResponder().get() != this)
        return true;
    return w->makeFirstResponder(nullptr, false);
}

bool View::isFirstResponder() const {
    auto w = window();
    return w && w->firstResponder().get() == this;
}

bool View::endEditing(bool force) {
    auto w = window();
    if (!w)
        return true;
    auto responder = w->firstResponder();
    // True when no focused view lies in this subtree, this view included.
    if (!responder || !responder->isDescendantOfView(this))
        return true;
    return w->makeFirstResponder(nullptr, force);
}

void View::setNeedsDisplay() {
    // The mark is always set; scheduling happens only when the root is a Window.
    m_needsDisplay = true;
    if (auto w = rootWindow())
        w->scheduleDisplay();
}

void View::setNeedsLayout() {
    m_needsLayout = true;
    if (auto w = rootWindow())
        w->scheduleLayout();
}

void View::layoutIfNeeded() {
    auto self = weak_from_this().lock();
    if (m_needsLayout) {
        // The flag is cleared before layoutSubviews, so a request made during the pass stays set
        // for the next one.
        m_needsLayout = false;
        layoutSubviews();
    }
    // Copied after this view's layout, so the loop sees any subviews it added. Parents are laid
    // out before their children.
    const auto subviews = m_subviews;
    for (const auto& sub : subviews)
        sub->layoutIfNeeded();
}

void View::sizeToFit() {
    const Size fitted = sizeThatFits(m_frame.size);
    // Keeps the origin. The base sizeThatFits returns the size it is given, which leaves the frame
    // unchanged.
    setFrame({m_frame.origin, fitted});
}

void View::animateWithDuration(double duration, const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
    animateWithDuration(duration, 0.0, AnimationOptions{}, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, AnimationOptions options,
                               const std::function<void()>& animations,
                               std::function<void(bool)> completion) {
    // A negative delay or duration counts as zero. With duration zero and a positive delay, the
    // changes apply at once, yet the completion still waits for the delay.
    const AnimationContext context{Clock::current().now() + std::max(0.0, delay), std::max(0.0, duration),
                                   options.curve};
    // The previous context is restored afterwards, so nested blocks leave the outer one in force.
    // The context lives on this stack frame, so it is reachable only while animations runs.
    const AnimationContext* previous = t_animation;
    t_animation = &context;
    if (animations)
        animations();
    t_animation = previous;
    if (!completion)
        return;
    const double total = std::max(0.0, delay) + std::max(0.0, duration);
    // Even with nothing to wait for, the completion runs later on the main thread, never inside
    // this call. It is always passed true.
    if (total <= 0.0)
        dispatchMain([completion = std::move(completion)] { completion(true); });
    else
        keepUntilFired(RunLoop::after(total, [completion = std::move(completion)] { completion(true); }));
}

double View::progress(double start, double duration, AnimationCurve curve) {
    const double now = Clock::current().now();
    // Before the start, which covers the delay, the old value is shown.
    if (now <= start)
        return 0.0;
    // Zero duration or a finished animation shows the final value.
    if (duration <= 0.0 || now >= start + duration)
        return 1.0;
    const double t = (now - start) / duration;
    switch (curve) {
    case AnimationCurve::Linear:
        return t;
    case AnimationCurve::EaseIn:
        return t * t;
    case AnimationCurve::EaseOut:
        return 1.0 - (1.0 - t) * (1.0 - t);
    case AnimationCurve::EaseInOut:
        // Smoothstep: t = 0.25 gives 0.0625 * 2.5 = 0.15625, and t = 0.5 gives 0.5. EaseOut at t =
        // 0.5 gives 0.75.
        return t * t * (3.0 - 2.0 * t);
    }
    return t;
}

Rect View::presentationFrame() const {
    // The animation record stays set once it is finished; progress then returns 1, so the final
    // value is shown.
    if (!m_frameAnimation)
        return m_frame;
    const auto& a = *m_frameAnimation;
    return mix(a.from, a.to, progress(a.start, a.duration, a.curve));
}

Rect View::presentationBounds() const {
    // The size follows the presentation frame; only the origin has an animation of its own.
    const Size size = presentationFrame().size;
    if (!m_boundsAnimation)
        return {m_boundsOrigin, size};
    const auto& a = *m_boundsAnimation;
    const double p = progress(a.start, a.duration, a.curve);
    return {{mix(a.from.x, a.to.x, p), mix(a.from.y, a.to.y, p)}, size};
}

double View::presentationAlpha() const {
    if (!m_alphaAnimation)
        return m_alpha;
    const auto& a = *m_alphaAnimation;
    return mix(a.from, a.to, progress(a.start, a.duration, a.curve));
}

AffineTransform View::presentationTransform() const {
    if (!m_transformAnimation)
        return m_transform;
    const auto& a = *m_transformAnimation;
    return mix(a.from, a.to, progress(a.start, a.duration, a.curve));
}

bool View::hasRunningAnimations() const {
    const double now = Clock::current().now();
    // An animation still in its delay counts as running; a finished one that is still recorded
    // does not.
    auto running = [&](const auto& a) { return a && now < a->start + a->duration; };
    return running(m_frameAnimation) || running(m_alphaAnimation) || running(m_transformAnimation) ||
           running(m_boundsAnimation);
}

} // namespace platform
