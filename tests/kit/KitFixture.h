#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/KitDriver.h"

#include <gtest/gtest.h>

#include <memory>

// A clean main loop and application for each test, and a window to put screens on.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::main().reset();
        platform::Application::sharedApplication().reset();
    }

    void TearDown() override {
        kitdriver::resetKitState();
        if (m_window)
            m_window->setRootViewController(nullptr);
        m_window.reset();
        platform::Application::sharedApplication().reset();
        platform::RunLoop::main().reset();
    }

    platform::ManualClock& clock() {
        return dynamic_cast<platform::ManualClock&>(platform::Clock::current());
    }

    // Makes the screen the root of a visible key window and lets its first layout run.
    std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::ViewController>& root) {
        m_window = std::make_shared<platform::Window>();
        m_window->setRootViewController(root);
        m_window->makeKeyAndVisible();
        platform::RunLoop::main().runUntilIdle();
        return m_window;
    }

    std::shared_ptr<platform::Window> m_window;
};
