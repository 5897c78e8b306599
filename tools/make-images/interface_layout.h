// What the generator and the tests that decode its images share beyond
// the places the program reads too (resources/layout/atlas_layout.h): the
// languages of the word-image strips, in the order of their columns there.
#pragma once

#include "resources/layout/atlas_layout.h"

namespace images {

inline constexpr const char* languages[6] = {"English", "French", "German", "Russian", "Italian", "Spanish"};

}  // namespace images
