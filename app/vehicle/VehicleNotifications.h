#pragma once

#include "model/Live.h"
#include "platform/foundation/Error.h"

#include <memory>
#include <string>

// The vehicle page's notifications to its tabs, on the default notification centre.
//
// kVelmoroNotificationLive carries a std::shared_ptr<Live> for a good answer, or a
// platform::ErrorPtr (possibly empty) for a failed one. kVelmoroNotificationDate carries the
// chosen day as a std::string "yyyy-MM-dd". Tabs test for exactly these types.
inline constexpr const char* kVelmoroNotificationLive = "kVelmoroNotificationLive";
inline constexpr const char* kVelmoroNotificationDate = "kVelmoroNotificationDate";

using LiveNotificationRecord = std::shared_ptr<Live>;
using LiveNotificationError = platform::ErrorPtr;
using DateNotificationDay = std::string;
