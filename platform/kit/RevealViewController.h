#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class GestureRecognizer;
class PanGestureRecognizer;
class TapGestureRecognizer;
class View;

// Where the front screen stands: closed over the rear screen (Left), moved right by the rear
// width (Right), or by the rear width and the overdraw (RightMost).
enum class FrontViewPosition { Left, Right, RightMost };

enum class RevealToggleAnimationType { Spring, EaseOut };

// The slide-out container: a rear screen and a front screen that slides right to reveal it. Both
// are its children (set them after making the container). The front screen stands in the front view, which
// stays for the container's life when the front screen is replaced; the tap and pan recognisers are made and
// attached to that view the first time they are asked for. The rear screen's view is on screen only while the
// rear is revealed: it comes (viewWillAppear) when the front starts to move away and goes (viewWillDisappear)
// once the front has closed. Slides run by the platform clock; a new change of position first completes the
// one still running.
class RevealViewController : public ViewController {
public:
    RevealViewController();
    ~RevealViewController() override;

    // The nearest reveal container among the screen's parents, or nothing.
    static std::shared_ptr<RevealViewController> revealViewControllerOf(const ViewController& screen);

    const std::shared_ptr<ViewController>& rearViewController() const { return m_rear; }
    void setRearViewController(const std::shared_ptr<ViewController>& controller);
    const std::shared_ptr<ViewController>& frontViewController() const { return m_front; }
    // Replaces the front screen at once; the position stays.
    void setFrontViewController(const std::shared_ptr<ViewController>& controller);
    // Puts a screen in front and closes: while the rear is revealed the front first moves to the
    // right-most position over 0.8 of the toggle duration, then the screen is put in front without
    // animation and the front slides closed over the toggle duration. While closed, the screen
    // just replaces the front one.
    void pushFrontViewController(const std::shared_ptr<ViewController>& controller, bool animated);

    FrontViewPosition frontViewPosition() const { return m_position; }
    void setFrontViewPosition(FrontViewPosition position, bool animated);
    // Opens a closed front, closes an open one, over the toggle duration when animated.
    void revealToggleAnimated(bool animated);
    // Action form of the toggle, animated.
    void revealToggle(const Sender& sender);
    // A slide (or the pause of a push) is still running.
    bool isAnimating() const { return m_pending != nullptr; }

    // How far the front moves right to reveal the rear screen (points).
    double rearViewRevealWidth() const { return m_rearWidth; }
    void setRearViewRevealWidth(double width);
    // How much further the front may be dragged; the rear screen is the width plus this wide.
    double rearViewRevealOverdraw() const { return m_overdraw; }
    void setRearViewRevealOverdraw(double overdraw);
    // How far left of its place the rear screen starts when the front begins to open.
    double rearViewRevealDisplacement() const { return m_displacement; }
    void setRearViewRevealDisplacement(double displacement);
    // While not 0, a drag may begin only within this many points of the front view's left edge.
    double draggableBorderWidth() const { return m_draggableBorderWidth; }
    void setDraggableBorderWidth(double width) { m_draggableBorderWidth = width; }
    // A front released in the overdraw goes back to the rear width.
    bool bounceBackOnOverdraw() const { return m_bounceBackOnOverdraw; }
    void setBounceBackOnOverdraw(bool bounces) { m_bounceBackOnOverdraw = bounces; }
    double toggleAnimationDuration() const { return m_toggleDuration; }
    void setToggleAnimationDuration(double seconds) { m_toggleDuration = seconds; }
    RevealToggleAnimationType toggleAnimationType() const { return m_animationType; }
    void setToggleAnimationType(RevealToggleAnimationType type) { m_animationType = type; }

    // The shadow under the front view.
    double frontViewShadowRadius() const { return m_shadowRadius; }
    void setFrontViewShadowRadius(double radius);
    Size frontViewShadowOffset() const { return m_shadowOffset; }
    void setFrontViewShadowOffset(Size offset);
    double frontViewShadowOpacity() const { return m_shadowOpacity; }
    void setFrontViewShadowOpacity(double opacity);
    const Color& frontViewShadowColor() const { return m_shadowColor; }
    void setFrontViewShadowColor(const Color& color);

    // Made and attached to the front view on first use (which loads the container's view).
    std::shared_ptr<TapGestureRecognizer> tapGestureRecognizer();
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();

    // The view that hosts the front screen, and the one that hosts the rear screen; nothing before
    // the container's view is loaded.
    const std::shared_ptr<View>& frontView() const { return m_frontView; }
    const std::shared_ptr<View>& rearView() const { return m_rearView; }

    void loadView() override;
    // Escape closes a revealed rear screen as a tap on the front would, where the front has its tap.
    bool pressKey(Key key) override;

    static constexpr double kDefaultRearViewRevealWidth = 260.0;
    static constexpr double kDefaultRearViewRevealOverdraw = 60.0;
    static constexpr double kDefaultRearViewRevealDisplacement = 40.0;
    static constexpr double kDefaultToggleAnimationDuration = 0.3;
    // The pause of a push at the right-most position, as a part of the toggle duration.
    static constexpr double kPushPauseFraction = 0.8;
    // A drag released faster than this (points per second) goes the way it was moving.
    static constexpr double kFlickVelocity = 250.0;

private:
    struct Pending {
        std::function<void()> completion;
    };

    double frontXForPosition(FrontViewPosition position) const;
    void layoutForFrontX(double x);
    void moveTo(FrontViewPosition position, double duration, std::function<void()> completion);
    void slide(double x, double duration, std::function<void()> completion);
    void completePending();
    void revealRear(bool animated);
    void rearDidReveal();
    void hideRear(bool animated);
    void replaceFront(const std::shared_ptr<ViewController>& controller);
    void applyShadow();
    void handleTap(const Sender& sender);
    void handlePan(const Sender& sender);
    bool isOnScreen() const;

    std::shared_ptr<ViewController> m_rear;
    std::shared_ptr<ViewController> m_front;
    std::shared_ptr<View> m_frontView;
    std::shared_ptr<View> m_rearView;
    FrontViewPosition m_position = FrontViewPosition::Left;
    bool m_rearShown = false;
    bool m_rearAppearing = false;
    double m_rearWidth = kDefaultRearViewRevealWidth;
    double m_overdraw = kDefaultRearViewRevealOverdraw;
    double m_displacement = kDefaultRearViewRevealDisplacement;
    double m_draggableBorderWidth = 0.0;
    bool m_bounceBackOnOverdraw = true;
    double m_toggleDuration = kDefaultToggleAnimationDuration;
    RevealToggleAnimationType m_animationType = RevealToggleAnimationType::Spring;
    double m_shadowRadius = 2.5;
    Size m_shadowOffset{0.0, 2.5};
    double m_shadowOpacity = 1.0;
    Color m_shadowColor = Color::blackColor();
    std::shared_ptr<TapGestureRecognizer> m_tap;
    std::shared_ptr<PanGestureRecognizer> m_pan;
    std::shared_ptr<Pending> m_pending;
    DelayedCall m_slideTimer;
    double m_panStartX = 0.0;
};

} // namespace platform
