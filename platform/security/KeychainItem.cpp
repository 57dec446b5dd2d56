#include "platform/security/KeychainItem.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <utility>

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
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const auto high = hexDigitValue(hex[i]);
        const auto low = hexDigitValue(hex[i + 1]);
        if (!high || !low)
            return std::nullopt;
        bytes += static_cast<char>(*high << 4 | *low);
    }
    return bytes;
}

constexpr const char* kLockName = ".lock";

std::filesystem::path groupFolder(const std::string& accessGroup) {
    return std::filesystem::path(kKeychainDirectory) / fileNameComponent(accessGroup);
}

// How often a reset that could not take the group's lock is tried again.
constexpr double kResetRetrySeconds = 1.0;

} // namespace

// Resets that could not take their group's lock. The item is never deleted without it, since
// another program may be writing it under the lock; it goes once the lock is free, and until then
// it reads as reset in this process, so a session ended here is ended at once. A write under the
// lock in the meantime replaces the item and so completes the reset.
class KeychainPendingResets {
public:
    using Item = std::pair<std::string, std::string>; // identifier, access group

    static KeychainPendingResets& shared() {
        // Never destroyed: the retry may run until the process ends.
        static auto* const resets = new KeychainPendingResets;
        return *resets;
    }
    void add(const Item& item) {
        std::lock_guard lock(m_mutex);
        m_items.insert(item);
        if (!m_retry.isPending())
            m_retry = RunLoop::after(kResetRetrySeconds, [] { shared().retry(); });
    }
    bool contains(const Item& item) {
        std::lock_guard lock(m_mutex);
        return m_items.count(item) != 0;
    }
    void remove(const Item& item) {
        std::lock_guard lock(m_mutex);
        m_items.erase(item);
    }

private:
    void retry() {
        std::set<Item> items;
        {
            std::lock_guard lock(m_mutex);
            items = m_items;
        }
        for (const auto& item : items) {
            // Without waiting: this runs on the main thread, and comes again.
            if (KeychainItem::deleteUnderLock(item.first, item.second, false))
                remove(item);
        }
        std::lock_guard lock(m_mutex);
        if (!m_items.empty())
            m_retry = RunLoop::after(kResetRetrySeconds, [] { shared().retry(); });
    }

    std::mutex m_mutex;
    std::set<Item> m_items;
    DelayedCall m_retry;
};

KeychainItem::KeychainItem(std::string identifier, std::string accessGroup)
    : m_identifier(std::move(identifier)), m_accessGroup(std::move(accessGroup)) {
    std::string problem;
    const auto folder = PrivateDirectory::open(groupFolder(m_accessGroup), false, problem);
    if (!folder) {
        if (!problem.empty())
            Log::write("Keychain item " + pathForItem(m_identifier, m_accessGroup).string() +
                       " ignored: " + problem);
        return;
    }
    if (KeychainPendingResets::shared().contains({m_identifier, m_accessGroup}))
        return;
    if (auto stored = load(*folder, m_identifier, m_accessGroup))
        m_fields = std::move(*stored);
}

std::filesystem::path KeychainItem::directoryForAccessGroup(const std::string& accessGroup) {
    return dataRoot() / groupFolder(accessGroup);
}

std::filesystem::path KeychainItem::pathForItem(const std::string& identifier,
                                                const std::string& accessGroup) {
    return directoryForAccessGroup(accessGroup) / itemFileName(identifier);
}

std::string KeychainItem::itemFileName(const std::string& identifier) {
    return fileNameComponent(identifier) + kItemSuffix;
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
    // Without the group's lock the item is not written: another program's change could be undone.
    const auto path = pathForItem(m_identifier, m_accessGroup);
    std::string problem;
    const auto folder = PrivateDirectory::openRepairing(groupFolder(m_accessGroup), problem);
    const auto lock = folder ? folder->lock(kLockName, true, problem) : std::nullopt;
    if (!lock) {
        Log::write("Keychain item " + path.string() + " cannot be stored: " +
                   (folder ? "its lock " + folder->pathOf(kLockName).string() + " cannot be taken: " : "") +
                   problem);
        apply(m_fields);
        return;
    }
    // Another program may have changed or deleted the item since this handle was opened: the
    // change goes onto what is stored now, and an item added anew takes none of the handle's
    // older texts, so an old handle never brings back a removed or replaced secret.
    Fields next;
    const bool resetPending = KeychainPendingResets::shared().contains({m_identifier, m_accessGroup});
    if (auto stored = resetPending ? std::nullopt : load(*folder, m_identifier, m_accessGroup))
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
    if (!folder->writeAtomically(itemFileName(m_identifier), text, problem))
        Log::write("Keychain item " + path.string() + " cannot be stored: " + problem);
    else if (resetPending)
        KeychainPendingResets::shared().remove({m_identifier, m_accessGroup});
}

void KeychainItem::resetKeychainItem() {
    if (!deleteUnderLock(m_identifier, m_accessGroup, true))
        KeychainPendingResets::shared().add({m_identifier, m_accessGroup});
    m_fields.account.clear();
    m_fields.label.clear();
    m_fields.description.clear();
    m_fields.valueData.clear();
}

bool KeychainItem::deleteUnderLock(const std::string& identifier, const std::string& accessGroup, bool wait) {
    const auto path = pathForItem(identifier, accessGroup);
    std::string problem;
    const auto folder = PrivateDirectory::open(groupFolder(accessGroup), false, problem);
    if (!folder) {
        if (!problem.empty())
            Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
        // Nothing is stored without the folder.
        KeychainPendingResets::shared().remove({identifier, accessGroup});
        return true;
    }
    // Never without the lock: another program may be writing the item under it, and its write
    // would be lost. A reset that cannot take it now is made once it can.
    const auto lock = folder->lock(kLockName, wait, problem);
    if (!lock) {
        if (wait)
            Log::write("Keychain item " + path.string() + " not deleted yet: its lock " +
                       folder->pathOf(kLockName).string() + " cannot be taken: " + problem +
                       "; it is deleted once the lock is free");
        return false;
    }
    // A retry finds the reset done when a write under the lock replaced the item meanwhile.
    if (!wait && !KeychainPendingResets::shared().contains({identifier, accessGroup}))
        return true;
    if (!folder->remove(itemFileName(identifier), problem))
        Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
    else if (!wait)
        Log::write("Keychain item " + path.string() + " deleted now that its lock is free");
    KeychainPendingResets::shared().remove({identifier, accessGroup});
    return true;
}

std::optional<KeychainItem::Fields> KeychainItem::load(const PrivateDirectory& folder,
                                                       const std::string& identifier,
                                                       const std::string& accessGroup) {
    const auto path = folder.pathOf(itemFileName(identifier));
    const auto read =
        folder.read(itemFileName(identifier), kMaximumItemSize, PrivateDirectory::LooseMode::Refuse);
    if (read.status == PrivateFileRead::Status::Missing)
        return std::nullopt;
    if (read.status != PrivateFileRead::Status::Read) {
        Log::write("Keychain item " + path.string() + " ignored: " + read.problem);
        return std::nullopt;
    }
    const std::string* text = &read.contents;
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
