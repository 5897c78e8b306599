// Records for the tests of the frame's record and its readers.
#include "tests/support/record_fixture.h"

#include <algorithm>

#include "graphics/ogl_record.h"

std::vector<uint32_t> recorded(const std::function<void()>& draw)
{
    OGL_record_start();
    draw();
    OGL_record_stop();
    // Copied before the clear, so the result does not depend on later recordings.
    std::vector<uint32_t> words = OGL_record_words;
    OGL_record_clear();
    return words;
}

OGL_view_state ui_view()
{
    OGL_view_state v;
    // Stored column by column, with the shift in the last four: x = 400 gives 400 * 2 / 800 - 1 =
    // 0, the middle, and y = 600 gives 1.
    const float ortho[16] = {2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    const float one[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(ortho, ortho + 16, v.projection);
    std::copy(one, one + 16, v.modelview);
    const int vp[4] = {0, 0, 800, 600};
    std::copy(vp, vp + 4, v.viewport);
    std::copy(vp, vp + 4, v.scissor);
    return v;
}
