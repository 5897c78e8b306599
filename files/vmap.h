// Read-only views of whole files (memory-mapped) or of built-in resources
// ("RESOURCE:" paths), with a byte cursor that readers move themselves, the
// line scanners every text reader shares, the check of the common file
// header (`check_file`) and the writer of that header (`ouf_open`).
// A VMAP_file belongs to the thread that made it. While open,
// begin <= cursor <= end; begin is null when nothing could be read (missing,
// empty or unmappable file). No scanner reads at or past `end`.
// The output stream of `ouf_open` is one shared stream, main thread only.
#pragma once

#include <ostream>
#include <string>

// Header forms of check_file and ouf_open.
enum VMAP_file_type {
    VMAP_binary = 10000,
    VMAP_text = 10001,
};

struct VMAP_file {
    int swap = 0;                  // binary file in the other byte order ("a" marker)
    std::string path;              // path last given to VMAP_map, prefix included
    const char* begin = nullptr;   // first byte of the view; null when unopened
    const char* cursor = nullptr;  // reading position, moved by the reader
    const char* end = nullptr;     // one past the last byte
    void* map_base = nullptr;      // page-aligned start of the mapping (to unmap)
    unsigned long map_size = 0;    // length of the mapping in bytes
    int in_memory = 0;             // 1 for a built-in resource (never unmapped)

    VMAP_file() = default;
    // VMAP_open: maps `path` unless it is empty. Size 0 means to the end.
    explicit VMAP_file(const std::string& path, int offset = 0, int size = 0);
    ~VMAP_file();  // VMAP_destroy
    VMAP_file(const VMAP_file&) = delete;
    VMAP_file& operator=(const VMAP_file&) = delete;

    // Drops what the object held and maps `path`; returns begin (null on failure).
    const char* VMAP_map(const std::string& path, int offset = 0, int size = 0);
    // Releases the view; begin, cursor and end become null. The path stays.
    void VMAP_close();
    // VMAP_close and forget the path.
    void VMAP_destroy();

    // True at or past end, or on a NUL, LF or CR byte.
    bool VMAP_at_eol() const;
    // True before end on a space or a tab.
    bool VMAP_at_blank() const;

    // Scanners over the cursor, all bounded by end.
    void VMAP_skip_blanks();    // spaces and tabs
    void VMAP_skip_to_eol();    // up to the next line end (or end)
    void VMAP_skip_eols();      // line ends and blanks: to the next line's text
    // Skips blanks, then matches `word` followed by a blank, NUL, LF, CR or the
    // end of the view (or, when `blank_only`, by a space or tab only). On a
    // match the cursor stands after the word; otherwise where the word was sought.
    bool VMAP_match_word(const char* word, bool blank_only = false);

    // Checks the common header: `type` is VMAP_binary or VMAP_text,
    // `versions` a 0-terminated list of accepted versions, `type_word` the
    // expected type line (null: none), `rest` (optional) receives the text
    // after the version number. Returns the version, or 0 for a bad header.
    // On success the cursor stands on the first byte of the body.
    int check_file(int type, const int* versions, const char* type_word, std::string* rest = nullptr);
};

// The versions some of the program's text files accept (0-terminated),
// with the type word their readers pass to check_file; the directory file
// and the server list keep theirs beside their readers.
extern const int VMAP_translation_versions[];  // "TRANSLATION": 900
extern const int VMAP_dvd_versions[];          // "DVD": 900
extern const int VMAP_pref_versions[];         // no type word: 10

// Mapping offsets are rounded down to a multiple of this; start-up sets it once.
void VMAP_set_granularity(int granularity);

// Starts writing `path` with the common header (version, and `notice` unless
// it is "no-copyright-string"). The body goes to `ouf_stream()`; `ouf_close()`
// then replaces the file at once (write to a temporary name, rename), so a
// failed write keeps the old file. Creates a missing last folder level once.
// Returns false, after telling the user, when the file cannot be created.
bool ouf_open(const std::string& path, int type, int version, const std::string& notice);
// The shared output stream that ouf_open opened.
std::ostream& ouf_stream();
// Finishes the file begun by ouf_open: 0 when it was written whole and put
// in place, else the FILE_error of the failure (the old file stays).
int ouf_close();
