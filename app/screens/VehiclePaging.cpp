#include "app/screens/VehiclePaging.h"

#include "app/screens/LoadingCell.h"
#include "app/screens/VehicleTableViewCell.h"
#include "platform/ui/Image.h"

#include <set>

namespace {

size_t vehiclesHeld(const VehiclesResponse& items) {
    return items.vehicles ? items.vehicles->size() : 0;
}

} // namespace

long VehiclePaging::numberOfRows(const std::shared_ptr<VehiclesResponse>& items) {
    if (!items)
        return 0;
    const size_t held = vehiclesHeld(*items);
    // A `total` below the vehicles held keeps the loading row as well as one above it.
    return long(held) + (items->total != int64_t(held) ? 1 : 0);
}

std::shared_ptr<Vehicle> VehiclePaging::vehicleAt(const std::shared_ptr<VehiclesResponse>& items, long row) {
    if (!items || row < 0 || size_t(row) >= vehiclesHeld(*items))
        return nullptr;
    return (*items->vehicles)[size_t(row)];
}

std::shared_ptr<platform::TableViewCell>
VehiclePaging::vehicleRow(const std::shared_ptr<platform::TableView>& tableView, const Vehicle& vehicle,
                          const std::string& text) {
    auto cell = tableView->dequeueReusableCell<VehicleTableViewCell>(VehicleTableViewCell::kIdentifier);
    if (!cell)
        return nullptr;
    if (auto label = cell->nameLabel.lock())
        label->setText(text);
    // A reused cell drops the picture of the vehicle it showed before.
    if (auto photo = cell->photoImageView.lock())
        photo->setImage(vehicle.icon.empty() ? nullptr : platform::Image::imageNamed(vehicle.icon));
    return cell;
}

double VehiclePaging::rowHeight(const std::shared_ptr<VehiclesResponse>& items, long row) {
    return vehicleAt(items, row) ? VehicleTableViewCell::kHeight : LoadingCell::kHeight;
}

API::Parameters VehiclePaging::pageParameters(const VehiclesResponse& items) {
    return {{kOffsetParameter, int64_t(vehiclesHeld(items))}, {kLimitParameter, kPageSize}};
}

void VehiclePaging::mergePage(const std::shared_ptr<VehiclesResponse>& items,
                              const std::shared_ptr<APIResponse>& response, ResponseKind kind) {
    if (!items)
        return;
    auto page = std::dynamic_pointer_cast<VehiclesResponse>(response);
    // Every failure, a cancelled request included, ends paging with the vehicles already held.
    if (kind != ResponseKindOK || !page) {
        items->onError();
        return;
    }
    // A vehicle already held is not appended again, whatever the service's offsets do.
    std::set<int64_t> held;
    if (items->vehicles)
        for (const auto& vehicle : *items->vehicles)
            if (vehicle)
                held.insert(vehicle->vehicleId);
    VehiclesResponse fresh;
    fresh.total = page->total;
    fresh.vehicles.emplace();
    if (page->vehicles)
        for (const auto& vehicle : *page->vehicles)
            if (!vehicle || held.insert(vehicle->vehicleId).second)
                fresh.vehicles->push_back(vehicle);
    // A page that adds nothing would be asked for again at once, and for ever: it ends paging as
    // a failure does. So does reaching the service's count, even when `total` falls short of what
    // is held.
    if (fresh.vehicles->empty()) {
        items->onError();
        return;
    }
    items->nextResult(fresh);
    if (int64_t(vehiclesHeld(*items)) >= items->total)
        items->onError();
}
