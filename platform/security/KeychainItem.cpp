#include "platform/security/KeychainItem.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kKeychainDirectory = "keychain";
constexpr const char* kItemSuffix = ".item";
constexpr int kFormatVersion = 1;
// An item holds a few short texts; anything larger is not one of ours.
constexpr size_t kMaximumItemSize = 64 * 1024;

// A file-name component for any text: percent-encoded, so no separator or ".." survives.
std::string fileNameComponent(const std::string& text) {
    std::string name = percentEncode(text);
    if (name.empty())
        return "%";
    if (name == "." || name == "..") {
        std::string dots;
        for (size_t i = 0; i < name.size(); ++i)
            dots += "%2E";
        return dots;
    }
    return name;
}

std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0x0f];
    }
    return hex;
}

std::optional<std::string> fromHex(const std::string& hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

// Makes a directory private to the user (0700), creating it when missing.
bool ensurePrivateDirectory(const std::filesystem::path& dir) {
    if (::mkdir(dir.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST) {
        Log::write("Keychain: cannot create " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        Log::write("Keychain: " + dir.string() + " is not a directory of this user");
        return false;
    }
    if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
        Log::write("Keychain: cannot make " + dir.string() + " private: " + std::strerror(errno));
        return false;
    }
    return true;
}

bool ensureGroupDirectory(const std::filesystem::path& groupDir) {
    return makePrivateDirectories(groupDir.parent_path().parent_path()) &&
           ensurePrivateDirectory(groupDir.parent_path()) && ensurePrivateDirectory(groupDir);
}

// An exclusive advisory lock over one access group, held while an item is read and rewritten,
// so the app and its widget never undo each other's changes.
class GroupLock {
public:
    explicit GroupLock(const std::filesystem::path& groupDir) {
        const auto path = groupDir / ".lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            Log::write("Keychain: cannot open the lock " + path.string() + ": " + std::strerror(errno));
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                Log::write("Keychain: cannot lock " + path.string() + ": " + std::strerror(errno));
                break;
            }
        }
    }
    ~GroupLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    GroupLock(const GroupLock&) = delete;
    GroupLock& operator=(const GroupLock&) = delete;

private:
    int m_fd = -1;
};

std::optional<std::string> readPrivateFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno != ENOENT)
            Log::write("Keychain item " + path.string() + " ignored: " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> contents;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Log::write("Keychain item " + path.string() + " ignored: not a regular file");
    } else if (st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600) {
        Log::write("Keychain item " + path.string() + " ignored: not private to this user");
    } else if (static_cast<size_t>(st.st_size) > kMaximumItemSize) {
        Log::write("Keychain item " + path.string() + " ignored: too large");
    } else {
        std::string data;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, static_cast<size_t>(n));
                if (data.size() > kMaximumItemSize)
                    break;
            } else if (n == 0 || errno != EINTR) {
                if (n == 0)
                    contents = std::move(data);
                else
                    Log::write("Keychain item " + path.string() + " ignored: " + std::strerror(errno));
                break;
            }
        }
    }
    ::close(fd);
    return contents;
}

} // namespace

KeychainItem::KeychainItem(std::string identifier, std::string accessGroup)
    : m_identifier(std::move(identifier)), m_accessGroup(std::move(accessGroup)) {
    if (auto stored = load(pathForItem(m_identifier, m_accessGroup), m_identifier, m_accessGroup))
        m_fields = std::move(*stored);
}

std::filesystem::path KeychainItem::directoryForAccessGroup(const std::string& accessGroup) {
    return dataRoot() / kKeychainDirectory / fileNameComponent(accessGroup);
}

std::filesystem::path KeychainItem::pathForItem(const std::string& identifier,
                                                const std::string& accessGroup) {
    return directoryForAccessGroup(accessGroup) / (fileNameComponent(identifier) + kItemSuffix);
}

std::optional<std::string> KeychainItem::objectForKey(KeychainAttribute attribute) const {
    switch (attribute) {
    case KeychainAttribute::Generic:
        return m_identifier;
    case KeychainAttribute::AccessGroup:
        return m_accessGroup;
    case KeychainAttribute::Accessible:
        return m_fields.accessible;
    case KeychainAttribute::Account:
        return m_fields.account;
    case KeychainAttribute::Label:
        return m_fields.label;
    case KeychainAttribute::Description:
        return m_fields.description;
    case KeychainAttribute::ValueData:
        return m_fields.valueData;
    }
    return std::nullopt;
}

