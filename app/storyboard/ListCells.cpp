/*
 * Registers with a table the builders of its shared row prototypes. The vehicle row is laid out in
 * code for a 320-point width and has its outlets connected. The loading row holds a centred
 * spinner that is found later by tag. The info row is a plain subtitle cell class with no custom
 * views. Each builder sizes its views for the narrow width, and autoresizing masks carry them to
 * wider tables.
 */
#include "app/storyboard/ListCells.h"

#include "app/screens/LoadingCell.h"
#include "app/screens/VehicleTableViewCell.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableView.h"

#include <memory>

using platform::Rect;

namespace scene {

namespace {

// Cells are laid out for a phone's width and stretch with the table.
constexpr double kCellWidth = 320.0;
constexpr double kPadding = 8.0;
// The photo is square and fills the row's height less padding above and below: 68 − 2 × 8 = 52
// points.
constexpr double kPhotoSide = VehicleTableViewCell::kHeight - 2.0 * kPadding;
constexpr double kRegistrationWidth = 90.0;

} // namespace

void registerVehicleCell(platform::TableView& table) {
    table.registerCellPrototype(VehicleTableViewCell::kIdentifier, [] {
        auto cell = std::make_shared<VehicleTableViewCell>(platform::TableViewCellStyle::Default,
                                                           VehicleTableViewCell::kIdentifier);
        cell->setFrame(Rect(0.0, 0.0, kCellWidth, VehicleTableViewCell::kHeight));
        auto content = cell->contentView();

        auto photo = std::make_shared<platform::ImageView>(Rect(kPadding, kPadding, kPhotoSide, kPhotoSide));
        photo->setContentMode(platform::ContentMode::ScaleAspectFit);
        content->addSubview(photo);

        // The name starts after the photo and its padding, at 8 + 52 + 8 = 68. Its width is 320 −
        // 68 − 90 − 8 = 154, which leaves room for the registration label and a right padding.
        const double nameLeft = 2.0 * kPadding + kPhotoSide;
        auto name = std::make_shared<platform::Label>(
            Rect(nameLeft, kPadding, kCellWidth - nameLeft - kRegistrationWidth - kPadding, kPhotoSide));
        name->setFont(platform::Font::systemFontOfSize(16.0));
        name->setNumberOfLines(2);
        // Extra table width goes to the name. The registration label, with its flexible left
        // margin, stays against the right edge.
        name->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
        content->addSubview(name);

        auto registration = std::make_shared<platform::Label>(
            Rect(kCellWidth - kRegistrationWidth - kPadding, kPadding, kRegistrationWidth, kPhotoSide));
        registration->setFont(platform::Font::systemFontOfSize(12.0));
        registration->setTextColor(platform::Color::grayColor());
        registration->setTextAlignment(platform::TextAlignment::Right);
        registration->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
        content->addSubview(registration);

        // The outlets are connected only after each view is in its place, so screens that fill
        // them find the finished layout.
        cell->photoImageView = photo;
        cell->nameLabel = name;
        cell->registrationLabel = registration;
        return cell;
    });
}

void registerLoadingCell(platform::TableView& table) {
    table.registerCellPrototype(LoadingCell::kIdentifier, [] {
        auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                              LoadingCell::kIdentifier);
        // A tap on the loading row shows no highlight.
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->setFrame(Rect(0.0, 0.0, kCellWidth, LoadingCell::kHeight));
        auto content = cell->contentView();
        auto indicator =
            std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
        // A 20-point spinner centred in the cell: x = (320 − 20) / 2 = 150. Flexible margins on
        // both sides keep it centred as the cell widens.
        indicator->setFrame(Rect((kCellWidth - 20.0) / 2.0, (LoadingCell::kHeight - 20.0) / 2.0, 20.0, 20.0));
        indicator->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin |
                                       platform::AutoresizingFlexibleRightMargin);
        // The cell is a plain TableViewCell with no outlet, so this tag is the only handle on the
        // spinner.
        indicator->setTag(LoadingCell::kActivityIndicatorTag);
        content->addSubview(indicator);
        return cell;
    });
}

void registerInfoCell(platform::TableView& table) {
    // Subtitle style gives a main line of text with a smaller line beneath it; no views are built
    // here.
    table.registerCellClass(kInfoCellIdentifier, platform::TableViewCellStyle::Subtitle);
}

} // namespace scene
