// The generator's pictures. Flat shapes in a small palette, drawn to be
// legible at 1:1; every cell sits where the widgets cut the atlases.
#include "images.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interface_layout.h"

namespace {

// Paints the widget atlas, the caption strips, the window background and the stacked maps, each on
// a new canvas returned by value. Atlas helpers look up a cell by its kind in the shared layout
// tables and draw relative to its lower left corner (u, v), so moving a cell in the table moves
// its picture. Most shapes blend over what is already there, so a base must be drawn before its
// marks. The maps instead compute a colour for each pixel and store it directly.
constexpr rgba panel_fill{236, 240, 244, 255};
constexpr rgba panel_line{112, 126, 146, 255};
constexpr rgba white{255, 255, 255, 255};

const images::cell& find_cell(const images::cell* cells, int count, int kind)
{
    // The first match wins. A kind that is not in the table falls back to the first cell, so a
    // mistyped kind paints over that cell without any message; the table must have at least one
    // entry.
    for (int i = 0; i < count; ++i)
        if (cells[i].kind == kind)
            return cells[i];
    return cells[0];
}

const images::cell& icell(int kind)
{
    return find_cell(images::interface_cells, std::size(images::interface_cells), kind);
}

// A bar cell: a rounded bar filling the cell, whose middle is the same in
// every column so the painters can repeat it.
void bar(canvas& c, int kind, rgba bottom, rgba top, rgba line, float radius)
{
    const images::cell& k = icell(kind);
    // A cell may reach past the top of the surface. Ending the box at the surface instead keeps
    // its top border and corners visible, where plain clipping would cut them off.
    const float y1 = std::min<float>(k.v + k.h, c.height);
    c.round_box(k.u, k.v, k.u + k.w, y1, radius, 1.5f, line, bottom, top);
}

// A square cell: a box with a border, and for window kinds a title band
// inside the top cap.
void square(canvas& c, int kind, rgba fill, rgba line, float radius, bool title_band)
{
    const images::cell& k = icell(kind);
    c.round_box(k.u, k.v, k.u + k.w, k.v + k.h, radius, 2.0f, line, fill, fill);
    // The band is 22 pixels high and lies 2 pixels inside the box, so the border stays visible;
    // the radius shrinks by the same 2 to follow the corner. With a border width of 0 the straight
    // sides take no line colour, since their nearest pixel centres have d = -0.5; only corner
    // pixels mix some in.
    if (title_band)
        c.round_box(k.u + 2, k.v + k.h - 24, k.u + k.w - 2, k.v + k.h - 2, radius - 2, 0.0f, line,
                    rgba{206, 218, 234, 255}, rgba{222, 232, 244, 255});
}

void close_box(canvas& c, int kind, bool pressed)
{
    const images::cell& k = icell(kind);
    // This and the following marks work in an 18 x 18 square at the cell's corner, with its centre
    // at 9. A radius of 8 leaves one pixel clear all round.
    const float cx = k.u + 9.0f, cy = k.v + 9.0f;
    c.disc(cx, cy, 8.0f, pressed ? rgba{120, 40, 40, 255} : rgba{180, 60, 60, 255});
    c.stroke(cx - 3.5f, cy - 3.5f, cx + 3.5f, cy + 3.5f, 2.0f, white);
    c.stroke(cx - 3.5f, cy + 3.5f, cx + 3.5f, cy - 3.5f, 2.0f, white);
}

void check_box(canvas& c, int kind, bool set)
{
    const images::cell& k = icell(kind);
    c.round_box(k.u + 2, k.v + 2, k.u + 16, k.v + 16, 2.5f, 1.5f, panel_line, white, white);
    if (set) {
        // Both strokes share the point (8, 6), where their round caps join. With y upwards that is
        // the lowest point of the tick.
        c.stroke(k.u + 5.0f, k.v + 9.5f, k.u + 8.0f, k.v + 6.0f, 2.2f, rgba{30, 90, 170, 255});
        c.stroke(k.u + 8.0f, k.v + 6.0f, k.u + 13.5f, k.v + 13.0f, 2.2f, rgba{30, 90, 170, 255});
    }
}

void choice_box(canvas& c, int kind, bool set)
{
    const images::cell& k = icell(kind);
    // The ring is what the smaller white disc leaves of the first one, 7 - 5.6 = 1.4 pixels wide,
    // so this order matters.
    c.disc(k.u + 9.0f, k.v + 9.0f, 7.0f, panel_line);
    c.disc(k.u + 9.0f, k.v + 9.0f, 5.6f, white);
    if (set)
        c.disc(k.u + 9.0f, k.v + 9.0f, 3.2f, rgba{30, 90, 170, 255});
}

// A small right-pointing triangle: the menu slot opens a submenu.
void submenu_mark(canvas& c, int kind)
{
    const images::cell& k = icell(kind);
    const rgba ink{60, 72, 90, 255};
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x) {
            // Cover comes from the nearer of the left side at 5.5 and the slanted right edge. In
            // row 8, py = 8.5 gives reach = 11.8, so column 11 (px = 11.5) gets 0.3 + 0.5 = 0.8
            // and column 12 gets none. The sides meet 5 pixels above and below the middle.
            const float px = x + 0.5f, py = y + 0.5f;
            const float reach = 12.5f - 1.4f * std::fabs(py - 9.0f);   // right edge at this row
            c.blend(k.u + x, k.v + y, ink, std::clamp(std::min(px - 5.5f, reach - px) + 0.5f, 0.0f, 1.0f));
        }
}

}  // namespace

