#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The nine indicator lamps of a live state, each a hex colour text.
class LiveLed : public platform::JSONMapped<LiveLed, APIModel> {
public:
    std::string z1;
    std::string z3;
    std::string z4;
    std::string z6;
    std::string z8;
    std::string z14;
    std::string z23;
    std::string z28;
    std::string z33;

    static std::span<const platform::JSONField> jsonFields();
};
