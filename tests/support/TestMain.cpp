#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Every test process gets its own data root, the manual clock and the main thread, so tests never
// touch the user's files, never wait for real time and can run side by side.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    std::string root = (std::filesystem::temp_directory_path() / "velmoro-test-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 2;
    setenv("VELMORO_DATA_ROOT", root.c_str(), 1);

    platform::Clock::install(std::make_shared<platform::ManualClock>());
    platform::RunLoop::main().bindToCurrentThread();
    platform::Log::setEcho(std::getenv("VELMORO_TEST_LOG") != nullptr);
    platform::Log::startCapture();

    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