canvas draw_interface()
{
    canvas c(512, 512);
    const rgba bar_top{246, 248, 250, 255}, bar_bottom{214, 220, 228, 255};
    bar(c, 0, bar_bottom, bar_top, panel_line, 3.0f);                                // menu bar
    bar(c, 1, rgba{196, 208, 226, 255}, rgba{224, 232, 244, 255}, panel_line, 6.0f); // title bar
    bar(c, 2, bar_bottom, bar_top, panel_line, 6.0f);                                // button
    bar(c, 3, rgba{168, 182, 204, 255}, rgba{190, 202, 220, 255}, panel_line, 6.0f); // pressed
    bar(c, 4, rgba{28, 36, 50, 255}, rgba{20, 26, 38, 255}, rgba{120, 134, 156, 255}, 6.0f);
    bar(c, 5, rgba{50, 120, 200, 255}, rgba{110, 170, 235, 255}, rgba{30, 80, 150, 255}, 6.0f);
    bar(c, 7, bar_bottom, bar_top, panel_line, 5.0f);
    bar(c, 8, bar_bottom, bar_top, panel_line, 4.0f);
    bar(c, 9, white, white, panel_line, 3.0f);                                       // text field
    bar(c, 10, white, white, panel_line, 5.0f);                                      // text list
    const images::cell& list = icell(10);   // the drop-down mark in the right cap
    // The mark is centred 13 pixels in from the cell's right edge and points down, as y grows
    // upwards. It has to follow the bar of kind 10, which would otherwise cover it.
    const float ax = list.u + list.w - 13.0f, ay = list.v + list.h / 2.0f;
    c.stroke(ax - 4.5f, ay + 2.5f, ax, ay - 2.5f, 2.0f, rgba{60, 72, 90, 255});
    c.stroke(ax, ay - 2.5f, ax + 4.5f, ay + 2.5f, 2.0f, rgba{60, 72, 90, 255});

    square(c, 14, panel_fill, panel_line, 8.0f, true);                       // window with close boxes
    square(c, 15, panel_fill, panel_line, 8.0f, true);                       // window
    square(c, 16, panel_fill, panel_line, 8.0f, false);                      // panel
    square(c, 17, rgba{255, 250, 222, 255}, rgba{150, 138, 96, 255}, 6.0f, false);  // help tip
    square(c, 18, rgba{46, 60, 84, 255}, rgba{96, 116, 146, 255}, 8.0f, false);     // progress panel
    square(c, 19, panel_fill, panel_line, 6.0f, false);
    square(c, 20, white, panel_line, 4.0f, false);                           // open menu
    square(c, 21, panel_fill, panel_line, 4.0f, false);
    square(c, 22, panel_fill, panel_line, 5.0f, false);

    close_box(c, 101, false);
    close_box(c, 102, true);
    check_box(c, 103, false);
    check_box(c, 104, true);
    choice_box(c, 105, false);
    choice_box(c, 106, true);
    submenu_mark(c, 107);

    // Each swatch is a 7 x 7 square centred on (u, v): u = 10 fills columns 7 to 13. Fill writes
    // without blending, so the colour is exact right up to the square's edge, and coming last
    // keeps other shapes off it.
    for (const images::swatch& s : images::interface_swatches)
        c.fill(s.u - 3, s.v - 3, s.u + 4, s.v + 4, rgba{s.r, s.g, s.b, 255});
    return c;
}

