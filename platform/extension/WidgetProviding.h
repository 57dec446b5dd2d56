#pragma once

#include "platform/ui/Geometry.h"

#include <functional>
#include <memory>

namespace platform {

class ExtensionContext;

// What a widget reports after the system asked it for fresh content.
enum class UpdateResult {
    // The widget shows new content.
    NewData,
    // Nothing changed.
    NoData,
    // The content could not be brought up to date.
    Failed,
};

const char* updateResultName(UpdateResult result);

// The side of a widget's controller that the widget host talks to: asked for updates and for its
// margins, and given the extension context through which it opens URLs.
class WidgetProviding {
public:
    using UpdateCompletionHandler = std::function<void(UpdateResult result)>;

    virtual ~WidgetProviding() = default;

    // The system asks for fresh content; the widget calls the handler exactly once, on the main
    // thread, at once or when its work is done.
    virtual void widgetPerformUpdateWithCompletionHandler(UpdateCompletionHandler completionHandler) = 0;
    // The margins around the widget's content; the proposed ones unless the widget says otherwise.
    virtual EdgeInsets widgetMarginInsetsForProposedMarginInsets(EdgeInsets defaultMarginInsets) {
        return defaultMarginInsets;
    }

    // Set by the host that runs the widget; nothing outside a host.
    std::shared_ptr<ExtensionContext> extensionContext() const { return m_extensionContext; }
    void setExtensionContext(std::shared_ptr<ExtensionContext> context) {
        m_extensionContext = std::move(context);
    }

private:
    std::shared_ptr<ExtensionContext> m_extensionContext;
};

} // namespace platform
