// Archive expansion: unpacks a downloaded archive next to the file it
// installs, checks the unpacked file against its wanted MD5, and deletes the
// archive whatever happened. A failure is alerted at once and recorded in
// INST_install_problem, which the transfer loop also sets for a download
// it gives up; only the installer's start-up reset clears it. Main thread.
#pragma once

#include "files/file_error.h"

#include <cstdint>
#include <string>

extern int INST_install_problem;   // 1 once an expansion failed or a download was given up

// FILE_error given when an unpacked file does not match its wanted MD5: the
// download was damaged.
inline constexpr int INST_XFER_BAD_SIGNATURE = FILE_ERR_BAD_SIGNATURE;

// Unpacks `archive` into the folder of `destination`, writing at most
// `max_bytes` (INST_xfer_size_limit of the catalogue's installed size). A
// `sig_want` of 32 lower-case hex digits is checked against the unpacked
// file before it replaces the old one, and then that file alone is
// installed. Without one every entry is installed unchecked, except an
// entry that would replace another catalogue file (the table's newest
// version) installed or found checked against its MD5, as a file or a
// folder of its name: that one is left out, logged. An archive that writes
// no file, writes the file twice, or (with a signature) lacks it fails too. Returns 0 or the FILE_error of the
// failure; the old file stays on failure, no part of a new one appears, and
// the archive is always deleted. A failure of the archive's bytes
// (INST_xfer_bad_download) is only logged: it is the server's, and the
// caller fetches the file again. Any other (the disk's) is alerted with its
// text translated and sets the flag.
int INST_xfer_expand(const std::string& archive, const std::string& destination,
                     const std::string& sig_want = std::string(), uint64_t max_bytes = UINT64_MAX);

// True when the expansion failure `err` lies in the downloaded bytes: the
// archive is damaged (its entries clashing in the fresh staging folder
// too), is no archive, is packed by a method the reader does not know or
// encrypted, unpacks past its limit, lacks or repeats its file, or its file
// does not match its signature. Errno values (the disk, the folders) are not.
bool INST_xfer_bad_download(int err);

// The most bytes an archive listed with `kb` installed kilobytes may unpack
// to: the kilobytes rounded up, plus a small allowance for rounding in the
// catalogue. Sizes below 0 (or not numbers) count as 0.
uint64_t INST_xfer_size_limit(float kb);