// The seven captions per language; each fits its width in the strip.
static const char* const captions[6][7] = {
    {"QUIT", "GO BACK", "CONTINUE", "SELECT ALL", "SELECT NONE", "BUY ONLINE", "OPTIONS"},
    {"QUITTER", "RETOUR", "CONTINUER", "TOUT SÉLECTIONNER", "TOUT DÉSÉLECTIONNER", "ACHETER EN LIGNE",
     "OPTIONS"},
    {"BEENDEN", "ZURÜCK", "WEITER", "ALLE AUSWÄHLEN", "KEINE AUSWÄHLEN", "ONLINE KAUFEN", "OPTIONEN"},
    {"ВЫХОД", "НАЗАД", "ДАЛЕЕ", "ВЫБРАТЬ ВСЁ", "СБРОС", "КУПИТЬ", "НАСТРОЙКИ"},
    {"ESCI", "TORNA INDIETRO", "CONTINUA", "SELEZIONA TUTTO", "DESELEZIONA TUTTO", "ACQUISTA ONLINE",
     "OPZIONI"},
    {"SALIR", "ATRÁS", "CONTINUAR", "SELECCIONAR TODO", "DESELECCIONAR TODO", "COMPRAR EN LÍNEA",
     "OPCIONES"},
};

// The language, 0 to 5, selects both the captions row and the word_edges column. The caller names
// the output file with the same index, so all three orders must agree.
canvas draw_elements(text_face& bold, int language)
{
    canvas c(1024, 128);
    struct look {
        int row;
        rgba colour;
    };
    const look looks[3] = {{images::word_rows_normal, white},
                           {images::word_rows_hover, rgba{255, 226, 110, 255}},
                           {images::word_rows_pressed, rgba{196, 212, 234, 255}}};
    for (int i = 0; i < 7; ++i) {
        // Word i lies between edges i and i + 1, so seven words need eight edges per language.
        const int u0 = images::word_edges[i][language], u1 = images::word_edges[i + 1][language];
        const std::string word = captions[language][i];
        // Taking off 6 leaves 3 pixels free on each side of a word that fits. The width is then
        // measured again at the chosen size: a 70 pixel word between 100 and 200 starts at 115.
        const int size = bold.fit(word, 15, u1 - u0 - 6);
        const int x = u0 + (u1 - u0 - bold.width(word, size)) / 2;
        // The three states share one size and x, so the word stays in the same place within each
        // row and only its colour changes.
        for (const look& l : looks)
            bold.draw(c, word, size, x, l.row + 6, l.colour);
    }
    // The inset of 1 pixel at the sides and 2 above and below keeps the soft rim within the cell.
    // A radius of 13 needs a cell at least 30 high, because 4 go to the inset.
    const auto pill = [&](int kind, rgba bottom, rgba top, rgba line) {
        const images::cell& k = find_cell(images::elements_cells, std::size(images::elements_cells), kind);
        c.round_box(k.u + 1, k.v + 2, k.u + k.w - 1, k.v + k.h - 2, 13.0f, 1.5f, line, bottom, top);
    };
    pill(11, rgba{40, 100, 180, 255}, rgba{84, 146, 220, 255}, rgba{24, 64, 130, 255});
    pill(12, rgba{28, 66, 124, 255}, rgba{44, 96, 164, 255}, rgba{18, 44, 92, 255});
    pill(13, rgba{118, 128, 140, 255}, rgba{146, 154, 164, 255}, rgba{92, 100, 112, 255});
    const images::cell& p = find_cell(images::elements_cells, std::size(images::elements_cells), 23);
    // On empty surface the inside keeps its colour and is stored with alpha 224, so the panel
    // stays slightly see-through; the border is opaque.
    c.round_box(p.u, p.v, p.u + p.w, p.v + p.h, 6.0f, 1.5f, rgba{110, 132, 166, 255},
                rgba{250, 252, 255, 224}, rgba{250, 252, 255, 224});
    return c;
}

