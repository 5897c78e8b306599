#include "installer/transfers/xfer_expand.h"

#include "core/hl_alert.h"
#include "core/hl_log.h"
#include "core/hl_utils.h"
#include "files/file_compress.h"
#include "files/file_error.h"
#include "files/file_ops.h"
#include "installer/directory/file_table.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "platform/plat_files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Set by a failed expansion here and by a download given up (the transfer
// loop); cleared only by the installer's start-up reset.
int INST_install_problem = 0;

// Unpacking goes to this folder beside the destination first, so that the
// file is checked before it replaces an old copy or appears at all.
static const char* const EXPAND_STAGING = ".volnair-unpack/";

// Removes the staging folder `staging` (ending in "/") with all it holds,
// dot-names too; a missing folder is no failure.
static void expand_remove_staging(const std::string& staging)
{
    PLAT_delete_tree(staging.substr(0, staging.size() - 1), false);
}

static int expand_code(const std::error_code& ec)
{
    return ec ? (ec.value() != 0 ? ec.value() : EIO) : 0;
}

// Moves everything below `from` into `to`, merging folders that exist;
// files replace files by rename. An entry whose target is in `keep` stays
// behind. Returns 0 or the first errno value.
static int expand_move_into(const fs::path& from, const fs::path& to, const std::set<std::string>& keep)
{
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / it->path().filename();
        if (keep.count(target.string()) != 0)
            continue;
        if (it->is_directory(ec) && !it->is_symlink(ec) && fs::is_directory(fs::symlink_status(target, ec))) {
            if (const int err = expand_move_into(it->path(), target, keep))
                return err;
            continue;
        }
        fs::rename(it->path(), target, ec);
        if (ec)
            return expand_code(ec);
    }
    return expand_code(ec);
}

// Moves the checked file `name` alone from `staging` into `folder`. Other
// entries of the archive stay behind (and go with the staging folder):
// nothing vouches for them.
static int expand_move_checked(const std::string& staging, const std::string& folder, const std::string& name)
{
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != name) {
            HL_log << "EXPAND: left out entries the catalogue does not list, beside " << HL_outside(folder + name) << "\n";
            break;
        }
    fs::rename(staging + name, folder + name, ec);
    return expand_code(ec);
}

// True when `names` (sorted) holds `rel` or a path below it.
static bool expand_holds(const std::set<std::string>& names, const std::string& rel)
{
    const auto below = names.lower_bound(rel + "/");
    return names.count(rel) != 0 || (below != names.end() && below->compare(0, rel.size() + 1, rel + "/") == 0);
}

// The catalogue files below `folder` that were installed or found checked
// against their MD5 signature and that an unchecked archive's entries
// `written` (other than its own file `name`) would replace, file or folder
// of their name: their full paths, each logged. Such bytes never replace a
// checked file.
static std::set<std::string> expand_checked_in_way(const std::string& folder, const std::vector<std::string>& written,
                                                   const std::string& name, const std::string& destination)
{
    std::set<std::string> keep;
    std::set<std::string> others(written.begin(), written.end());
    others.erase(name);
    if (others.empty())
        return keep;
    for (const INST_file_entry& entry : INST_file_table) {
        const INST_file_version& v = entry.back();
        if (!v.up_to_date || !INST_sig_is_md5(v.sig_want))
            continue;
        std::string local = INST_plan_local_path(v.path);
        if (local.size() <= folder.size() || local.compare(0, folder.size(), folder) != 0)
            continue;
        const std::string rel = local.substr(folder.size());
        if (rel == name || !expand_holds(others, rel))
            continue;
        HL_log << "EXPAND: left out the entry " << HL_outside(rel) << " of the unchecked archive for " << HL_outside(destination)
               << ": it would replace " << HL_outside(local) << ", which was checked against its signature\n";
        keep.insert(std::move(local));
    }
    return keep;
}

// Allowance over the catalogue's rounded kilobytes: a fixed part and a
// 64th of the size.
static const uint64_t EXPAND_ALLOWANCE_BYTES = 4096;
static const uint64_t EXPAND_ALLOWANCE_SHARE = 64;

// The archive's reader by the last three bytes of its name.
static int expand_unpack(const std::string& archive, const std::string& folder, const FILE_unpack_opts& opts)
{
    const bool is_7z = archive.size() >= 3 && archive.compare(archive.size() - 3, 3, ".7z") == 0;
    return is_7z ? FILE_un7z(archive, folder, nullptr, 0, opts) : FILE_unzip(archive, folder, nullptr, 0, opts);
}

