// Records for the tests of the frame's record and its readers: the words a
// piece of drawing code records, and the view the interface draws in.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "graphics/ogl_damage.h"

// The words `draw` records; the record is left empty and off.
std::vector<uint32_t> recorded(const std::function<void()>& draw);

// The interface's view: one unit a pixel, y up, the whole 800 x 600 window.
OGL_view_state ui_view();
