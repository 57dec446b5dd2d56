/*
 * Makes random version-4 UUIDs as upper-case hexadecimal text and checks that a text has that
 * form. makeUuidString takes 16 bytes from randomBytes, sets the version and variant bits, then
 * writes each byte as two digits.
 */
#include "platform/foundation/Uuid.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>
#include <sys/random.h>

namespace platform {

namespace {

std::array<uint8_t, 16> randomBytes() {
    std::array<uint8_t, 16> bytes{};
    size_t done = 0;
    while (done < bytes.size()) {
        // getrandom may fill fewer bytes than asked or be interrupted, so the loop goes on from
        // where it stopped; any other error leaves the rest unfilled.
        const ssize_t n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done < bytes.size()) {
        // No getrandom (very old kernels): the library's non-deterministic source.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(device());
    }
    return bytes;
}

} // namespace

std::string makeUuidString() {
    auto bytes = randomBytes();
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in
        // all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

bool isUuidString(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the form is checked, not the version and variant digits.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace platform
