#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

// The row of one vehicle: its picture and its name. The screens that show vehicles fill the
// outlets; the storyboard's prototype builds the views and connects them.
class VehicleTableViewCell : public platform::TableViewCell {
public:
    using platform::TableViewCell::TableViewCell;

    std::string className() const override { return "VehicleTableViewCell"; }

    std::weak_ptr<platform::ImageView> photoImageView;
    std::weak_ptr<platform::Label> nameLabel;
    // No screen writes it: it keeps what the prototype put there.
    std::weak_ptr<platform::Label> registrationLabel;

    static constexpr const char* kIdentifier = "VehicleCell";
    static constexpr double kHeight = 68.0;
};
