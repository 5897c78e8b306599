// Recovery of the GL state before a modal pop-up draws in the middle of a
// frame: a batch left open is closed, the frame's record runs, pending errors are
// drained, no shader program or framebuffer object stays bound, blending is
// the usual one, no scissor, filled polygons. No state; main thread only.
#pragma once

void OGL_recover_state();
