// The colour table and its built-in values.
#include "graphics/color_table.h"

#include <cmath>
#include <cstring>

// Built-in colours; every id not listed starts black.
static const struct {
    // Both ends are included: the row {35, 38} sets four ids.
    int first, last;
    float r, g, b;
} color_defaults[] = {
    {0, 0, 1.0f, 1.0f, 1.0f},     {1, 1, 1.0f, 0.2f, 0.2f},     {2, 2, 1.0f, 1.0f, 0.2f},
    {3, 3, 0.7f, 0.7f, 0.7f},     {4, 4, 0.8f, 0.0f, 0.0f},     {5, 5, 1.0f, 1.0f, 0.0f},
    {6, 6, 0.3f, 0.3f, 0.3f},     {7, 7, 0.2f, 0.0f, 0.0f},     {8, 8, 1.0f, 0.8f, 0.2f},
    {9, 9, 0.1f, 0.1f, 0.1f},     {10, 10, 0.0f, 0.8f, 0.0f},   {12, 12, 0.0f, 0.0f, 0.0f},
    {13, 13, 0.0f, 0.4f, 0.0f},   {15, 15, 0.4f, 0.4f, 1.0f},   {17, 17, 0.0f, 0.0f, 0.6f},
    {18, 18, 0.5f, 0.55f, 0.6f},  {19, 19, 0.2f, 0.2f, 0.25f},  {20, 20, 0.9f, 0.9f, 0.9f},
    {21, 21, 0.8f, 0.1f, 0.1f},   {22, 22, 0.88f, 0.88f, 1.0f}, {23, 23, 0.84f, 0.75f, 0.63f},
    {24, 24, 0.9f, 0.9f, 0.9f},   {25, 25, 0.1f, 0.1f, 0.1f},   {26, 26, 0.0f, 0.0f, 0.0f},
    {27, 27, 0.9f, 0.9f, 0.9f},   {28, 28, 1.0f, 1.0f, 0.0f},   {29, 29, 0.0f, 0.0f, 0.0f},
    {30, 31, 1.0f, 1.0f, 1.0f},   {32, 32, 0.9f, 0.9f, 1.0f},   {33, 33, 1.0f, 1.0f, 0.0f},
    {34, 34, 0.0f, 0.0f, 0.0f},   {35, 38, 1.0f, 1.0f, 1.0f},   {57, 57, 1.0f, 1.0f, 1.0f},
    {58, 58, 0.4f, 1.0f, 0.4f},   {59, 59, 1.0f, 0.4f, 0.4f},   {60, 60, 1.0f, 1.0f, 0.6f},
    {61, 61, 0.7f, 0.7f, 1.0f},   {62, 62, 1.0f, 0.5f, 0.0f},   {63, 63, 0.8f, 0.8f, 0.8f},
    {64, 64, 0.0f, 1.0f, 0.0f},   {65, 65, 1.0f, 0.2f, 0.2f},   {66, 66, 1.0f, 1.0f, 0.2f},
    {67, 67, 0.4f, 0.4f, 1.0f},   {68, 68, 0.5f, 0.3f, 0.0f},   {69, 69, 0.5f, 0.5f, 0.5f},
    {70, 70, 0.0f, 0.6f, 0.0f},   {71, 71, 0.6f, 0.2f, 0.0f},   {72, 72, 1.0f, 1.0f, 0.0f},
    {73, 73, 0.2f, 0.2f, 0.8f},   {74, 74, 1.0f, 0.4f, 0.0f},   {75, 75, 0.2f, 0.2f, 0.2f},
    {76, 76, 0.0f, 0.2f, 0.0f},   {77, 77, 1.0f, 0.0f, 0.0f},   {78, 78, 0.6f, 0.6f, 0.0f},
    {79, 79, 0.15f, 0.15f, 0.6f}, {80, 80, 0.49f, 0.43f, 0.24f}, {81, 81, 0.0f, 0.0f, 0.0f},
    {82, 82, 0.0f, 0.1f, 0.0f},   {83, 83, 1.0f, 0.2f, 1.0f},   {84, 84, 0.5f, 0.0f, 0.5f},
    {85, 85, 1.0f, 0.0f, 1.0f},   {86, 86, 0.0f, 1.0f, 1.0f},   {87, 87, 1.0f, 1.0f, 0.0f},
    {88, 88, 0.44f, 0.53f, 0.54f}, {95, 95, 1.0f, 0.0f, 1.0f},  {96, 96, 0.0f, 0.0f, 0.0f},
    {97, 97, 1.0f, 0.0f, 1.0f},   {98, 98, 1.0f, 1.0f, 1.0f},   {107, 107, 0.5f, 0.5f, 0.4f},
    {108, 108, 1.0f, 0.3f, 0.0f}, {109, 109, 0.5f, 0.5f, 0.4f}, {110, 110, 0.8f, 0.8f, 0.7f},
    {111, 111, 0.0f, 0.6f, 0.2f}, {112, 112, 1.0f, 1.0f, 0.9f},
};

