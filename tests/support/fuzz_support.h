// What the fuzz targets share: their default flags and seed corpora, and
// alerts that end the program turned into a return, so that a target can
// go on through inputs the readers end the program for. Used only by the
// programs of tests/fuzz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct files_item;

// Writes a target's seeds into a folder.
using fuzz_seed_fn = void (*)(const std::string& folder);

// For LLVMFuzzerInitialize: adds each of `defaults` ("-flag=value") the
// command line does not give, and when the first folder named on it is
// empty, fills it through `seed` (null: no seeds).
void fuzz_prepare(int* argc, char*** argv, const std::vector<std::string>& defaults, fuzz_seed_fn seed);

// A broken promise ends the run, naming the file and line of the check.
void fuzz_check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Writes `bytes` to `folder`/`name`.
void fuzz_write_seed(const std::string& folder, const std::string& name, const std::string& bytes);

// The name an archive entry stored as `stored` lands under: its leading
// "./" components (any number) dropped, as the readers drop them.
std::string fuzz_landing_name(const std::string& stored);

// Whether the stored entry `it` (from files_stored_entries) is a file the
// readers write: not a folder, nor a symbolic link made on Unix, which they
// skip. The last such entry of a name is the one that stands.
bool fuzz_written_file(const files_item& it);

// Text of `n` bytes that deflates a little, unlike text of another salt:
// the content of seed archives.
std::string fuzz_text(size_t n, unsigned salt);

// A bitmap file of `bits` per pixel (headers of 54 bytes, then rows of
// pixel bytes, each padded to 4 bytes), `cut` bytes short of its end.
std::string fuzz_bitmap(int width, int height, int bits, int compression, size_t cut = 0);

// A DDS file holding a full chain of `width` x `height` in the format
// `pf_flags` and `fourcc` choose, `cut` bytes short.
std::string fuzz_dds_chain(uint32_t width, uint32_t height, uint32_t pf_flags, const char* fourcc, int64_t cut = 0);

// Recomputes the checksum of every chunk that lies whole in the PNG file
// `png` (from byte 8), so that a mutation reaches what the chunks say.
void fuzz_png_repair_checksums(std::vector<char>& png);

// Thrown in place of the end of the program once fuzz_catch_fatal_alerts
// is on; carries the alert's first line.
struct fuzz_fatal_alert {
    std::string line1;
};

// From now on a quitting or crashing alert on the main thread throws
// fuzz_fatal_alert after its pop-up, instead of ending the program; an
// information alert is counted. Call once, at initialisation.
void fuzz_catch_fatal_alerts();

// Alerts of each kind raised since the last call (information, fatal),
// and forgets them.
struct fuzz_alert_count {
    int info = 0;
    int fatal = 0;
};
fuzz_alert_count fuzz_take_alerts();

// After a caught fuzz_fatal_alert: the alert service as before the alert.
void fuzz_alert_ended();
