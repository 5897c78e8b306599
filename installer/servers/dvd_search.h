// Product DVD search: a mounted optical disc whose root holds
// "dvd_version.txt" with a good header is the product DVD. Owns
// INST_dvd_root, INST_dvd_found and INST_dvd_next_scan; a scan is kept for an
// hour of frame-clock time. Also the relaunch from the DVD that start-up
// runs before anything else. Main thread only.
#pragma once

#include <cstdint>
#include <string>

extern std::string INST_dvd_root;   // root of the product DVD ("/" at the end), "" until found
extern int INST_dvd_found;          // 1 when the latest scan found the DVD
extern float INST_dvd_next_scan;    // frame-clock time of the next scan; -1 at start

// True when `root` holds the marker (version 900, type word "DVD"); then
// INST_dvd_root becomes `root`.
bool INST_dvd_is_product_disc(const std::string& root);

// Scans every optical mount (when forced or an hour has passed) and returns
// INST_dvd_found. Two or more product discs raise the quit alert.
int INST_dvd_find(int force);

// When `program` lies on the product DVD: copies it to `temp_folder` + its
// file name and, only when the copy succeeded, starts the copy without
// arguments and ends the process (exit code 1). Returns 0 when not on the
// disc, else the FILE_error of the failed copy or start (start-up goes on);
// an empty `temp_folder` (none could be made) fails with ENOENT, copying nothing.
int INST_dvd_relaunch(const std::string& program, const std::string& temp_folder);
