// The close signals as the platform's threads and waits treat them: only
// the main thread takes them. Threads the platform starts begin with them
// blocked; a wait in the kernel blocks them from before the close flag is
// read until the wait, whose mask lets them in, so that one arriving just
// before the wait still ends it at once. Only platform/ includes this header.
#pragma once

#include <signal.h>

// Blocks the close signals in the calling thread; *saved gets the mask as
// it was (put it back with plat_restore_signal_mask).
void plat_block_close_signals(sigset_t* saved);

void plat_restore_signal_mask(const sigset_t& saved);

// For a wait: blocks the close signals, *saved as above, and *during gets the
// mask to wait with (*saved without the close signals). True when a close
// was requested already: then do not wait.
bool plat_close_wait_begin(sigset_t* saved, sigset_t* during);
