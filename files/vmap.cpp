// Mapped files, the line scanners, the common header check and the header
// writer (see vmap.h).
#include "files/vmap.h"

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_ops.h"
#include "files/file_path.h"
#include "files/resources.h"
#include "platform/plat_files.h"

// Module state: the mapping granularity and the one shared output stream.
static struct {
    int granularity = 0;     // mapping offsets round down to a multiple of this
    PLAT_out_file out;       // the file being written under its temporary name
    std::ostringstream body; // what the caller wrote since ouf_open
    bool open = false;       // ouf_open succeeded and ouf_close has not run
} vmap;

static bool vmap_is_eol_byte(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

static bool vmap_is_blank_byte(char c)
{
    return c == ' ' || c == '\t';
}

VMAP_file::VMAP_file(const std::string& p, int offset, int size)
{
    if (!p.empty())
        VMAP_map(p, offset, size);
}

VMAP_file::~VMAP_file()
{
    VMAP_close();
}

void VMAP_file::VMAP_destroy()
{
    VMAP_close();
    path.clear();
}

// The alignment of a mapping offset: the granularity when it is a multiple
// of the page size (the system cannot map at other offsets), else the page.
static int vmap_alignment()
{
    // With 4096-byte pages, a granularity of 65536 is used as it stands, while 1000 or the initial
    // 0 falls back to 4096.
    int page = PLAT_page_size();
    return (vmap.granularity > 0 && vmap.granularity % page == 0) ? vmap.granularity : page;
}

// VMAP_map calls this only for paths that are neither absolute nor resources. Both alerts are
// raised at the t_crash level.
static void vmap_check_relative(const std::string& p)
{
    // The empty test matters because searching for an empty root would succeed in every path and
    // raise the alert each time.
    if (!HL_root_folder.empty() && p.size() >= HL_root_folder.size() && p.find(HL_root_folder) != std::string::npos)
        ZAZIZU_alert(0, "retry: We are getting a file string that is not V-System relative!",
                     "This is illegal! All paths must be V-System relative!", "The path in question is:", p,
                     t_crash, "vmap", 185);
    if (p.find_first_of("\\:") != std::string::npos)
        ZAZIZU_alert(0, "OOPS!", "I got a bad dirchar! I only want '/'!", "The path in question is:", p, t_crash,
                     "vmap", 191);
}

const char* VMAP_file::VMAP_map(const std::string& p, int offset, int size)
{
    if (offset < 0)
        offset = 0;
    // The start moves back to an aligned offset and the length grows by the same amount. With 4096
    // alignment, offset 5000 and size 100 become offset 4096 and size 1004, with rem 904. A size
    // of 0 stays 0, because it means "to the end".
    int rem = offset % vmap_alignment();
    offset -= rem;
    if (size > 0)
        size += rem;
    path = p;
    std::string name = p;
    bool resource = RES_strip_prefix(name);
    if (!resource && !FILE_is_absolute(p))
        vmap_check_relative(p);
    // The old view has to go before any field is overwritten, since VMAP_close needs the old
    // map_base, map_size and in_memory to decide what to unmap.
    VMAP_close();
    if (resource) {
        int res_size = 0;
        begin = reinterpret_cast<const char*>(RES_load(name, res_size));
        // A resource view covers the whole block; offset and size play no part in it. The flag
        // keeps VMAP_close from unmapping memory that belongs to the program image.
        in_memory = 1;
        if (begin) {
            cursor = begin;
            end = begin + res_size;
        }
        return begin;
    }
    FILE_make_absolute(name);
    PLAT_file_info info;
    // An empty file has no bytes to map, so it ends up like a missing one: begin stays null.
    if (PLAT_stat(name, info) != 0 || info.is_dir || info.size == 0)
        return nullptr;
    // A view to the end needs at least one byte after the aligned offset; an offset equal to the
    // file size already fails.
    if (size <= 0 && info.size <= static_cast<uint64_t>(offset)) {
        HL_log << "Warning: remaining file space is " << (static_cast<int64_t>(info.size) - offset)
               << " and offset is " << offset << " for file " << p << "\n";
        return nullptr;
    }
    PLAT_mapping m;
    int err = PLAT_map(name, static_cast<uint64_t>(offset), size > 0 ? static_cast<size_t>(size) : 0, m);
    if (err != 0) {
        // These errors are shown to the user and logged. Other failures return null silently, so
        // callers must test the result.
        if (err == ENOMEM || err == ENFILE || err == EMFILE || err == EINVAL) {
            ZAZIZU_alert(0, "Vmapped file ran out of memory", "", "", "", t_info, "vmap", 333);
            HL_log << "Mem file error.  Err=" << err << ", file=" << name << "\n";
        }
        return nullptr;
    }
    map_base = m.base;
    map_size = m.size;
    begin = static_cast<const char*>(m.base);
    end = begin + m.size;
    // The cursor skips the rem bytes added in front, so it stands on the byte the caller asked for
    // while begin stays on the aligned one. If the mapping is shorter than rem, the cursor stops
    // at end, which keeps begin <= cursor <= end.
    cursor = begin + (static_cast<size_t>(rem) < m.size ? rem : m.size);
    return begin;
}

void VMAP_file::VMAP_close()
{
    if (!in_memory && map_base) {
        PLAT_mapping m;
        m.base = map_base;
        m.size = map_size;
        PLAT_unmap(m);
    }
    map_base = nullptr;
    map_size = 0;
    // With all three null, cursor >= end holds, so scanners called on a closed view stop at once.
    begin = cursor = end = nullptr;
    in_memory = 0;
}

bool VMAP_file::VMAP_at_eol() const
{
    return cursor >= end || vmap_is_eol_byte(*cursor);
}

bool VMAP_file::VMAP_at_blank() const
{
    return cursor < end && vmap_is_blank_byte(*cursor);
}

void VMAP_file::VMAP_skip_blanks()
{
    while (cursor < end && VMAP_at_blank())
        cursor++;
}

void VMAP_file::VMAP_skip_to_eol()
{
    while (cursor < end && !VMAP_at_eol())
        cursor++;
}

void VMAP_file::VMAP_skip_eols()
{
    // Blanks count here too, so this crosses CR LF pairs, empty lines and the indentation of the
    // next text line in one go.
    while (cursor < end && (VMAP_at_eol() || VMAP_at_blank()))
        cursor++;
}

bool VMAP_file::VMAP_match_word(const char* word, bool blank_only)
{
    VMAP_skip_blanks();
    const char* start = cursor;
    const char* w = word;
    while (*w && cursor < end && *cursor == *w) {
        cursor++;
        w++;
    }
    // Reaching the end of the view counts as a terminator only when blank_only is false. Thus
    // "DVD" matches a final "DVD" or "DVD\n", but not "DVDX".
    bool ended = cursor >= end;
    bool term = blank_only ? (!ended && vmap_is_blank_byte(*cursor))
                           : (ended || vmap_is_blank_byte(*cursor) || vmap_is_eol_byte(*cursor));
    if (*w == 0 && term)
        return true;
    // The leading blanks stay skipped, so a caller can try several words in turn from the same
    // place.
    cursor = start;
    return false;
}

// The version number of a text header: an optional "-", an optional "+",
// then decimal digits up to a blank or line end. Any other byte there, no
// digit at all, or a value beyond the int range gives 0, which no file
// accepts.
static int vmap_read_version(VMAP_file& f)
{
    int sign = 1;
    if (f.cursor < f.end && *f.cursor == '-') {
        sign = -1;
        f.cursor++;
    }
    if (f.cursor < f.end && *f.cursor == '+') {
        sign = 1;
        f.cursor++;
    }
    const char* digits = f.cursor;
    bool only_digits = true;
    while (f.cursor < f.end && !vmap_is_blank_byte(*f.cursor) && !vmap_is_eol_byte(*f.cursor)) {
        // The scan goes on past a bad byte, so the cursor always leaves the whole token behind,
        // even when the number is refused.
        only_digits = only_digits && *f.cursor >= '0' && *f.cursor <= '9';
        f.cursor++;
    }
    const int64_t value = HL_text_to_int64(std::string_view(digits, size_t(f.cursor - digits)));
    // "10" gives 10 and "-5" gives -5, while "10a" gives 0. Zero works as the refusal value
    // because it also terminates the version lists and so can never match.
    return only_digits && value <= INT32_MAX ? static_cast<int>(sign * value) : 0;
}

int VMAP_file::check_file(int type, const int* versions, const char* type_word, std::string* rest)
{
    if (type != VMAP_binary && type != VMAP_text)
        ZAZIZU_alert(0, "Bad check_file type!", path, "", "", t_crash, "vmap", 33);
    if (!begin || end == begin)
        return 0;
    cursor = begin;
    int version = 0;
    if (type == VMAP_binary) {
        char c = cursor < end ? *cursor++ : 0;
        if (c != 'a' && c != 'i')
            return 0;
        // Remembered for the reader, which must apply the same byte order to the body. Version 900
        // is stored as 00 00 03 84 after 'a' and as 84 03 00 00 after 'i'.
        swap = c == 'a' ? 1 : 0;
        // With fewer than four bytes left the version stays 0 and the list check below refuses the
        // file.
        if (end - cursor >= 4) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(cursor);
            uint32_t v = swap ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                              : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
            version = static_cast<int>(v);
            cursor += 4;
        }
    } else {
        // Steps over a UTF-8 byte order mark, which would otherwise be taken for the marker
        // letter.
        if (end - begin >= 4 && static_cast<unsigned char>(begin[0]) == 0xEF &&
            static_cast<unsigned char>(begin[1]) == 0xBB && static_cast<unsigned char>(begin[2]) == 0xBF)
            cursor += 3;
        // Only the first byte of the marker line counts; whatever follows it on that line is
        // skipped.
        char c = cursor < end ? *cursor++ : 0;
        VMAP_skip_blanks();
        VMAP_skip_to_eol();
        VMAP_skip_eols();
        if (c != 'A' && c != 'I')
            return 0;
        VMAP_skip_blanks();
        version = vmap_read_version(*this);
        VMAP_skip_blanks();
        // For a line "10 version" the rest is "version". It is handed over before the version is
        // checked, so it may be set even when the result is 0.
        const char* mark = cursor;
        VMAP_skip_to_eol();
        if (rest)
            rest->assign(mark, cursor);
        VMAP_skip_eols();
    }
    bool accepted = false;
    // The loop stops at the terminating 0, so version 0 is never accepted, and a null list accepts
    // nothing.
    for (const int* v = versions; v && *v != 0; v++)
        if (*v == version)
            accepted = true;
    if (!accepted)
        return 0;
    if (!type_word)
        return version;
    if (!VMAP_match_word(type_word))
        return 0;
    // Text after the type word on its line is ignored, and the cursor moves on to the first text
    // of the body.
    VMAP_skip_blanks();
    VMAP_skip_to_eol();
    VMAP_skip_eols();
    return version;
}

