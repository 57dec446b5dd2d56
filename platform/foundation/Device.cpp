/*
 * Keeps one process-wide description of the running device. The idiom and screen start from the
 * field defaults, which match the "phone" profile, and a named profile or the setters replace
 * them. Every getter and setter goes through the one mutex. The vendor identifier is read from a
 * file under the data root, or first written there, and is cached together with the root it came
 * from.
 */
#include "platform/foundation/Device.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/Uuid.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct Profile {
    const char* name;
    UserInterfaceIdiom idiom;
    double width;
    double height;
    double scale;
};

// applyProfile looks names up here exactly, case-sensitively. The first entry equals the member
// defaults, so an unknown name still leaves a phone.
constexpr Profile kProfiles[] = {
    {"phone", UserInterfaceIdiom::Phone, 320.0, 568.0, 2.0},
    {"phone-4", UserInterfaceIdiom::Phone, 320.0, 480.0, 2.0},
    {"phone-47", UserInterfaceIdiom::Phone, 375.0, 667.0, 2.0},
    {"phone-55", UserInterfaceIdiom::Phone, 414.0, 736.0, 3.0},
    {"pad", UserInterfaceIdiom::Pad, 768.0, 1024.0, 1.0},
    {"pad-retina", UserInterfaceIdiom::Pad, 768.0, 1024.0, 2.0},
};

constexpr const char* kVendorIdFile = "identifierForVendor";

// Reads the installation's identifier, making it first when there is none; the lock keeps two
// processes that start together from making two. Without the lock one is made for this process
// only and not stored.
std::string loadOrCreateVendorId(const std::filesystem::path& root) {
    const auto path = root / kVendorIdFile;
    const std::string lockName = std::string(kVendorIdFile) + ".lock";
    std::string problem;
    std::optional<FileDescriptor> lock;
    // The lock is taken with waiting and lasts as long as its descriptor, which lives until
    // return. So the read, the check and the write below run as one step against other processes.
    if (const auto folder = PrivateDirectory::open({}, true, problem))
        lock = folder->lock(lockName, true, problem);
    if (!lock)
        Log::write("The identifier for the vendor is not stored: its lock " + (root / lockName).string() +
                   " cannot be taken: " + problem);
    std::string id;
    if (auto text = readFile(path)) {
        // Trailing newlines and blanks are dropped, so an id written below with its "\n" still
        // passes the UUID check.
        while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
            text->pop_back();
        if (isUuidString(*text))
            id = *text;
        else
            Log::write("The stored identifier for the vendor is not a UUID; a new one is made");
    }
    // Reached when there was no file, an unreadable one, or one that is not a UUID. The new id is
    // stored only when the lock was taken.
    if (id.empty()) {
        id = makeUuidString();
        if (lock)
            writeFileAtomically(path, id + "\n");
    }
    return id;
}

} // namespace

Device& Device::current() {
    static Device device;
    return device;
}

Device::Device() {
    // An unset or empty variable keeps the defaults. An unknown name is logged and also keeps
    // them, since applyProfile then changes nothing.
    if (const char* profile = std::getenv("VELMORO_DEVICE"); profile && *profile) {
        if (!applyProfile(profile))
            Log::write(std::string("Unknown device profile \"") + profile + "\"; using \"phone\"");
    }
}

UserInterfaceIdiom Device::userInterfaceIdiom() const {
    std::lock_guard lock(m_mutex);
    return m_idiom;
}

bool Device::isPad() const {
    return userInterfaceIdiom() == UserInterfaceIdiom::Pad;
}

double Device::screenWidth() const {
    std::lock_guard lock(m_mutex);
    return m_width;
}

double Device::screenHeight() const {
    std::lock_guard lock(m_mutex);
    return m_height;
}

double Device::screenScale() const {
    std::lock_guard lock(m_mutex);
    return m_scale;
}

std::string Device::systemVersion() const {
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
}

std::string Device::identifierForVendor() const {
    std::lock_guard lock(m_mutex);
    const std::string root = dataRoot().string();
    // The id is reloaded when the data root has changed since it was read, so each root gets its
    // own id. The mutex stays held during the load, so threads of this process never make two.
    if (!m_vendorId || m_vendorIdRoot != root) {
        m_vendorId = loadOrCreateVendorId(root);
        m_vendorIdRoot = root;
    }
    return *m_vendorId;
}

bool Device::applyProfile(const std::string& name) {
    for (const auto& profile : kProfiles) {
        if (name == profile.name) {
            // The mutex is taken only on a match, so a failed lookup changes nothing.
            std::lock_guard lock(m_mutex);
            m_idiom = profile.idiom;
            m_width = profile.width;
            m_height = profile.height;
            m_scale = profile.scale;
            return true;
        }
    }
    return false;
}

void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom) {
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
}

void Device::setScreenBounds(double width, double height) {
    std::lock_guard lock(m_mutex);
    m_width = width;
    m_height = height;
}

void Device::setScreenScale(double scale) {
    std::lock_guard lock(m_mutex);
    m_scale = scale;
}

void Device::setSystemVersion(std::string version) {
    std::lock_guard lock(m_mutex);
    m_systemVersion = std::move(version);
}

} // namespace platform
