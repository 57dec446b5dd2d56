#pragma once

#include "model/APIModel.h"
#include "model/InfoAuto.h"
#include "model/InfoLive.h"
#include "model/InfoService.h"

#include <memory>
#include <span>

// The service data of one vehicle.
class Info : public platform::JSONMapped<Info, APIModel> {
public:
    std::shared_ptr<InfoAuto> vehicle; // JSON key "auto"
    std::shared_ptr<InfoService> service;
    std::shared_ptr<InfoLive> live;

    static std::span<const platform::JSONField> jsonFields();
};
