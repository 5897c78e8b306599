// Scenery tile names.
#include "installer/directory/tile_names.h"

#include <gtest/gtest.h>

namespace {

TEST(TileNames, ParseCells)
{
    // The name after the last separator decides: +47-123 in the first row gives 57 / 10 = 5 and
    // 137 / 10 = 13, whatever its folder says. At the lower edge -189 gives -9 / 10 = 0 and
    // passes, while -190 gives -1 and is refused.
    const struct {
        const char* path;
        bool ok;
        int lon_cell;
        int lat_cell;
    } cases[] = {
        {"Global Scenery/+40-120/+47-123.vsf", true, 5, 13},
        {"+40-120.vsf", true, 6, 13},
        {"-90-180.vsf", true, 0, 0},
        {"+89+179.vsf", true, 35, 17},
        {"+90+000.vsf", false, 0, 0},
        {"+00+180.vsf", false, 0, 0},
        {"-05+010.vsf", true, 19, 8},
        {"-99+000.vsf", true, 18, 0},   // truncation toward zero: (-99+90)/10 = 0
        {"+00-189.vsf", true, 0, 9},
        {"+00-190.vsf", false, 0, 0},
        {"+00-999.vsf", false, 0, 0},
        {"readme.vsf", false, 0, 0},
        {"+40-12.vsf", false, 0, 0},
        {"a/+40-120/", true, 6, 13},    // the trailing separator stays with the name
        {"a\\+40-120.vsf", true, 6, 13},
        {"+40", false, 0, 0},
        {"a/+4", false, 0, 0},
        {"", false, 0, 0},
        {"/", false, 0, 0},
        {"+4 -120.vsf", false, 0, 0},
    };
    for (const auto& c : cases) {
        // No valid cell is -100, so a successful parse that forgot to write one of them would be
        // noticed. After a refusal the two values are not looked at.
        int lon = -100;
        int lat = -100;
        EXPECT_EQ(INST_dir_parse_tile_name(lon, lat, c.path), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(lon, c.lon_cell) << c.path;
            EXPECT_EQ(lat, c.lat_cell) << c.path;
            // An index into a grid of 36 * 18 = 648 cells has to stay below that.
            EXPECT_LT(lon * 18 + lat, 648);
        }
    }
}

TEST(TileNames, GridIndex)
{
    int lon = 0;
    int lat = 0;
    ASSERT_TRUE(INST_dir_parse_tile_name(lon, lat, "x/+40-120/+47-123.vsf"));
    // 5 * 18 + 13 = 103; taking the folder's +40-120 instead would give 6 * 18 + 13 = 121.
    EXPECT_EQ(lon * 18 + lat, 103);
}

TEST(TileNames, EndsWithDirchar)
{
    EXPECT_TRUE(INST_path_ends_with_dirchar("a/b/"));
    EXPECT_TRUE(INST_path_ends_with_dirchar("/"));
    EXPECT_FALSE(INST_path_ends_with_dirchar("a/b"));
    // A backslash does not count as a separator here, although the tile name parser above accepts
    // one before the name.
    EXPECT_FALSE(INST_path_ends_with_dirchar("a\\"));
    EXPECT_FALSE(INST_path_ends_with_dirchar(""));
}

} // namespace
