#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class View;
class ViewController;

// The appearance calls of one change of what is on screen. The screens whose views leave get
// viewWillDisappear, those whose views come get viewWillAppear (parents before children, in the
// order of the view tree); end() then gives viewDidDisappear to the first and viewDidAppear to
// the second. A screen already on its way is left alone, so that calls stay strictly paired.
// Containers use it for animated changes: begin before the change, end when it is done.
class AppearanceTransition {
public:
    AppearanceTransition() = default;
    AppearanceTransition(AppearanceTransition&&) = default;
    AppearanceTransition& operator=(AppearanceTransition&&) = default;

    // The screens whose views are in the tree (the caller knows it leaves the screen).
    void disappear(const std::shared_ptr<View>& root, bool animated);
    // The screens whose views are in the tree (the caller knows it comes on screen).
    void appear(const std::shared_ptr<View>& root, bool animated);
    // A screen and the screens in its view's tree; appearing loads its view.
    void disappear(const std::shared_ptr<ViewController>& controller, bool animated);
    void appear(const std::shared_ptr<ViewController>& controller, bool animated);
    // Gives the did-calls; a second call does nothing.
    void end();
    bool isEmpty() const { return m_disappearing.empty() && m_appearing.empty(); }

private:
    struct Entry {
        std::weak_ptr<ViewController> controller;
        uint64_t generation = 0;
    };

    void begin(const std::vector<std::shared_ptr<ViewController>>& controllers, bool appearing,
               bool animated);
    static void collect(const std::shared_ptr<View>& root, std::vector<std::shared_ptr<ViewController>>& out);

    std::vector<Entry> m_disappearing;
    std::vector<Entry> m_appearing;
};

} // namespace platform
