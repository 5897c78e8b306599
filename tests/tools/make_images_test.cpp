// The built-in images that tools/make-images draws, decoded through the
// program's own PNG reader as start-up decodes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/vmap.h"
#include "graphics/tex_png.h"
#include "tools/make-images/interface_layout.h"

namespace {

// An embedded image decoded as RGBA with gamma correction, rows bottom-up.
struct decoded {
    // Room for 2048 x 2048 RGBA pixels, 16777216 bytes, more than the largest image tested here
    // needs.
    explicit decoded(const std::string& name) : pixels(2048 * 2048 * 4)
    {
        VMAP_file file("RESOURCE:" + name);
        unsigned char* block = pixels.data();
        ok = TEX_read_png(name, file, &block, static_cast<int64_t>(pixels.size()), TEX_fmt_rgba, 0, 0,
                          TEX_keep_format, 1, image);
    }
    // Valid only after `ok` is 1, since the row length comes from the decoded image. `v` counts
    // from the bottom row: in an image 512 wide, (3, 2) starts at byte (2 * 512 + 3) * 4 = 4108.
    const unsigned char* at(int u, int v) const { return &pixels[(static_cast<size_t>(v) * image.width + u) * 4]; }
    int ok = 0;
    TEX_image image;
    std::vector<unsigned char> pixels;
};

TEST(MakeImages, EveryImageHasItsSize)
{
    const struct {
        std::string name;
        int w, h;
    } images[] = {{"interface.png", 512, 512}, {"background.png", 800, 600}, {"map.png", 504, 756},
                  {"elements_English.png", 1024, 128}, {"elements_French.png", 1024, 128},
                  {"elements_German.png", 1024, 128}, {"elements_Russian.png", 1024, 128},
                  {"elements_Italian.png", 1024, 128}, {"elements_Spanish.png", 1024, 128}};
    for (const auto& i : images) {
        decoded d(i.name);
        // Stops the test at the first image that does not decode, because its size would mean
        // nothing.
        ASSERT_EQ(d.ok, 1) << i.name;
        EXPECT_EQ(d.image.width, i.w) << i.name;
        EXPECT_EQ(d.image.height, i.h) << i.name;
    }
}

TEST(MakeImages, InterfaceSwatchesGiveTheDrawnColours)
{
    decoded d("interface.png");
    ASSERT_EQ(d.ok, 1);
    for (const images::swatch& s : images::interface_swatches) {
        const unsigned char* p = d.at(s.u, s.v);
        // Compared without tolerance, so the table has to hold the colours as they are after the
        // reader's gamma correction.
        EXPECT_EQ(p[0], s.r) << "slot " << s.slot;
        EXPECT_EQ(p[1], s.g) << "slot " << s.slot;
        EXPECT_EQ(p[2], s.b) << "slot " << s.slot;
        EXPECT_EQ(p[3], 255) << "slot " << s.slot;
    }
}

TEST(MakeImages, InterfaceCellsLieWhereTheWidgetsCutThem)
{
    decoded d("interface.png");
    ASSERT_EQ(d.ok, 1);
    for (const images::cell& c : images::interface_cells) {
        // A cell may reach past the image's last row and is cut there: v 500 and height 20 give
        // top 511 and mid_v 505.
        const int top = std::min(c.v + c.h, 512) - 1;
        const int mid_v = (c.v + top) / 2;
        EXPECT_GT(d.at(c.u + c.w / 2, mid_v)[3], 200) << "kind " << c.kind << " centre";
        // The neighbouring column must be fully transparent. A cell has to start at column 1 or
        // later, or this would read a pixel of another row.
        EXPECT_EQ(d.at(c.u - 1, mid_v)[3], 0) << "kind " << c.kind << " left of the cell";
        // A cell that ends at column 512 has no right neighbour; the index would run into the next
        // row.
        if (c.u + c.w < 512) {
            EXPECT_EQ(d.at(c.u + c.w, mid_v)[3], 0) << "kind " << c.kind << " right of the cell";
        }
    }
}

TEST(MakeImages, WordImagesFillTheirPlacesInEveryLanguage)
{
    const int rows[3] = {images::word_rows_hover, images::word_rows_pressed, images::word_rows_normal};
    for (int lang = 0; lang < 6; ++lang) {
        decoded d(std::string("elements_") + images::languages[lang] + ".png");
        ASSERT_EQ(d.ok, 1);
        for (int i = 0; i < 7; ++i) {
            // Neighbouring words share an edge: word i takes the columns from edge i up to, but
            // not including, edge i + 1, so seven words need eight edges.
            const int u0 = images::word_edges[i][lang], u1 = images::word_edges[i + 1][lang];
            for (int r : rows) {
                // `ink` counts the pixels more than half opaque, while `edge_ink` adds up alpha
                // itself, so a single faint pixel in the first or last column makes it nonzero.
                int ink = 0, edge_ink = 0;
                for (int v = r; v < r + images::word_row_height; ++v) {
                    for (int u = u0; u < u1; ++u)
                        ink += d.at(u, v)[3] > 128;
                    edge_ink += d.at(u0, v)[3] + d.at(u1 - 1, v)[3];
                }
                // Checked for each of the three looks separately, so a word missing in only one of
                // them is caught.
                EXPECT_GT(ink, 20) << images::languages[lang] << " word " << i << " row " << r;
                EXPECT_EQ(edge_ink, 0) << images::languages[lang] << " word " << i << " fits its width";
            }
        }
        for (const images::cell& c : images::elements_cells)
            EXPECT_GT(d.at(c.u + c.w / 2, c.v + c.h / 2)[3], 200) << "kind " << c.kind;
        // Nothing between the three rows of words and the pills.
        for (int u = 0; u < 1024; u += 7)
            EXPECT_EQ(d.at(u, 80)[3], 0) << u;
    }
}

}  // namespace
