#include "platform/display/TileDiskCache.h"
#include "platform/foundation/DataRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

using namespace platform;

namespace {

constexpr const char* kSource = "http://tiles.example/{z}/{x}/{y}.png";

// A cache of its own under the data root for each test.
std::filesystem::path folderOfTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::filesystem::path("tile-cache-tests") / info->name();
}

} // namespace

TEST(TileDiskCache, keepsTilesPrivatelyAndServesThemAgain) {
    const auto folder = folderOfTest();
    {
        TileDiskCache cache(folder, 10000);
        EXPECT_FALSE(cache.read(kSource, {3, 1, 2})) << "nothing kept yet";
        cache.store(kSource, {3, 1, 2}, "tile 3/1/2");
        EXPECT_EQ(cache.read(kSource, {3, 1, 2}), "tile 3/1/2");
        EXPECT_FALSE(cache.read(kSource, {3, 2, 1})) << "another tile";
        EXPECT_FALSE(cache.read("http://other.example/{z}/{x}/{y}.png", {3, 1, 2}))
            << "another server's tile";
        EXPECT_EQ(cache.size(), std::string("tile 3/1/2").size());
    }
    // A later run finds it.
    TileDiskCache again(folder, 10000);
    EXPECT_EQ(again.read(kSource, {3, 1, 2}), "tile 3/1/2");

    const auto dir = dataRoot() / folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 1);
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(TileDiskCache, makesRoomByRemovingTheOldestTiles) {
    const auto folder = folderOfTest();
    const std::string tile(400, 'x');
    {
        TileDiskCache cache(folder, 1000);
        cache.store(kSource, {5, 0, 0}, tile);
        cache.store(kSource, {5, 1, 0}, tile);
        cache.store(kSource, {5, 2, 0}, tile); // no room for three: the first goes
        EXPECT_FALSE(cache.read(kSource, {5, 0, 0}));
        EXPECT_TRUE(cache.read(kSource, {5, 1, 0}));
        EXPECT_TRUE(cache.read(kSource, {5, 2, 0}));
        EXPECT_LE(cache.size(), 1000u);
        // Storing a tile again makes it the newest.
        cache.store(kSource, {5, 1, 0}, tile);
        cache.store(kSource, {5, 3, 0}, tile);
        EXPECT_FALSE(cache.read(kSource, {5, 2, 0}));
        EXPECT_TRUE(cache.read(kSource, {5, 1, 0}));
        // A tile larger than the whole cache is not kept and removes nothing.
        cache.store(kSource, {5, 4, 0}, std::string(1001, 'y'));
        EXPECT_FALSE(cache.read(kSource, {5, 4, 0}));
        EXPECT_TRUE(cache.read(kSource, {5, 3, 0}));
    }
    // A later run with less room keeps the newest of what it finds.
    TileDiskCache smaller(folder, 500);
    smaller.store(kSource, {5, 5, 0}, std::string(100, 'z'));
    EXPECT_FALSE(smaller.read(kSource, {5, 1, 0}));
    EXPECT_TRUE(smaller.read(kSource, {5, 3, 0}));
    EXPECT_TRUE(smaller.read(kSource, {5, 5, 0}));
    EXPECT_EQ(smaller.size(), 500u);
}

TEST(TileDiskCache, aFileThatVanishedIsAMiss) {
    const auto folder = folderOfTest();
    TileDiskCache cache(folder, 10000);
    cache.store(kSource, {1, 0, 0}, "tile");
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot() / folder))
        std::filesystem::remove(entry.path());
    EXPECT_FALSE(cache.read(kSource, {1, 0, 0}));
    EXPECT_EQ(cache.size(), 0u);
}
