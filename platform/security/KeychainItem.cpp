#include "platform/security/KeychainItem.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/RunLoop.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

// How often a change that could not take the group's lock is tried again.
constexpr double kRetrySeconds = 1.0;

} // namespace

// Changes that could not take their group's lock. The item is never written or deleted without
// it, since another program may be writing it under the lock; the change is made once the lock
// is free, onto what is stored then, and until then this process reads the item as changed, so
// a session begun or ended here is so at once. A write under the lock in the meantime makes the
// pending change with its own.
class KeychainPendingChanges {
public:
    using Item = std::pair<std::string, std::string>; // identifier, access group
    struct Change {
        // Deleted first: the writes after it start a new item.
        bool reset = false;
        std::map<KeychainAttribute, std::string> values;
        // The accessibility a new item is added with, as setObject adds one.
        std::optional<std::string> accessibleIfAdded;
    };

    static KeychainPendingChanges& shared() {
        // Never destroyed: the retry may run until the process ends.
        static auto* const changes = new KeychainPendingChanges;
        return *changes;
    }
    // A reset drops the writes before it.
    void addReset(const Item& item) {
        std::lock_guard lock(m_mutex);
        m_items[item] = Change{true, {}, std::nullopt};
        scheduleRetry();
    }
    void addValue(const Item& item, KeychainAttribute attribute, const std::string& value,
                  const std::optional<std::string>& accessibleIfAdded) {
        std::lock_guard lock(m_mutex);
        auto& change = m_items[item];
        change.values[attribute] = value;
        change.accessibleIfAdded = accessibleIfAdded;
        scheduleRetry();
    }
    std::optional<Change> find(const Item& item) {
        std::lock_guard lock(m_mutex);
        const auto it = m_items.find(item);
        return it == m_items.end() ? std::nullopt : std::optional<Change>(it->second);
    }
    // Taken under the group's lock by whoever makes the change.
    std::optional<Change> take(const Item& item) {
        std::lock_guard lock(m_mutex);
        const auto it = m_items.find(item);
        if (it == m_items.end())
            return std::nullopt;
        auto change = std::move(it->second);
        m_items.erase(it);
        return change;
    }

    // The item with the change made: onto what is stored, or a new item.
    static KeychainItem::Fields applied(std::optional<KeychainItem::Fields> stored, const Change& change) {
        KeychainItem::Fields fields;
        if (stored && !change.reset)
            fields = std::move(*stored);
        else
            fields.accessible = change.accessibleIfAdded;
        for (const auto& [attribute, value] : change.values)
            set(fields, attribute, value);
        return fields;
    }
    static void set(KeychainItem::Fields& fields, KeychainAttribute attribute, const std::string& value) {
        if (attribute == KeychainAttribute::Accessible)
            fields.accessible = value;
        else if (auto* text = KeychainItem::field(fields, attribute))
            *text = value;
    }

private:
    void scheduleRetry() {
        if (!m_retry.isPending())
            m_retry = RunLoop::after(kRetrySeconds, [] { shared().retry(); });
    }
    void retry() {
        std::vector<Item> items;
        {
            std::lock_guard lock(m_mutex);
            for (const auto& entry : m_items)
                items.push_back(entry.first);
        }
        // Without waiting: this runs on the main thread, and comes again.
        for (const auto& item : items)
            KeychainItem::storePending(item.first, item.second);
        std::lock_guard lock(m_mutex);
        if (!m_items.empty())
            scheduleRetry();
    }

    std::mutex m_mutex;
    std::map<Item, Change> m_items;
    DelayedCall m_retry;
};

KeychainItem::KeychainItem(std::string identifier, std::string accessGroup)
    : m_identifier(std::move(identifier)), m_accessGroup(std::move(accessGroup)) {
    std::string problem;
    const auto folder = PrivateDirectory::open(groupFolder(m_accessGroup), false, problem);
    if (!folder && !problem.empty())
        Log::write("Keychain item " + pathForItem(m_identifier, m_accessGroup).string() +
                   " ignored: " + problem);
    const auto pending = KeychainPendingChanges::shared().find({m_identifier, m_accessGroup});
    std::optional<Fields> stored;
    if (folder && !(pending && pending->reset))
        stored = load(*folder, m_identifier, m_accessGroup);
    if (pending)
        m_fields = KeychainPendingChanges::applied(std::move(stored), *pending);
    else if (stored)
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

    // Without the group's lock the item is not written: another program's change could be undone.
    // It is written once the lock is free.
    const KeychainPendingChanges::Item item{m_identifier, m_accessGroup};
    const auto path = pathForItem(m_identifier, m_accessGroup);
    std::string problem;
    const auto folder = PrivateDirectory::openRepairing(groupFolder(m_accessGroup), problem);
    const auto lock = folder ? folder->lock(kLockName, true, problem) : std::nullopt;
    if (!lock) {
        if (!folder) {
            Log::write("Keychain item " + path.string() + " cannot be stored: " + problem);
        } else {
            Log::write("Keychain item " + path.string() + " cannot be stored: its lock " +
                       folder->pathOf(kLockName).string() + " cannot be taken: " + problem +
                       "; it is stored once the lock is free");
            KeychainPendingChanges::shared().addValue(item, attribute, value, m_fields.accessible);
        }
        KeychainPendingChanges::set(m_fields, attribute, value);
        return;
    }
    // Another program may have changed or deleted the item since this handle was opened: the
    // change goes onto what is stored now, and an item added anew takes none of the handle's
    // older texts, so an old handle never brings back a removed or replaced secret. Changes made
    // here while the lock was held go first.
    auto change = KeychainPendingChanges::shared().take(item).value_or(KeychainPendingChanges::Change{});
    change.values[attribute] = value;
    change.accessibleIfAdded = m_fields.accessible;
    m_fields = KeychainPendingChanges::applied(
        change.reset ? std::nullopt : load(*folder, m_identifier, m_accessGroup), change);
    store(*folder, m_identifier, m_accessGroup, m_fields, change.reset);
}

