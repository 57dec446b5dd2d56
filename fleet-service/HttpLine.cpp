/*
 * Flags any byte below 0x20 except tab, and also DEL, reading the text as unsigned bytes.
 */
#include "fleet-service/HttpLine.h"

namespace fleet {

bool hasControl(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return true;
    }
    return false;
}

} // namespace fleet
