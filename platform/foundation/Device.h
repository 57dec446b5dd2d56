#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace platform {

enum class UserInterfaceIdiom { Unspecified, Phone, Pad };

// The device the program runs on, as a simulator's device profile describes it: idiom, main
// screen, system version, and the identifier for the vendor of this installation.
class Device {
public:
    // Starts from the profile named by env VELMORO_DEVICE, else "phone".
    static Device& current();

    // Unspecified stands for a device that does not tell; callers count it as a phone.
    UserInterfaceIdiom userInterfaceIdiom() const;
    bool isPad() const;
    // The main screen's bounds in points and its scale.
    double screenWidth() const;
    double screenHeight() const;
    double screenScale() const;
    std::string systemVersion() const;
    // A UUID text (upper case, 8-4-4-4-12) made once per installation and kept under the data
    // root, the same for every process of the installation.
    std::string identifierForVendor() const;

    // phone (320x568 @2), phone-4 (320x480 @2), phone-47 (375x667 @2), phone-55 (414x736 @3),
    // pad (768x1024 @1), pad-retina (768x1024 @2). False, changing nothing, for another name.
    bool applyProfile(const std::string& name);

    void setUserInterfaceIdiom(UserInterfaceIdiom idiom);
    void setScreenBounds(double width, double height);
    void setScreenScale(double scale);
    void setSystemVersion(std::string version);

private:
    Device();

    mutable std::mutex m_mutex;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::Phone;
    double m_width = 320.0;
    double m_height = 568.0;
    double m_scale = 2.0;
    std::string m_systemVersion = "8.1";
    mutable std::optional<std::string> m_vendorId;
    mutable std::string m_vendorIdRoot;
};

} // namespace platform
