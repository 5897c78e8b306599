// The generator's four pictures, each drawn on a fresh surface.
#pragma once

#include "canvas.h"

canvas draw_interface();
canvas draw_elements(text_face& bold, int language);
canvas draw_background(text_face& bold);
canvas draw_map();
