// http_wait: a wait in the kernel on the downloads of several connection
// indices at once, so a caller with nothing else to do sleeps until one of
// them can move a byte instead of polling again. Main thread only, as the
// downloads are.
#pragma once

#include <cstddef>

#include "files/http.h"

// Waits until a download of `indices` can move a byte (its socket readable
// or writable, or failed) or `seconds` pass (0 or less: a look without
// waiting). Returns at once, true, when one of them can be polled on without
// its socket (HTTP_wait_nothing: no connection, say). A download that
// nothing more can reach (HTTP_wait_stalled) is not waited on. While a
// host-name lookup runs, the wait also wakes when a lookup thread ends and
// returns, true, once one of theirs has ended (collected then). A connect
// under way whose next address is due (HTTP_wait_rec's due) ends the wait
// then. True when woken by a download, false on the time-out or when a
// signal ended the wait.
bool HTTP_wait(const HTTP_connection_index* indices, size_t count, double seconds);
