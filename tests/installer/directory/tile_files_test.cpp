// Scenery tile classification: folder markers, the extension and the cells.
#include "installer/directory/tile_files.h"

#include <gtest/gtest.h>

namespace {

struct TileCase {
    const char* path;
    int tile;
    // Both are cell numbers of ten degrees, not degrees, and longitude comes first although the
    // file name starts with the latitude.
    int lon;
    int lat;
};

TEST(TileFiles, ClassifiesPaths)
{
    // For +40-120 the cells are (40 + 90) / 10 = 13 and (-120 + 180) / 10 = 6. Latitude cells run
    // from 0 to 17 and longitude cells from 0 to 35, so +90 gives 18 and +180 gives 36, and both
    // are refused.
    const TileCase cases[] = {
        {"V/Global Scenery/+40-120.vsf", 1, 6, 13},
        {"V/Custom/Global Scenery/x/+40-120.VSF", 1, 6, 13},
        {"V/a/-global overlays-/+40-120.Vsf", 1, 6, 13},
        {"V/a/-global terrain-/+40-120.vsf", 1, 6, 13},
        {"V/default scenery/VSF 820/+40-120.vsf", 1, 6, 13},
        {"V/global Scenery/+40-120.vsf", 0, 0, 0},          // markers are case-sensitive
        {"-global terrain-/+40-120.vsf", 0, 0, 0},          // needs the "/" in front
        {"V/Global Scenery/+40-120.dsf", 0, 0, 0},
        {"V/Scenery/+40-120.vsf", 0, 0, 0},
        {"Global Scenery/.vsf", 0, 0, 0},                    // a name that is no number is no tile
        {"Global Scenery/readme.vsf", 0, 0, 0},
        {"V/Global Scenery/-90-180.vsf", 1, 0, 0},
        {"V/Global Scenery/+89+179.vsf", 1, 35, 17},
        {"V/Global Scenery/+90+000.vsf", 0, 0, 0},
        {"V/Global Scenery/+00+180.vsf", 0, 0, 0},
        {"V/Global Scenery/-99-189.vsf", 1, 0, 0},           // truncation toward zero
    };
    for (const TileCase& c : cases) {
        INST_file_version v;
        // 99 lies outside the grid, so the rows expecting 0, 0 prove that a refused path has its
        // cells set to zero and not merely left alone.
        v.lat_cell = v.lon_cell = 99;
        EXPECT_EQ(INST_dir_classify_tile(c.path, v), c.tile) << c.path;
        EXPECT_EQ(v.is_tile, c.tile) << c.path;
        EXPECT_EQ(v.lon_cell, c.lon) << c.path;
        EXPECT_EQ(v.lat_cell, c.lat) << c.path;
    }
}

TEST(TileFiles, GridIndexGroupsLatitudesOfOneColumn)
{
    EXPECT_EQ(INST_tile_index(0, 0), 0);
    EXPECT_EQ(INST_tile_index(0, 17), 17);
    EXPECT_EQ(INST_tile_index(1, 0), 18);
    // The last cell: 35 * 18 + 17 = 647, which makes 648 cells in all.
    EXPECT_EQ(INST_tile_index(35, 17), 647);
}

}  // namespace
