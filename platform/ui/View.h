#pragma once

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Key.h"
#include "platform/ui/Layer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class GestureRecognizer;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right
};

// How a view follows its superview's size changes (flags, combined with |).
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1u << 0,
    AutoresizingFlexibleWidth = 1u << 1,
    AutoresizingFlexibleRightMargin = 1u << 2,
    AutoresizingFlexibleTopMargin = 1u << 3,
    AutoresizingFlexibleHeight = 1u << 4,
    AutoresizingFlexibleBottomMargin = 1u << 5,
};

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
};

// A rectangle of the screen in a tree of views: frame in its superview's coordinates, bounds
// (origin = the scroll offset) for its subviews, looks, touches and animations. A view is held by
// its superview and does not hold it. A view may build its subtree (subviews, gesture recognisers)
// in its constructor: the links hold from the start, though the view itself is only reachable as
// a shared pointer once its construction ends, so closures and targets that hold it weakly are
// wired afterwards. Main thread only.
class View : public std::enable_shared_from_this<View> {
public:
    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // What kind of view this is, for tree dumps and tests.
    virtual std::string className() const { return "View"; }
    // A short description of the view's content (a label's text...), for tree dumps.
    virtual std::string debugDescription() const { return {}; }

    // Geometry.
    Rect frame() const { return m_frame; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return {m_boundsOrigin, m_frame.size}; }
    void setBounds(const Rect& bounds);
    Point center() const { return {m_frame.midX(), m_frame.midY()}; }
    void setCenter(Point center);
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }

    // The tree. Adding a view that has another superview moves it; adding it to a view on screen
    // makes the screens whose views it carries appear, removing it makes them disappear.
    std::shared_ptr<View> superview() const {
        return m_superview ? m_superview->weak_from_this().lock() : nullptr;
    }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // The window at the root of the tree, or nothing.
    std::shared_ptr<Window> window() const;
    // On screen: in a window that is not hidden (the view's own hidden flag does not count).
    bool isInVisibleWindow() const;
    // This view or the first subview, depth first, with the tag.
    std::shared_ptr<View> viewWithTag(long tag);

    // Looks.
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color> color) {
        m_backgroundColor = std::move(color);
        setNeedsDisplay();
    }
    const std::optional<Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color) {
        m_tintColor = std::move(color);
        setNeedsDisplay();
    }
    const AffineTransform& transform() const { return m_transform; }
    void setTransform(const AffineTransform& transform);
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) {
        m_clipsToBounds = clips;
        setNeedsDisplay();
    }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode) {
        m_contentMode = mode;
        setNeedsDisplay();
    }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    Layer& layer() { return m_layer; }
    const Layer& layer() const { return m_layer; }

    // Touches.
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }
    // The deepest visible view that takes touches at the point (in this view's coordinates); among
    // siblings the one drawn on top: the higher z-position, then the later subview.
    virtual std::shared_ptr<View> hitTest(Point point);
    virtual bool pointInside(Point point) const;

    // Coordinates; nothing for the other view means the window's coordinates.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;

    // Keyboard focus, within the window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Makes the first responder in this view's tree resign; with force even when it would refuse.
    bool endEditing(bool force);

    // A key the window offers the view; false when the view has no use for it.
    virtual bool pressKey(Key) { return false; }

    // Painting: a change of what the view shows marks the view, and its window, as needing
    // display; the front end reads the window's mark, paints once per frame and clears the marks.
    // The setters of the platform's views mark for themselves; a view that draws state of its
    // own calls this when that state changes.
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }

    // Layout: a view marked as needing layout is laid out at the end of the current main-thread
    // work (or at once by layoutIfNeeded), parents before children.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return m_needsLayout; }
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return size; }
    void sizeToFit();

    // Told after the view joined another window or superview.
    virtual void didMoveToWindow() {}
    virtual void didMoveToSuperview() {}

    // Animations by the platform clock: the changes that the block makes to frames, bounds'
    // origins (scroll offsets), alpha and transforms take effect at once, and the view's
    // presentation values move from the old to the new ones over the duration; the completion
    // follows on the main thread when they are done.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, double delay, AnimationOptions options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    // What is on screen now, between the old and the new value while an animation runs.
    Rect presentationFrame() const;
    // The bounds' origin on its way to the new one; the presentation frame's size.
    Rect presentationBounds() const;
    double presentationAlpha() const;
    AffineTransform presentationTransform() const;
    bool hasRunningAnimations() const;

    // The screen whose view this is, or nothing.
    std::shared_ptr<ViewController> viewController() const { return m_viewController.lock(); }

protected:
    // Marks the view as needing layout without asking for a layout pass: a view that can only lay
    // out on screen waits so for the pass that follows its coming into a visible window.
    void markNeedsLayout() { m_needsLayout = true; }

    // Focus hooks: asked before the view takes or gives up the focus (a forced resignation does
    // not ask), told afterwards.
    virtual bool shouldBecomeFirstResponder() { return true; }
    virtual void didBecomeFirstResponder() {}
    virtual bool shouldResignFirstResponder() { return true; }
    virtual void didResignFirstResponder() {}

private:
    friend class ViewController;
    friend class Window;

    // No default member initialisers here: clang 14 cannot generate code for reads of them in a
    // nested class template (the fuzz build uses clang). Every animation is made with all fields.
    template <class T> struct Animated {
        T from;
        T to;
        double start;
        double duration;
        AnimationCurve curve;
    };

    void attach(const std::shared_ptr<View>& view, size_t index);
    void detach(View& view);
    void resizeSubviews(Size oldSize);
    void notifyMovedToWindow(const std::shared_ptr<Window>& oldWindow);
    std::shared_ptr<Window> rootWindow() const;
    Point originInWindow() const;
    static double progress(double start, double duration, AnimationCurve curve);

    Rect m_frame;
    Point m_boundsOrigin;
    unsigned m_autoresizingMask = AutoresizingNone;
    // Set and cleared by the superview, which outlives the link: it clears it when the view leaves
    // and in its destructor. A plain pointer, so that a view under construction can take subviews.
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
    bool m_hidden = false;
    double m_alpha = 1.0;
    std::optional<Color> m_backgroundColor;
    std::optional<Color> m_tintColor;
    AffineTransform m_transform;
    long m_tag = 0;
    bool m_clipsToBounds = false;
    bool m_opaque = true;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    Layer m_layer;
    bool m_userInteractionEnabled = true;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    bool m_needsLayout = true;
    bool m_needsDisplay = true;
    std::weak_ptr<ViewController> m_viewController;
    std::optional<Animated<Rect>> m_frameAnimation;
    std::optional<Animated<Point>> m_boundsAnimation;
    std::optional<Animated<double>> m_alphaAnimation;
    std::optional<Animated<AffineTransform>> m_transformAnimation;
};

} // namespace platform
