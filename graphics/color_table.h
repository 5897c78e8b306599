// The colour table: every interface colour is named by a small id (0 to 114)
// and this one global maps it to red, green and blue. It also carries the
// gamma correction table the image loaders apply, the tint, monochrome and
// desaturation rules the colour setter applies, the pulse the frame clock
// writes every frame, and a 1000-entry colour ramp. Built with fixed values
// before the program starts; start-up and the frame clock overwrite a few
// slots. Main thread only.
#pragma once

// Ids 0 to 38 are drawn with the tint factors; 39 and above exactly as stored.
using COLOR_id = int;
enum : int {
    COLOR_count = 115,
    COLOR_first_untinted = 39,
    COLOR_window_fill = 39,   // the background colour of the interface image
};

struct COLOR_table_rec {
    COLOR_table_rec();
    float image_gamma;              // gamma that images are assumed to carry
    float screen_gamma;             // gamma of the display
    int gamma_on;                   // 0: loaders skip the correction table
    unsigned char gamma_table[256]; // channel value -> corrected value
    float rgb[COLOR_count][3];      // each id's colour, channels 0 to 1
    float tint[3];                  // multiplied into ids 0 to 38 when drawn
    int monochrome;                 // drawn colours become a green-only grey
    float pulse;                    // written every frame by the frame clock
    float desaturation;             // above 0: drawn colours move toward a grey, fully at 0.5
    float ramp[1000][3];            // red through yellow, green and blue toward purple
};
extern COLOR_table_rec COLOR_table;

// Stores the colour of `id` (0 to 114); everything drawn later uses it.
void COLOR_set(COLOR_id id, float red, float green, float blue);

// Fills the ramp: mode 0 the six-stop scale, 1 to 3 a red, green or blue
// ramp; any other mode leaves it unchanged.
void COLOR_build_ramp(int mode);
