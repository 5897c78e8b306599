// Directory file reader: maps "directory.txt", checks its header and reads
// its DIR, DISK and FILE lines in one forward pass into INST_file_table,
// classifying each version as a scenery tile or not. Keeps no state between
// calls; every read starts from an empty table. What other modules derive
// from the table (totals, the cleanup set) is cleared by whoever starts the
// read. Runs on the main thread only.
#pragma once

#include <string>

// What INST_dir_read gives; refused and built are the server check's
// states of the same numbers.
enum INST_dir_read_result : int {
    INST_dir_damaged = 0,   // the bytes cannot be taken: missing or empty, or a path names no file
    INST_dir_refused = 2,   // the header is not accepted (the caller tells the user)
    INST_dir_built = 3,     // the table is built
};

// Reads the directory file at `path` into INST_file_table. On
// INST_dir_damaged the table is left empty and `fault` (when given) says
// why in English, the file's own bytes in it as they stand (a writer
// escapes them); the caller judges whose fault it is (a downloaded file's:
// its server's). On INST_dir_refused the table is left empty. Raises
// nothing.
int INST_dir_read(const std::string& path, std::string* fault = nullptr);

// Reads the keyword lines in [begin, end) and appends their versions to
// INST_file_table. Returns 0 at the end of the bytes, or 1 when a FILE
// line's path names no file: `no_file_path` then holds it and nothing after
// it is read. Paths that would leave the install folder are skipped and
// logged. Raises nothing.
int INST_dir_read_body(const char* begin, const char* end, std::string& no_file_path);
