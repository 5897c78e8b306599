// A GL test window with a fresh texture manager: the private scratch
// buffer, full texture resolution (as start-up sets it), the grey texture,
// and the faces' caches emptied so they upload into this context. Undone
// when the object goes.
#pragma once

#include <vector>

#include "tests/support/gl_window.h"

struct TexTestWindow {
    TexTestWindow();
    ~TexTestWindow();
    bool ok() const { return window.ok(); }
    const std::string& why() const { return window.why(); }

    GlTestWindow window;
    std::vector<unsigned char> scratch;
    unsigned char* saved_scratch = nullptr;
};
