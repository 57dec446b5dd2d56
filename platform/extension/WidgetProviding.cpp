/*
 * Gives each update result a short lower-case text; a value outside the three enumerators, as a
 * cast can make, gets "unknown".
 */
#include "platform/extension/WidgetProviding.h"

namespace platform {

const char* updateResultName(UpdateResult result) {
    switch (result) {
    case UpdateResult::NewData:
        return "new data";
    case UpdateResult::NoData:
        return "no data";
    case UpdateResult::Failed:
        return "failed";
    }
    return "unknown";
}

} // namespace platform
