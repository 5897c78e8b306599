// Close requests from outside the program: SIGINT (an interrupt from the
// terminal), SIGTERM (a polite kill) and SIGHUP (the terminal that started
// the program has closed) set a flag that the caller owns and its main loop
// reads, instead of ending the process where it stands. The handlers are
// async-signal-safe: each stores one value. The main thread takes them: threads
// that PLAT_thread_start makes block them (as SDL's and the GL driver's
// threads do), and the waits in the kernel let them in (PLAT_sock_wait). State: the flag's address.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP; each stores 1 into
// *flag (an int is stored whole on every system this runs on). A second
// signal of the same kind ends the process as the system would, so a program stuck in
// its shut-down can still be stopped. SIGPIPE is caught and dropped: a write
// into a pipe whose reader has gone fails with EPIPE, for the writer to
// judge, instead of ending the process (a handler, not an ignored signal,
// so that programs started later get the default action). Returns 0 or the
// errno value.
int PLAT_watch_close_signals(int* flag);
