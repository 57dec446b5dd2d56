#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/TargetAction.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class GestureRecognizer;
class View;
class Window;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Asked before a recogniser begins; yes by default.
class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(const std::shared_ptr<GestureRecognizer>& recognizer) {
        (void)recognizer;
        return true;
    }
};

// Turns touches on its view (and the view's subviews) into a gesture and sends actions to its
// targets as the gesture's state changes. The view holds the recogniser; the recogniser's view,
// targets and delegate are weak. The sender of its actions is a std::shared_ptr<GestureRecognizer>.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    template <class T, class U>
    void addTarget(const std::shared_ptr<T>& target, void (U::*action)(const Sender&)) {
        addTarget(TargetAction::make(target, action));
    }
    void addTarget(TargetAction action);
    void addAction(std::function<void(const Sender&)> action);
    void removeTarget(const void* target);

    std::shared_ptr<View> view() const;
    GestureRecognizerState state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // A recognised tap keeps the touch from the controls below (yes by default).
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GestureRecognizerDelegate>& delegate) { m_delegate = delegate; }
    // A condition of the owner of the recogniser, asked before the delegate.
    void setShouldBeginHandler(std::function<bool(GestureRecognizer&)> handler) {
        m_shouldBegin = std::move(handler);
    }

    // Where the touch is, in the view's coordinates (the window's when view is null).
    Point locationInView(const std::shared_ptr<View>& view) const;

protected:
    friend class Window;
    friend class View;
    friend class PointerInput;

    // Enabled, attached, and neither its owner's condition nor its delegate refuses.
    bool shouldBegin();
    void setState(GestureRecognizerState state);

    // Set and cleared by the view, which holds the recogniser; plain, so that a view under
    // construction can take recognisers.
    View* m_view = nullptr;
    Point m_location; // window coordinates

private:
    GestureRecognizerState m_state = GestureRecognizerState::Possible;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::function<bool(GestureRecognizer&)> m_shouldBegin;
    std::vector<TargetAction> m_targets;
};

// A single tap.
class TapGestureRecognizer : public GestureRecognizer {
public:
    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps; }
    int numberOfTouchesRequired() const { return m_touches; }
    void setNumberOfTouchesRequired(int touches) { m_touches = touches; }

private:
    int m_taps = 1;
    int m_touches = 1;
};

// A drag: began when the finger has moved, changed as it moves, ended when it lifts.
class PanGestureRecognizer : public GestureRecognizer {
public:
    // How far the finger moved since the gesture began (or since the last setTranslation).
    Point translationInView(const std::shared_ptr<View>& view) const;
    void setTranslation(Point translation, const std::shared_ptr<View>& view);
    // Points per second.
    Point velocityInView(const std::shared_ptr<View>& view) const;
    int minimumNumberOfTouches() const { return m_minimumTouches; }
    void setMinimumNumberOfTouches(int touches) { m_minimumTouches = touches; }
    int maximumNumberOfTouches() const { return m_maximumTouches; }
    void setMaximumNumberOfTouches(int touches) { m_maximumTouches = touches; }

private:
    friend class Window;
    friend class PointerInput;

    Point m_reference; // window coordinates at which the translation is zero
    Point m_velocity;
    int m_minimumTouches = 1;
    int m_maximumTouches = 1000;
};

} // namespace platform
