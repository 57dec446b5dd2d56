#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <any>
#include <memory>
#include <type_traits>

namespace platform {

// The sender of an action as the type the receiver expects, or nothing: takes the sender's own
// type and the base types the platform sends (Control, View, BarButtonItem, GestureRecognizer,
// ViewController).
template <class T> std::shared_ptr<T> senderAs(const Sender& sender) {
    if (auto exact = std::any_cast<std::shared_ptr<T>>(&sender))
        return *exact;
    if constexpr (std::is_base_of_v<View, T>) {
        if (auto control = std::any_cast<std::shared_ptr<Control>>(&sender))
            return std::dynamic_pointer_cast<T>(*control);
        if (auto view = std::any_cast<std::shared_ptr<View>>(&sender))
            return std::dynamic_pointer_cast<T>(*view);
    }
    if constexpr (std::is_base_of_v<GestureRecognizer, T>) {
        if (auto recognizer = std::any_cast<std::shared_ptr<GestureRecognizer>>(&sender))
            return std::dynamic_pointer_cast<T>(*recognizer);
    }
    if constexpr (std::is_base_of_v<ViewController, T>) {
        if (auto controller = std::any_cast<std::shared_ptr<ViewController>>(&sender))
            return std::dynamic_pointer_cast<T>(*controller);
    }
    return nullptr;
}

} // namespace platform