const int VMAP_translation_versions[] = {900, 0};
const int VMAP_dvd_versions[] = {900, 0};
const int VMAP_pref_versions[] = {10, 0};

void VMAP_set_granularity(int granularity)
{
    vmap.granularity = granularity;
}

bool ouf_open(const std::string& p, int type, int version, const std::string& notice)
{
    if (type != VMAP_binary && type != VMAP_text)
        ZAZIZU_alert(0, "Bad ouf_open type!", p, "", "", t_crash, "FILE_ops", 1108);
    std::string name = p;
    FILE_make_absolute(name);
    // Lower-cases the last three characters, normally the extension, so "A.PRF" is written as
    // "A.prf". The rest of the name keeps its case.
    if (name.size() > 3)
        for (size_t i = name.size() - 3; i < name.size(); i++)
            if (name[i] >= 'A' && name[i] <= 'Z')
                name[i] = static_cast<char>(name[i] - 'A' + 'a');
    // There is only one output file and one body buffer, so a file still open is finished before
    // they are reused.
    if (vmap.open)
        ouf_close();
    vmap.body.str("");
    // Emptying the text does not reset the error flags. Without this, the badbit set by an earlier
    // failed open would make the stream swallow the new file's contents.
    vmap.body.clear();
    for (int attempt = 0; attempt < 2; attempt++) {
        // The first failure leads to creating the folder and one more try; the second falls
        // through to the alert.
        if (!FILE_is_read_only(name) && PLAT_out_open(vmap.out, name) == 0) {
            vmap.open = true;
            if (type == VMAP_binary) {
                uint32_t v = static_cast<uint32_t>(version);
                // Low byte first, as the 'i' branch of check_file reads it back.
                char bytes[5] = {'i', char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
                vmap.body.write(bytes, 5);
            } else {
                // The fixed format stays set on the shared stream, so floating-point values the
                // caller writes later also come out without exponents. The notice follows
                // "version" directly, so any separating space must be part of it.
                vmap.body << std::fixed << "I\n" << version << " version";
                if (notice != "no-copyright-string")
                    vmap.body << notice;
                vmap.body << "\n";
            }
            return true;
        }
        if (attempt == 0)
            FILE_create_folder(HL_path_folder(p));
    }
    // Makes later writes to ouf_stream do nothing if the caller carries on after a false result.
    vmap.body.setstate(std::ios::badbit);
    ZAZIZU_alert(0,
                 "I could not save the file! Could the directory that the file sits in be missing? Or flagged as "
                 "READ-ONLY by the operating system? (Windows machines typically do this).",
                 name, "Could the file be flagged as read-only? This happens in Windows if you copy it from a CD!",
                 "Try putting this app in the background and then flag the file as NOT read-only, or creating the "
                 "folder listed in the path above.",
                 t_info, "FILE_ops", 1160);
    return false;
}

std::ostream& ouf_stream()
{
    return vmap.body;
}

int ouf_close()
{
    // Also the result after a failed ouf_open, which leaves open false.
    if (!vmap.open)
        return EBADF;
    vmap.open = false;
    // Both the text and the failure state must be taken before the buffer is reset below. A stream
    // that failed midway is reported as EIO, and its partial text is never written.
    std::string data = vmap.body.str();
    bool stream_ok = !vmap.body.fail();
    vmap.body.str("");
    vmap.body.clear();
    int err = stream_ok ? PLAT_out_write(vmap.out, data.data(), data.size()) : EIO;
    // The commit happens only after every byte was written; otherwise the temporary file is
    // abandoned and the old one remains.
    if (err == 0)
        return PLAT_out_commit(vmap.out);
    PLAT_out_abort(vmap.out);
    return err;
}