std::string* KeychainItem::field(Fields& fields, KeychainAttribute attribute) {
    switch (attribute) {
    case KeychainAttribute::Account:
        return &fields.account;
    case KeychainAttribute::Label:
        return &fields.label;
    case KeychainAttribute::Description:
        return &fields.description;
    case KeychainAttribute::ValueData:
        return &fields.valueData;
    default:
        return nullptr;
    }
}

void KeychainItem::setObject(const std::string& value, KeychainAttribute attribute) {
    if (attribute == KeychainAttribute::Generic || attribute == KeychainAttribute::AccessGroup)
        return;
    if (objectForKey(attribute) == value)
        return;

    auto apply = [&](Fields& fields) {
        if (attribute == KeychainAttribute::Accessible)
            fields.accessible = value;
        else
            *field(fields, attribute) = value;
    };
    const auto groupDir = directoryForAccessGroup(m_accessGroup);
    if (!ensureGroupDirectory(groupDir)) {
        apply(m_fields);
        return;
    }
    GroupLock lock(groupDir);
    // Another program may have changed or deleted the item since this handle was opened: the
    // change goes onto what is stored now, and an item added anew takes none of the handle's
    // older texts, so an old handle never brings back a removed or replaced secret.
    const auto path = pathForItem(m_identifier, m_accessGroup);
    Fields next;
    if (auto stored = load(path, m_identifier, m_accessGroup))
        next = std::move(*stored);
    else
        next.accessible = m_fields.accessible;
    apply(next);
    m_fields = std::move(next);

    nlohmann::json item = {
        {"version", kFormatVersion},
        {"generic", m_identifier},
        {"accessGroup", m_accessGroup},
        {"account", m_fields.account},
        {"label", m_fields.label},
        {"description", m_fields.description},
        {"valueData", toHex(m_fields.valueData)},
    };
    if (m_fields.accessible)
        item["accessible"] = *m_fields.accessible;
    const std::string text = item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!writeFileAtomically(path, text))
        Log::write("Keychain item " + path.string() + " could not be written");
}

void KeychainItem::resetKeychainItem() {
    const auto groupDir = directoryForAccessGroup(m_accessGroup);
    const auto path = pathForItem(m_identifier, m_accessGroup);
    if (ensureGroupDirectory(groupDir)) {
        GroupLock lock(groupDir);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            Log::write("Keychain item " + path.string() + " could not be deleted: " + std::strerror(errno));
    }
    m_fields.account.clear();
    m_fields.label.clear();
    m_fields.description.clear();
    m_fields.valueData.clear();
}

std::optional<KeychainItem::Fields> KeychainItem::load(const std::filesystem::path& path,
                                                       const std::string& identifier,
                                                       const std::string& accessGroup) {
    const auto text = readPrivateFile(path);
    if (!text)
        return std::nullopt;
    const auto corrupt = [&](const char* why) -> std::optional<Fields> {
        Log::write("Keychain item " + path.string() + " ignored: " + why);
        return std::nullopt;
    };
    const auto item = nlohmann::json::parse(*text, nullptr, false);
    if (item.is_discarded() || !item.is_object())
        return corrupt("not a keychain item");
    auto text_of = [&](const char* key) -> const std::string* {
        const auto it = item.find(key);
        return it != item.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const auto version = item.find("version");
    if (version == item.end() || !version->is_number_integer() || version->get<int64_t>() != kFormatVersion)
        return corrupt("unknown format");
    const std::string* generic = text_of("generic");
    const std::string* group = text_of("accessGroup");
    if (!generic || !group || *generic != identifier || *group != accessGroup)
        return corrupt("it names another item");
    Fields fields;
    const std::string* account = text_of("account");
    const std::string* label = text_of("label");
    const std::string* description = text_of("description");
    const std::string* valueHex = text_of("valueData");
    if (!account || !label || !description || !valueHex)
        return corrupt("attributes missing");
    auto value = fromHex(*valueHex);
    if (!value)
        return corrupt("value unreadable");
    if (item.contains("accessible")) {
        const std::string* accessible = text_of("accessible");
        if (!accessible)
            return corrupt("accessibility unreadable");
        fields.accessible = *accessible;
    }
    fields.account = *account;
    fields.label = *label;
    fields.description = *description;
    fields.valueData = std::move(*value);
    return fields;
}

} // namespace platform
