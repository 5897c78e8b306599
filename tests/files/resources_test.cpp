// Built-in resources.
#include "files/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks the lookup of built-in resources, comparing their bytes with the files on disk that
// read_file loads whole. RES_load returns a pointer and sets the size, or returns null and leaves
// the size alone. Binary mode keeps the bytes unchanged, and a file that cannot be opened reads as
// an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Resources, StripPrefix)
{
    // The prefix counts only at the very start, in capitals and with its colon. Otherwise the name
    // must stay as it was.
    const struct {
        const char* in;
        bool stripped;
        const char* out;
    } cases[] = {
        {"RESOURCE:map.png", true, "map.png"},
        {"RESOURCE:", true, ""},
        {"resource:map.png", false, "resource:map.png"},
        {"RESOURCE", false, "RESOURCE"},
        {"x/RESOURCE:map.png", false, "x/RESOURCE:map.png"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(RES_strip_prefix(s), c.stripped) << c.in;
        EXPECT_EQ(s, c.out);
    }
}

TEST(Resources, FontsAreTheSystemFontsInAnyCase)
{
    const struct {
        const char* name;
        const char* source;
    } fonts[] = {
        {"DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"dejavusans.TTF", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"DejaVuSansBold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    };
    for (const auto& f : fonts) {
        // No resource has a size of -1, so the check fails unless RES_load sets it.
        int size = -1;
        const unsigned char* data = RES_load(f.name, size);
        ASSERT_NE(data, nullptr) << f.name;
        const std::string expected = read_file(f.source);
        ASSERT_EQ(size, static_cast<int>(expected.size()));
        EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0);
    }
}

TEST(Resources, EveryFileOfTheFolderIsBuiltIn)
{
    const std::filesystem::path folder = std::filesystem::path(VOL_SOURCE_DIR) / "resources";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no resources folder";
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        // Subfolders are passed over; only files directly in the folder are looked up.
        if (!e.is_regular_file())
            continue;
        int size = -1;
        const unsigned char* data = RES_load(e.path().filename().string(), size);
        ASSERT_NE(data, nullptr) << e.path();
        const std::string expected = read_file(e.path().string());
        ASSERT_EQ(size, static_cast<int>(expected.size())) << e.path();
        EXPECT_EQ(std::memcmp(data, expected.data(), expected.size()), 0) << e.path();
    }
}

TEST(Resources, MissingNamesLeaveSizeAlone)
{
    // A name must match in full: one without its extension, or with more after it, finds nothing.
    for (const char* name : {"", "Italian.txt", "DejaVuSans", "DejaVuSans.ttf.x"}) {
        int size = 1234;
        EXPECT_EQ(RES_load(name, size), nullptr) << name;
        EXPECT_EQ(size, 1234);
    }
}

TEST(Resources, NamesAreStoredUpperCase)
{
    // Without this check an empty table would pass, as the loop would have nothing to look at.
    ASSERT_GE(RES_count(), 2);
    for (int i = 0; i < RES_count(); ++i) {
        const std::string n = RES_name_at(i);
        for (char c : n)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << n;
    }
}

} // namespace
