#include "platform/display/TileDiskCache.h"
#include "platform/foundation/DataRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
        files += entry.path().extension() == ".png";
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

namespace {

// The bytes of the tile files in the folder, as the disk holds them.
size_t bytesOnDisk(const std::filesystem::path& folder) {
    size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot() / folder))
        if (entry.path().extension() == ".png" || entry.path().string().find(".tmp-") != std::string::npos)
            bytes += entry.file_size();
    return bytes;
}

} // namespace

// Two caches on one folder, as two running processes have: the bound is the folder's, whoever
// stored what, and each makes room from the other's tiles too, the oldest first.
TEST(TileDiskCache, theBoundHoldsForEveryCacheOnTheFolder) {
    const auto folder = folderOfTest();
    TileDiskCache first(folder, 1000);
    TileDiskCache second(folder, 1000);
    const std::string tile(300, 'x');
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        (x % 2 ? second : first).store(kSource, {6, x, 0}, tile);
        EXPECT_LE(bytesOnDisk(folder), 1000u);
    }
    EXPECT_EQ(first.size(), 900u);
    EXPECT_EQ(second.size(), 900u);
    // The three newest stay, whichever cache stored them; both read them.
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(first.read(kSource, {6, x, 0}).has_value(), x >= 5);
        EXPECT_EQ(second.read(kSource, {6, x, 0}).has_value(), x >= 5);
    }
}

// What the folder holds besides whole tiles: a write cut short by the end of its process, a tile
// that turned out to be no tile of its source.
TEST(TileDiskCache, leftOversAndForgottenTilesLeaveTheFolder) {
    const auto folder = folderOfTest();
    {
        TileDiskCache cache(folder, 1000);
        cache.store(kSource, {2, 0, 0}, std::string(400, 'a'));
        cache.store(kSource, {2, 1, 0}, std::string(400, 'b'));
    }
    // A temporary file of a write that never ended, as large as the whole cache.
    std::string tileName;
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot() / folder))
        if (entry.path().extension() == ".png")
            tileName = entry.path().filename().string();
    ASSERT_FALSE(tileName.empty());
    const auto leftOver = dataRoot() / folder / ("." + tileName + ".tmp-AbC123");
    {
        std::ofstream out(leftOver);
        out << std::string(5000, 'z');
    }
    // The next run's first store finds it.
    TileDiskCache cache(folder, 1000);
    cache.store(kSource, {2, 2, 0}, std::string(100, 'c'));
    EXPECT_FALSE(std::filesystem::exists(leftOver)) << "no process writes it any more";
    EXPECT_TRUE(cache.read(kSource, {2, 0, 0})) << "it took no room of the tiles";
    EXPECT_EQ(bytesOnDisk(folder), 900u);

    cache.remove(kSource, {2, 1, 0});
    EXPECT_FALSE(cache.read(kSource, {2, 1, 0}));
    EXPECT_EQ(bytesOnDisk(folder), 500u);
    // The room it left is used.
    cache.store(kSource, {2, 3, 0}, std::string(500, 'd'));
    EXPECT_TRUE(cache.read(kSource, {2, 0, 0}));
    EXPECT_EQ(bytesOnDisk(folder), 1000u);
}

// The order of removal is the order of storing, also when the clock was set back since a tile
// was stored (or two were stored within one tick of the file system's clock).
TEST(TileDiskCache, theTileStoredLastIsTheNewestWhateverTheClockSays) {
    const auto folder = folderOfTest();
    TileDiskCache cache(folder, 1000);
    cache.store(kSource, {4, 0, 0}, std::string(400, 'a'));
    for (const auto& entry : std::filesystem::directory_iterator(dataRoot() / folder))
        if (entry.path().extension() == ".png")
            std::filesystem::last_write_time(entry.path(), std::filesystem::file_time_type::clock::now() +
                                                               std::chrono::hours(24));
    cache.store(kSource, {4, 1, 0}, std::string(400, 'b'));
    cache.store(kSource, {4, 2, 0}, std::string(400, 'c'));
    EXPECT_FALSE(cache.read(kSource, {4, 0, 0}));
    EXPECT_TRUE(cache.read(kSource, {4, 1, 0}));
    EXPECT_TRUE(cache.read(kSource, {4, 2, 0}));
}
