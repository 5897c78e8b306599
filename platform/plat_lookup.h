// plat_lookup: host-name lookups beside the caller. Each lookup runs on a
// thread of its own, started with the close signals blocked (the main thread
// takes them) and never joined: nobody waits for a lookup, and one that has
// not ended when the program ends is abandoned with it. The caller and the
// thread share the lookup's record, which whichever lets go last frees, so
// a caller that drops a lookup never frees what the thread still writes.
// One wake handle, readable once a lookup has ended since the last drain,
// lets a caller wait in the kernel for lookups with its sockets.
#pragma once

#include <memory>
#include <string>

#include "platform/plat_socket.h"

struct PLAT_lookup;
using PLAT_lookup_ref = std::shared_ptr<PLAT_lookup>;

// What a lookup thread runs: a blocking lookup of `host`. Called on the
// lookup's own thread, so it must be safe to call from any thread.
using PLAT_lookup_fn = PLAT_lookup_result (*)(const char* host);

// Starts fn(host) on a thread of its own. Never null: a thread that cannot be
// started gives a lookup that has ended at once, with the system's reason.
PLAT_lookup_ref PLAT_lookup_start(const std::string& host, PLAT_lookup_fn fn);

// True once the lookup has ended (zero wait).
bool PLAT_lookup_done(const PLAT_lookup& lookup);

// The result; only once PLAT_lookup_done is true.
const PLAT_lookup_result& PLAT_lookup_result_of(const PLAT_lookup& lookup);

// The name being looked up.
const std::string& PLAT_lookup_host(const PLAT_lookup& lookup);

// A handle for a wait (PLAT_sock_wait, readable) that is readable once a
// lookup has ended since the last PLAT_lookup_wake_drain; PLAT_SOCK_INVALID
// when none could be made (then a caller waits in short slices).
int PLAT_lookup_wake_handle();

// Empties the wake handle; call it before looking at the lookups' ends.
void PLAT_lookup_wake_drain();
