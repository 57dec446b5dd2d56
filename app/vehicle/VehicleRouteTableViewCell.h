#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

// A row of the Route tab: one route entry's status, start time, duration, distance and the places
// where it starts and ends. The storyboard lays out the labels; the tab fills them.
class VehicleRouteTableViewCell : public platform::TableViewCell {
public:
    using platform::TableViewCell::TableViewCell;

    std::string className() const override { return "VehicleRouteTableViewCell"; }

    std::weak_ptr<platform::Label> statusLabel;
    std::weak_ptr<platform::Label> timeLabel;
    std::weak_ptr<platform::Label> durationLabel;
    std::weak_ptr<platform::Label> distanceLabel;
    std::weak_ptr<platform::Label> fromLabel;
    std::weak_ptr<platform::Label> toLabel;
};
