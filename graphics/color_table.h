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

// The ids the interface draws with, by what they colour. 39 to 52 follow the
// interface image (set at start-up); 89 to 94 pulse (set every frame).
enum : int {
    COLOR_white = 0,              // tinted
    COLOR_dark_grey = 6,          // tinted
    COLOR_mid_green = 10,         // tinted
    COLOR_black = 12,             // tinted
    COLOR_slate = 18,             // tinted (0.5, 0.55, 0.6)
    COLOR_light_grey = 20,        // tinted
    COLOR_brick_red = 21,         // tinted
    COLOR_last_tinted_white = 38,
    COLOR_bevel_light = 40,       // interface image
    COLOR_hover_fill = 41,        // interface image
    COLOR_bevel_dark = 42,        // interface image
    COLOR_list_text = 43,         // interface image
    COLOR_bevel_mean = 44,        // the mean of two interface image pixels
    COLOR_window_title = 45,      // interface image
    COLOR_label_text = 48,        // interface image
    COLOR_field_text = 50,        // interface image
    COLOR_tip_text = 52,          // interface image
    COLOR_last_interface = 52,
    COLOR_frame_white = 57,       // untinted white: frames and atlas cells
    COLOR_selection_fill = 62,    // orange
    COLOR_pale_yellow = 60,
    COLOR_green = 64,
    COLOR_grey = 69,
    COLOR_current_step = 73,      // dark blue
    COLOR_red = 77,
    COLOR_pulse_grey = 89,
    COLOR_pulse_orange = 90,
    COLOR_pulse_red = 91,
    COLOR_pulse_blue = 92,
    COLOR_pulse_green = 93,
    COLOR_pulse_yellow = 94,
    COLOR_wizard_white = 113,     // set to white every wizard frame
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
