#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class PrivateDirectory;
class KeychainPendingChanges;

// The attributes of a generic-password item that a handle reads and writes.
enum class KeychainAttribute {
    Generic,     // the item's identifier
    AccessGroup, // the group of programs that share the item
    Accessible,  // when the item may be read; nothing until set
    Account,
    Label,
    Description,
    ValueData, // the secret, as text
};

// Accessibility: readable at any time, never carried to another device.
inline constexpr const char* kKeychainAccessibleAlwaysThisDeviceOnly = "AlwaysThisDeviceOnly";

// A handle on one generic-password item of the keychain, found by identifier and access group.
// Items live under the data root, one private file per item in a private directory per access
// group, so every program of the group (the app and its widget) sees the same item; they are
// reached without following links, and an item that others may read is ignored. Opening a
// handle loads the stored item; a set that changes a value writes the item at once (added when
// missing, updated otherwise). Secret values are never logged.
class KeychainItem {
public:
    KeychainItem(std::string identifier, std::string accessGroup);

    // The handle's value of the attribute: empty texts for an item that is not stored, and
    // nothing for its accessibility until one is set.
    std::optional<std::string> objectForKey(KeychainAttribute attribute) const;
    // Takes the value when it differs from the handle's and writes the item at once. The
    // identifier and the access group name the item and are not changed this way. Only under the
    // group's lock: when another program holds it, the value is written once the lock is free
    // (on the main run loop), and handles opened here until then read it.
    void setObject(const std::string& value, KeychainAttribute attribute);
    // Deletes the stored item and empties the handle's account, label, description and value.
    // Only under the group's lock: when another program holds it, the item is deleted once the
    // lock is free (on the main run loop), and handles opened here until then find it reset.
    void resetKeychainItem();

    const std::string& identifier() const { return m_identifier; }
    const std::string& accessGroup() const { return m_accessGroup; }

    // Where the items of an access group, and one item, are stored.
    static std::filesystem::path directoryForAccessGroup(const std::string& accessGroup);
    static std::filesystem::path pathForItem(const std::string& identifier, const std::string& accessGroup);

private:
    friend class KeychainPendingChanges;

    // Deletes the stored item under the group's lock, waiting for it up to the lock wait limit;
    // false when the lock could not be taken.
    static bool deleteUnderLock(const std::string& identifier, const std::string& accessGroup);
    // Makes the item's changes that waited for the lock, when it is free now.
    static void storePending(const std::string& identifier, const std::string& accessGroup);

    struct Fields {
        std::optional<std::string> accessible;
        std::string account;
        std::string label;
        std::string description;
        std::string valueData;
    };

    static std::optional<Fields> load(const PrivateDirectory& folder, const std::string& identifier,
                                      const std::string& accessGroup);
    // Writes the item; when that fails, a reset it was to complete is made.
    static void store(const PrivateDirectory& folder, const std::string& identifier,
                      const std::string& accessGroup, const Fields& fields, bool reset);
    static std::string itemFileName(const std::string& identifier);
    static std::string* field(Fields& fields, KeychainAttribute attribute);

    std::string m_identifier;
    std::string m_accessGroup;
    Fields m_fields;
};

} // namespace platform
