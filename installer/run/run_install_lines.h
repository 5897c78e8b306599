// The Install screen's texts: the action line under the bar (what the
// transfer loop did with the file it served last) and the body, which opens
// with the time left and the average rate and then has a line per server.
// Built anew from the transfer state after every transfer step; no state of
// its own. Main thread only (the translation state is the main thread's).
//
// The body, once the smoothed progress is above 0.01 (else empty):
//   About <time> left in the install, downloading at <rate> with <n> ...
//   (empty line) Downloading at <rate> from <host>.              server ready
//   (empty line) <host>: <failure text>.  Will retry in <s> seconds.  resting
// The server lines keep their English words in every language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Progress above which the body has its lines; the test is strict.
inline constexpr double INST_LINES_PROGRESS = 0.01;
// Shortest elapsed time a rate is taken over, seconds.
inline constexpr float INST_LINES_MIN_ELAPSED = 1.0f;

// The translated action line for `code` (an INST_action) naming `file` as
// it is (a "%" in it stays), for a download with `percent` (decimal digits)
// and one "%" behind it; "" for a code that is no INST_action.
std::string INST_action_line(int32_t code, std::string_view file, std::string_view percent);

// The translated time-left line: what is left of `kb_to_download` after
// `kb_done` (downloaded and in flight; never below 0) at the average rate
// over `elapsed` seconds (at least 1), with the number of `servers`. With
// nothing done there is no rate to estimate from: the time left reads 0
// when nothing is left, else there is no line ("").
std::string INST_time_left_line(float kb_to_download, float kb_done, float elapsed, uint32_t servers);

// Server `i`'s line, "\n\n" first, at frame-clock time `now`: its slot's
// average rate since the transfers began when the slot may fetch (a retry
// time not after now, or no slot: nothing done), else its host, its slot's
// failure text and the whole seconds until it retries.
std::string INST_server_line(uint32_t i, float now);

// The body for the smoothed `progress`: "" when not above 0.01, else the
// time-left line and every server's line in list order, from the transfer
// state, the plan's totals and the frame clock.
std::string INST_install_body(float progress);
