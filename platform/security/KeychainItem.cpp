#include "platform/security/KeychainItem.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PrivateDirectory.h"

#include <nlohmann/json.hpp>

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

} // namespace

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
    if (auto stored = load(*folder, m_identifier, m_accessGroup))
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
}

void KeychainItem::resetKeychainItem() {
    const auto path = pathForItem(m_identifier, m_accessGroup);
    std::string problem;
    if (const auto folder = PrivateDirectory::open(groupFolder(m_accessGroup), false, problem)) {
        // A reset removes the secret even when the lock cannot be taken: keeping it would keep the
        // session that the user ended.
        const auto lock = folder->lock(kLockName, true, problem);
        if (!lock)
            Log::write("Keychain item " + path.string() + " deleted without its lock " +
                       folder->pathOf(kLockName).string() + ": " + problem);
        if (!folder->remove(itemFileName(m_identifier), problem))
            Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
    } else if (!problem.empty()) {
        Log::write("Keychain item " + path.string() + " could not be deleted: " + problem);
    }
    m_fields.account.clear();
    m_fields.label.clear();
    m_fields.description.clear();
    m_fields.valueData.clear();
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
