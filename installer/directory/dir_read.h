// Directory file reader: maps "directory.txt", checks its header and reads
// its DIR, DISK and FILE lines in one forward pass into INST_file_table,
// classifying each version as a scenery tile or not. Keeps no state between
// calls; every read starts from an empty table. What other modules derive
// from the table (totals, the cleanup set) is cleared by whoever starts the
// read. Runs on the main thread only.
#pragma once

#include <string>

// Reads the directory file at `path`. Returns 2 when the header is refused
// (the caller tells the user; the table is left empty) or 3 when the table
// is built.
// A missing or empty file, and a FILE line whose path names no file, raise
// the quit alert, which does not return.
int INST_dir_read(const std::string& path);

// Reads the keyword lines in [begin, end) and appends their versions to
// INST_file_table. Returns 0 at the end of the bytes, or 1 when a FILE
// line's path names no file: `no_file_path` then holds it and nothing after
// it is read. Paths that would leave the install folder are skipped and
// logged. Raises nothing.
int INST_dir_read_body(const char* begin, const char* end, std::string& no_file_path);
