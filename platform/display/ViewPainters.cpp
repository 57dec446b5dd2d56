#include "platform/display/ViewPainters.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/CalloutView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"

#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

struct Kind {
    bool (*is)(const View& view);
    ViewPainter painter;
};

template <class ViewClass> Kind kind(ViewPainter painter) {
    return {[](const View& view) { return dynamic_cast<const ViewClass*>(&view) != nullptr; }, painter};
}

// The kinds of views that paint something of their own, one line each. A view takes the first
// kind its class is or derives from, so a kind stands above the kinds it derives from.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table = {
        kind<Label>(labelPainter()),
        kind<ImageView>(imageViewPainter()),
        kind<TextField>(textFieldPainter()),
        kind<Button>(buttonPainter()),
        kind<ActivityIndicatorView>(activityIndicatorPainter()),
        kind<TableViewCell>(tableViewCellPainter()),
        kind<TableView>(tableViewPainter()),
        kind<NavigationBar>(navigationBarPainter()),
        kind<Toolbar>(toolbarPainter()),
        kind<TabBar>(tabBarPainter()),
        kind<WebView>(webViewPainter()),
        kind<MapView>(mapViewPainter()),
        kind<AnnotationView>(annotationViewPainter()),
        kind<CalloutView>(calloutViewPainter()),
        kind<DatePicker>(datePickerPainter()),
    };
    return table;
}

} // namespace

const ViewPainter& painterOf(const View& view) {
    static const ViewPainter plain;
    // Each class is looked up in the table once; main thread, as painting is.
    static std::unordered_map<std::type_index, const ViewPainter*> byClass;
    const std::type_index type(typeid(view));
    if (const auto found = byClass.find(type); found != byClass.end())
        return *found->second;
    const ViewPainter* painter = &plain;
    for (const Kind& k : kinds())
        if (k.is(view)) {
            painter = &k.painter;
            break;
        }
    byClass.emplace(type, painter);
    return *painter;
}

} // namespace platform