canvas draw_background(text_face& bold)
{
    canvas c(800, 600);
    // The sky fills rows 46 to 529, between the two bars drawn below. It overwrites, so it must
    // come before the clouds.
    c.gradient(0, 46, 800, 530, rgba{176, 206, 236, 255}, rgba{70, 120, 196, 255});
    // Each entry is centre x, centre y and radius. Neighbours overlap, and there the white adds
    // up: one disc covers 35 percent of the sky, two cover 58.
    static const float clouds[][3] = {{140, 420, 40}, {200, 440, 30}, {560, 360, 46},
                                      {630, 380, 34}, {380, 250, 36}, {430, 236, 28}};
    for (const auto& cl : clouds)
        c.disc(cl[0], cl[1], cl[2], rgba{255, 255, 255, 90});
    c.gradient(0, 530, 800, 600, rgba{172, 176, 182, 255}, rgba{204, 206, 210, 255});
    // The two rows straddle the seam, 529 in the sky and 530 in the bar, so the line must follow
    // both gradients. The lower line does the same with rows 45 and 46.
    c.fill(0, 529, 800, 531, rgba{120, 124, 132, 255});
    c.gradient(0, 0, 800, 46, rgba{160, 164, 170, 255}, rgba{196, 198, 202, 255});
    c.fill(0, 45, 800, 47, rgba{120, 124, 132, 255});
    bold.draw(c, "Volnair 9", 34, 24, 552, rgba{52, 58, 70, 255});
    // The start at 210 is fixed, not measured from the title before it, so a longer title or a
    // wider font needs a new value.
    bold.draw(c, "Web Demo Installer", 16, 210, 554, rgba{70, 76, 90, 255});
    return c;
}

namespace {

// Land of the maps: a few ellipses in degrees of longitude and latitude.
bool land(float lon, float lat)
{
    // Each entry is centre longitude, centre latitude and the two half axes. No shape reaches 180
    // degrees, so land does not wrap longitude; a shape crossing that line would be cut off at the
    // map's edge.
    static const float shapes[][4] = {
        {-100, 45, 30, 18}, {-80, 60, 25, 12}, {-90, 18, 10, 8},  {-60, -15, 15, 22}, {-68, -40, 7, 12},
        {15, 50, 18, 9},    {20, 8, 20, 25},   {35, -20, 10, 12}, {90, 50, 45, 18},   {100, 25, 20, 12},
        {78, 20, 8, 10},    {134, -25, 16, 10}, {-42, 72, 12, 8},  {138, 37, 4, 7},    {47, -19, 3, 7},
    };
    if (lat < -72)
        return true;
    for (const auto& s : shapes) {
        // Scaling by the half axes turns the ellipse into a unit circle. For the entry at (15,
        // 50), longitude 24 on the same latitude gives dx = 0.5, and 0.25 is inside.
        const float dx = (lon - s[0]) / s[2], dy = (lat - s[1]) / s[3];
        if (dx * dx + dy * dy <= 1.0f)
            return true;
    }
    return false;
}

// One 504 x 252 map with its top edge at row `top` (from the bottom).
void world(canvas& c, int top, int style)
{
    for (int y = 0; y < 252; ++y)
        for (int x = 0; x < 504; ++x) {
            // Samples pixel centres at 1.4 pixels per degree: x = 0 is longitude -179.64 and y = 0
            // is latitude 89.64. Here y counts down from the north.
            const float lon = -180.0f + (x + 0.5f) * 360.0f / 504.0f;
            const float lat = 90.0f - (y + 0.5f) * 180.0f / 252.0f;
            const bool on_land = land(lon, lat);
            // 14 pixels are 10 degrees, which makes 36 by 18 cells. Lines lie on the left and top
            // pixels of each cell.
            const bool grid = x % 14 == 0 || y % 14 == 0;
            rgba p;
            if (style == 0) {
                // The product of sine and cosine stays within -1..1, so t stays within the 0..1
                // that mix needs.
                const float t = 0.5f + 0.5f * std::sin(lon * 0.11f) * std::cos(lat * 0.13f);
                p = on_land ? (std::fabs(lat) > 62 ? rgba{236, 240, 244, 255}
                                                   : mix(rgba{72, 118, 58, 255}, rgba{150, 132, 90, 255}, t))
                            : mix(rgba{22, 58, 112, 255}, rgba{36, 84, 146, 255}, t);
                if (grid)
                    p = mix(p, white, 0.35f);
            } else {
                // Styles 1 and 2 share the flat white and grey; only style 1 adds the grid, in a
                // darker shade of each.
                p = on_land ? white : rgba{128, 128, 128, 255};
                if (style == 1 && grid)
                    p = on_land ? rgba{190, 190, 190, 255} : rgba{96, 96, 96, 255};
            }
            // Turns the downward y into the canvas's upward rows: with top = 756, y = 0 goes to
            // row 755 and y = 251 to 504. at() is unchecked, so top must lie between 252 and the
            // canvas height.
            c.at(x, top - 1 - y) = p;
        }
}

}  // namespace

canvas draw_map()
{
    // The height is three maps of 252 rows, and each call's top is the previous one less 252, so
    // they stack without gaps or overlap.
    canvas c(504, 756);
    world(c, 756, 0);
    world(c, 504, 1);
    world(c, 252, 2);
    return c;
}