void KeychainItem::store(const PrivateDirectory& folder, const std::string& identifier,
                         const std::string& accessGroup, const Fields& fields, bool reset) {
    nlohmann::json item = {
        {"version", kFormatVersion},
        {"generic", identifier},
        {"accessGroup", accessGroup},
        {"account", fields.account},
        {"label", fields.label},
        {"description", fields.description},
        {"valueData", toHex(fields.valueData)},
    };
    if (fields.accessible)
        item["accessible"] = *fields.accessible;
    const std::string text = item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string problem;
    if (folder.writeAtomically(itemFileName(identifier), text, problem))
        return;
    const auto path = pathForItem(identifier, accessGroup);
    Log::write("Keychain item " + path.string() + " cannot be stored: " + problem);
    // The reset the write was to complete is made all the same.
    if (reset && !folder.remove(itemFileName(identifier), problem))
        Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
}

void KeychainItem::resetKeychainItem() {
    if (!deleteUnderLock(m_identifier, m_accessGroup))
        KeychainPendingChanges::shared().addReset({m_identifier, m_accessGroup});
    m_fields.account.clear();
    m_fields.label.clear();
    m_fields.description.clear();
    m_fields.valueData.clear();
}

bool KeychainItem::deleteUnderLock(const std::string& identifier, const std::string& accessGroup) {
    const auto path = pathForItem(identifier, accessGroup);
    std::string problem;
    const auto folder = PrivateDirectory::open(groupFolder(accessGroup), false, problem);
    if (!folder) {
        if (!problem.empty())
            Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
        // Nothing is stored without the folder, and the writes waiting here are undone.
        KeychainPendingChanges::shared().take({identifier, accessGroup});
        return true;
    }
    // Never without the lock: another program may be writing the item under it, and its write
    // would be lost. A reset that cannot take it now is made once it can.
    const auto lock = folder->lock(kLockName, true, problem);
    if (!lock) {
        Log::write("Keychain item " + path.string() + " not deleted yet: its lock " +
                   folder->pathOf(kLockName).string() + " cannot be taken: " + problem +
                   "; it is deleted once the lock is free");
        return false;
    }
    KeychainPendingChanges::shared().take({identifier, accessGroup});
    if (!folder->remove(itemFileName(identifier), problem))
        Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
    return true;
}

void KeychainItem::storePending(const std::string& identifier, const std::string& accessGroup) {
    const KeychainPendingChanges::Item item{identifier, accessGroup};
    const auto pending = KeychainPendingChanges::shared().find(item);
    if (!pending)
        return;
    const auto path = pathForItem(identifier, accessGroup);
    std::string problem;
    // A reset alone makes no folder.
    const auto folder = pending->values.empty()
                            ? PrivateDirectory::open(groupFolder(accessGroup), false, problem)
                            : PrivateDirectory::openRepairing(groupFolder(accessGroup), problem);
    if (!folder) {
        // Nothing is stored without the folder; one that cannot be opened is not tried again.
        if (!problem.empty())
            Log::write("Keychain item " + path.string() + " cannot be changed: " + problem);
        KeychainPendingChanges::shared().take(item);
        return;
    }
    // Without waiting: this runs on the main thread, and comes again.
    const auto lock = folder->lock(kLockName, false, problem);
    if (!lock)
        return;
    const auto change = KeychainPendingChanges::shared().take(item);
    if (!change)
        return;
    if (change->values.empty()) {
        if (!folder->remove(itemFileName(identifier), problem))
            Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
        else
            Log::write("Keychain item " + path.string() + " deleted now that its lock is free");
        return;
    }
    const auto fields = KeychainPendingChanges::applied(
        change->reset ? std::nullopt : load(*folder, identifier, accessGroup), *change);
    store(*folder, identifier, accessGroup, fields, change->reset);
    Log::write("Keychain item " + path.string() + " stored now that its lock is free");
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
