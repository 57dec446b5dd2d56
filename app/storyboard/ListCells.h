#pragma once

#include "app/screens/InfoCell.h"

namespace platform {
class TableView;
}

// The cell prototypes that several tables of the storyboard share: "VehicleCell" (the vehicle
// row, with its outlets connected), "LoadingCell" (the loading row's spinner, tag 123) and
// "InfoCell" (a value with its caption below it).
namespace scene {

void registerVehicleCell(platform::TableView& table);
void registerLoadingCell(platform::TableView& table);
void registerInfoCell(platform::TableView& table);

inline constexpr const char* kInfoCellIdentifier = InfoCell::kIdentifier;

} // namespace scene