// Mode 0's colour stops.
static const float color_stops[6][3] = {
    {1.0f, 0.0f, 0.0f}, {1.0f, 0.32f, 0.08f}, {1.0f, 1.0f, 0.0f},
    {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f},   {0.8f, 0.0f, 0.8f},
};

// Fills 1000 entries with t running from 0 to 0.999. Mode 0 blends through the six colour stops;
// modes 1, 2 and 3 raise only red, green or blue from black. Any other mode leaves the ramp as it
// was. The ramp is passed in so that the constructor can fill its own object.
static void color_build_ramp_into(float (*ramp)[3], int mode)
{
    if (mode < 0 || mode > 3)
        return;
    for (int i = 0; i < 1000; ++i) {
        const float t = float(i) / 1000.0f;
        if (mode == 0) {
            // Five segments of width 0.2 join the six stops, and f is the position within segment
            // k from 0 to just under 1. For i = 300, t is 0.3, k is 1 and f is 0.5, so the entry
            // lies halfway between stops 1 and 2: about (1.0, 0.66, 0.04).
            const int k = t < 0.2f ? 0 : t < 0.4f ? 1 : t < 0.6f ? 2 : t < 0.8f ? 3 : 4;
            const float f = (t - 0.2f * float(k)) * 5.0f;
            for (int c = 0; c < 3; ++c)
                ramp[i][c] = f * color_stops[k + 1][c] + (1.0f - f) * color_stops[k][c];
        } else {
            for (int c = 0; c < 3; ++c)
                ramp[i][c] = (c == mode - 1) ? t : 0.0f;
        }
    }
}

COLOR_table_rec COLOR_table;

COLOR_table_rec::COLOR_table_rec()
{
    // Gives unlisted ids their black and clears every other field, so it must come before all the
    // assignments below. It overwrites the raw bytes of the object, so members have to stay plain
    // data; a string or vector added here would be destroyed.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    tint[0] = tint[1] = tint[2] = 1.0f;
    for (const auto& d : color_defaults)
        for (int id = d.first; id <= d.last; ++id) {
            rgb[id][0] = d.r;
            rgb[id][1] = d.g;
            rgb[id][2] = d.b;
        }
    color_build_ramp_into(ramp, 0);
    image_gamma = 1.8f;
    screen_gamma = 2.5f;
    // 1.8 / 2.5 gives an exponent of 0.72, which brightens the middle tones and keeps both ends
    // fixed.
    const float e = image_gamma / screen_gamma;
    for (int i = 0; i < 256; ++i) {
        const float v = float(i / 255.0);
        const double c = v > 0 ? std::pow(double(v), double(e)) : 0.0;
        // Adding 0.5 before the cast rounds to the nearest byte. Entry 128 becomes 155, while 0
        // stays 0 and 255 stays 255.
        gamma_table[i] = static_cast<unsigned char>(c * 255.0 + 0.5);
    }
    // Equal gammas would make the table an identity, so the flag is set only when they differ.
    gamma_on = image_gamma != screen_gamma ? 1 : 0;
}

// The id indexes the table directly, so it must be one the table holds. The components are stored
// as given, without clamping to 0 to 1.
void COLOR_set(COLOR_id id, float red, float green, float blue)
{
    COLOR_table.rgb[id][0] = red;
    COLOR_table.rgb[id][1] = green;
    COLOR_table.rgb[id][2] = blue;
}

// Rebuilds the shared table's ramp in place, replacing the mode 0 ramp from the constructor;
// colours and gamma stay as they are.
void COLOR_build_ramp(int mode)
{
    color_build_ramp_into(COLOR_table.ramp, mode);
}