// The files an archive wrote, judged for the file `name` it installs: none
// at all, or `name` twice (the second would silently replace the first), or
// with a signature to check no `name`, is a failure.
static int expand_judge_entries(const std::vector<std::string>& written, const std::string& name, bool checked)
{
    const auto copies = std::count(written.begin(), written.end(), name);
    if (written.empty() || (checked && copies == 0))
        return FILE_ERR_ZIP_NO_FILE;
    return copies > 1 ? FILE_ERR_ZIP_TWICE : 0;
}

// Unpacks into the staging folder, within `max_bytes`. With an MD5
// signature the file is checked and moved alone; without one every entry
// is moved but those in the way of checked files. The staging folder
// always goes.
static int expand_staged(const std::string& archive, const std::string& folder, const std::string& name,
                         const std::string& destination, const std::string& sig_want, uint64_t max_bytes)
{
    const std::string staging = folder + EXPAND_STAGING;
    const bool checked = INST_sig_is_md5(sig_want) != 0;
    expand_remove_staging(staging);
    int err = FILE_create_folder(staging);
    std::vector<std::string> written;
    FILE_unpack_opts opts;
    opts.max_bytes = max_bytes;
    opts.written = &written;
    if (err == 0)
        err = expand_unpack(archive, staging, opts);
    if (err == 0)
        err = expand_judge_entries(written, name, checked);
    if (err == 0 && checked) {
        std::string have;
        err = FILE_md5_hex(staging + name, have) == 0 && INST_sig_same(have, sig_want) ? 0 : INST_XFER_BAD_SIGNATURE;
        if (err == 0)
            err = expand_move_checked(staging, folder, name);
    } else if (err == 0) {
        err = expand_move_into(staging, folder, expand_checked_in_way(folder, written, name, destination));
    }
    expand_remove_staging(staging);
    return err;
}

uint64_t INST_xfer_size_limit(float kb)
{
    const double whole = std::ceil(double(kb));
    if (!(whole > 0))
        return EXPAND_ALLOWANCE_BYTES;
    if (whole > 1099511627776.0)   // 2^40 kilobytes: past any file, and past overflow
        return UINT64_MAX;
    const uint64_t bytes = uint64_t(whole) * 1024;
    return bytes + bytes / EXPAND_ALLOWANCE_SHARE + EXPAND_ALLOWANCE_BYTES;
}

// The text of an expansion failure for the alert: our own codes' texts in
// the user's language, the system's (errno) texts as it gives them.
static std::string expand_error_text(int err)
{
    const std::string text = FILE_error_text(err);
    return err >= FILE_ERR_ZIP_OPEN ? INST_translate(text.c_str()) : text;
}

bool INST_xfer_bad_download(int err)
{
    switch (err) {
    case FILE_ERR_ZIP_OPEN:
    case FILE_ERR_ZIP_SHORT_READ:
    case FILE_ERR_ZIP_CORRUPT:
    case FILE_ERR_ZIP_TOO_BIG:
    case FILE_ERR_BAD_SIGNATURE:
    case FILE_ERR_ZIP_NO_FILE:
    case FILE_ERR_ZIP_TWICE:
    case FILE_ERR_ZIP_METHOD:
    case FILE_ERR_ZIP_ENCRYPTED:
        return true;
    default:
        return err < 0;   // the zip reader's own codes: a damaged archive
    }
}

int INST_xfer_expand(const std::string& archive, const std::string& destination,
                     const std::string& sig_want, uint64_t max_bytes)
{
    if (!sig_want.empty() && sig_want != INST_SIG_GONE && sig_want != INST_SIG_NONE && !INST_sig_is_md5(sig_want))
        HL_log << "EXPAND: the catalogue's signature \"" << HL_outside(sig_want) << "\" of " << HL_outside(destination)
               << " is no MD5; the file is installed unchecked\n";
    FILE_make_writable(destination);   // a missing destination is no failure
    const std::string folder = HL_path_folder(destination);
    std::string name;
    HL_path_file_name(name, destination);
    const int err = expand_staged(archive, folder, name, destination, sig_want, max_bytes);
    if (INST_xfer_bad_download(err)) {
        HL_log << "EXPAND: the archive " << HL_outside(archive) << " for " << HL_outside(destination) << " is refused ("
               << FILE_error_text(err) << "); nothing of it is installed\n";
    } else if (err != 0) {
        INST_install_problem = 1;
        ZAZIZU_alert(0, INST_translate("The installer cannot extract a file."),
                     INST_translate("Error: ") + expand_error_text(err),
                     INST_translate("Compressed File: ") + archive,
                     INST_translate("Destination: ") + destination, t_info, "utils", 438);
    }
    if (INST_log_actions)
        HL_log << "EXPANDING file " << HL_outside(destination) << ", with result=" << err << ".\n";
    FILE_delete(archive);
    return err;
}
