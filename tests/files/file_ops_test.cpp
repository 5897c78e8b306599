// File and folder operations on a private temporary folder.
#include "files/file_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/plat_files.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"

namespace {

// Runs the file and folder calls against real files, links and permissions. Tests that touch the
// disk build a small tree under a core_temp_dir, whose path ends in "/", then check both the
// returned value, 0 or an errno, and what is left on disk. Calls that end the process on success
// run in a child through EXPECT_EXIT, and the parent then waits for the started program's output
// file. The ASSERT in make_dir leaves only the helper when it fails, so the calling test still
// goes on.
void make_dir(const std::string& path)
{
    ASSERT_EQ(FILE_create_folder(path), 0) << path;
}

// Keeps the twelve permission bits and drops the file type. stat follows links, so a link reports
// its target's mode. A path that cannot be read gives 0, which matches none of the modes expected
// below.
unsigned mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The first two predicates follow a link and the third looks at the link itself. So "to_folder" is
// a folder and no file, while "dangling" is neither but still counts as an entry.
TEST(FileOps, ExistenceTests)
{
    core_temp_dir tmp;
    const std::string& t = tmp.path;
    make_dir(t + "Games/");
    make_dir(t + "Games/Demo 2/");
    make_dir(t + "Games/.hidden/");
    ASSERT_TRUE(files_write(t + "Games/Demo", "a file"));
    // Both targets are absolute; a relative one would be resolved from the folder that holds the
    // link.
    ASSERT_EQ(symlink((t + "Games/Demo 2").c_str(), (t + "Games/to_folder").c_str()), 0);
    ASSERT_EQ(symlink((t + "nowhere").c_str(), (t + "Games/dangling").c_str()), 0);
    struct Case {
        std::string path;
        bool file, folder, entry;
    } cases[] = {
        {t + "Games/Demo", true, false, true},       // a file is no folder
        {t + "Games/Dem", false, false, false},      // never a part of a name
        {t + "Games/Demo 2", false, true, true},
        {t + "Games/Demo 2/", false, true, true},    // trailing "/" is the same test
        {t + "Games/demo 2", false, false, false},   // names match exactly
        {t + "Games/.hidden", false, true, true},    // dot-names count
        {t + "Games/to_folder", false, true, true},  // a link to a folder
        {t + "Games/dangling", false, false, true},  // a link to nothing still exists
        {t + "Games/none", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FILE_exists(c.path), c.file) << c.path;
        EXPECT_EQ(FILE_folder_exists(c.path), c.folder) << c.path;
        EXPECT_EQ(FILE_entry_exists(c.path), c.entry) << c.path;
    }
}

// Seven entries are made and six listed, since ".secret" is left out. Sorting ignores case, so "A"
// comes before "b.txt". The two output lists run in parallel: names[i] has kind kinds[i].
TEST(FileOps, ListingIsSortedCaseFreeWithKinds)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "b.txt", ""));
    ASSERT_TRUE(files_write(tmp.path + "A", ""));
    ASSERT_TRUE(files_write(tmp.path + ".secret", ""));
    ASSERT_TRUE(files_write(tmp.path + "pic.PnG", ""));
    ASSERT_TRUE(files_write(tmp.path + "land.oz", ""));
    make_dir(tmp.path + "c/");
    make_dir(tmp.path + "notes.txt/");
    // Old contents show that a listing replaces both lists instead of adding to them.
    std::vector<std::string> names = {"stale"};
    std::vector<int> kinds = {99};
    EXPECT_EQ(FILE_list_folder(tmp.path, FILE_kind_file, names, kinds), 6);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b.txt", "c", "land.oz", "notes.txt", "pic.PnG"}));
    // Kinds come from the extension whatever its case, so "pic.PnG" is 2. A folder is 1 whatever
    // its name, so "notes.txt" is 1 here while the file "b.txt" is 20.
    EXPECT_EQ(kinds, (std::vector<int>{0, 20, 1, 19, 1, 2}));
    // A missing folder reads as an empty one: the count is 0 and both lists are cleared, with no
    // error given.
    EXPECT_EQ(FILE_list_folder(tmp.path + "missing/", FILE_kind_file, names, kinds), 0);
    EXPECT_TRUE(names.empty() && kinds.empty());
    EXPECT_EQ(FILE_list_folder(tmp.path, FILE_kind_none, names, kinds), 0);
    EXPECT_EQ(FILE_list_folder("sim/", FILE_kind_commands, names, kinds), 3);
    // This listing keeps its own order and is not sorted: "general" comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"none", "operation", "general"}));
    EXPECT_EQ(kinds, (std::vector<int>{1, 1, 1}));
}

// The last argument works both ways. It goes in as 0 for a file or 1 for a folder and comes out as
// the kind found from the extension. An empty name and ".." are refused with the kind left as it
// was. Wanted kind 12 takes images of kind 2, but neither "panel-1.png" nor a file inside the
// "-panels-" folder.
TEST(FileOps, AcceptEntryKindsAndWantedKinds)
{
    struct Case {
        const char* folder;
        const char* name;
        int wanted, kind_in;
        bool kept;
        int kind_out;
    } cases[] = {
        {"a/", "x.acf", 0, 0, true, 3},
        {"a/", "X.WAV", 6, 0, true, 6},
        {"a/", "x.wav", 7, 0, false, 6},
        {"a/", "sub", 7, 1, true, 1},  // folders pass every file kind
        {"a/", "x.txt", 1, 0, false, 20},
        {"a/", "", 0, 0, false, 0},
        {"a/", "..", 0, 1, false, 1},
        {"a/", "panel-1.png", 12, 0, false, 2},  // panel variants are dropped
        {"a/", "panel.png", 12, 0, true, 2},
        {"Resources/bitmaps/cockpit/-panels-/", "p.png", 12, 0, false, 2},
        {"a/", "p.bmp", 12, 0, true, 2},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, as the call rewrites it even for a refused entry: "x.wav"
        // with 7 wanted goes in as 0, is refused, and comes out as 6.
        int kind = c.kind_in;
        EXPECT_EQ(FILE_accept_entry(c.folder, c.name, c.wanted, kind), c.kept) << c.folder << c.name;
        EXPECT_EQ(kind, c.kind_out) << c.name;
    }
}

// The order matters: the folder is refused with ENOTEMPTY while "f" is in it and goes once "f" is
// gone. Deleting the same file twice gives ENOENT the second time.
TEST(FileOps, DeleteFilesAndEmptyFolders)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "x/");
    make_dir(tmp.path + "x/y/");
    ASSERT_TRUE(files_write(tmp.path + "x/y/f", "f"));
    EXPECT_EQ(FILE_delete(""), ENOENT);
    EXPECT_EQ(FILE_delete(tmp.path + "x/y/"), ENOTEMPTY);
    EXPECT_EQ(FILE_delete(tmp.path + "x/y/f"), 0);
    EXPECT_EQ(FILE_delete(tmp.path + "x/y/f"), ENOENT);
    EXPECT_EQ(FILE_delete(tmp.path + "x/y/"), 0);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "x/y"));
}

TEST(FileOps, DeleteTreeRemovesLinksNotTheirTargets)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "keep/");
    ASSERT_TRUE(files_write(tmp.path + "keep/precious", "p"));
    make_dir(tmp.path + "tree/");
    // A folder named like a text file must still be entered and emptied, or removing "tree" would
    // fail.
    make_dir(tmp.path + "tree/notes.txt/");
    ASSERT_TRUE(files_write(tmp.path + "tree/notes.txt/a", "a"));
    ASSERT_TRUE(files_write(tmp.path + "tree/b", "b"));
    // Following this link during the deletion would empty "keep"; only the link itself may go.
    ASSERT_EQ(symlink((tmp.path + "keep").c_str(), (tmp.path + "tree/link").c_str()), 0);
    EXPECT_EQ(FILE_delete_tree(tmp.path + "tree/"), 0);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "tree"));
    EXPECT_TRUE(FILE_exists(tmp.path + "keep/precious"));
}

// The folder handed in may itself have been swapped for a link or a file:
// nothing is deleted, neither there nor where the link points.
TEST(FileOps, DeleteTreeOfALinkOrFileDeletesNothing)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "keep/");
    ASSERT_TRUE(files_write(tmp.path + "keep/precious", "p"));
    ASSERT_EQ(symlink((tmp.path + "keep").c_str(), (tmp.path + "install").c_str()), 0);
    ASSERT_TRUE(files_write(tmp.path + "plain", "f"));
    // With a trailing "/" the system would resolve the link to "keep". ENOTDIR shows that the link
    // itself was examined.
    EXPECT_EQ(FILE_delete_tree(tmp.path + "install/"), ENOTDIR);
    EXPECT_EQ(FILE_delete_tree(tmp.path + "plain/"), ENOTDIR);
    EXPECT_EQ(FILE_delete_tree(tmp.path + "missing/"), ENOENT);
    EXPECT_TRUE(FILE_exists(tmp.path + "keep/precious"));
    EXPECT_TRUE(FILE_entry_exists(tmp.path + "install"));
    EXPECT_TRUE(FILE_exists(tmp.path + "plain"));
}

// The deletion works from what it can list, and dot-names are not listed. Visible entries go
// first, then removing the folder fails with ENOTEMPTY because ".hidden" is still there. A failed
// call can therefore leave a partly emptied tree.
TEST(FileOps, DeleteTreeStopsAtWhatItCannotSee)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "t/");
    ASSERT_TRUE(files_write(tmp.path + "t/.hidden", "h"));
    ASSERT_TRUE(files_write(tmp.path + "t/plain", "p"));
    EXPECT_EQ(FILE_delete_tree(tmp.path + "t/"), ENOTEMPTY);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "t/plain"));
    EXPECT_TRUE(FILE_entry_exists(tmp.path + "t/.hidden"));
    EXPECT_EQ(FILE_delete_tree(""), ENOENT);
    // The root folder is refused outright, with an error different from that of an empty path.
    EXPECT_EQ(FILE_delete_tree("/"), EPERM);
}

// A writer killed mid-file leaves its hidden temporary behind; cancelling the
// install must still remove the whole folder, a temporary-named link as a link.
TEST(FileOps, DeleteTreeRemovesLeftTemporaries)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "keep/");
    ASSERT_TRUE(files_write(tmp.path + "keep/precious", "p"));
    make_dir(tmp.path + "t/");
    make_dir(tmp.path + "t/sub/");
    // Data goes to a hidden temporary in the target's folder. Closing only the descriptor leaves
    // that file on disk, as the end of the process would.
    PLAT_out_file killed;
    ASSERT_EQ(PLAT_out_open(killed, tmp.path + "t/sub/big.zip"), 0);
    ASSERT_EQ(PLAT_out_write(killed, "half", 4), 0);
    close(killed.fd);  // never committed nor aborted
    // The name fits the temporary pattern, ".x.part" plus eight characters, so the deletion
    // handles it although it is a dot-name. Its target must survive.
    ASSERT_EQ(symlink((tmp.path + "keep/precious").c_str(), (tmp.path + "t/.x.part0123abcd").c_str()), 0);
    EXPECT_EQ(FILE_delete_tree(tmp.path + "t/"), 0);
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "t"));
    EXPECT_TRUE(FILE_exists(tmp.path + "keep/precious"));
}

// A temporary is a dot, a non-empty name, ".part" and exactly eight digits or lower-case letters.
// ".a.zip.part0a1b2c3d" splits into "a.zip" and "0a1b2c3d"; ".part01234567" has no name, and
// "0a1b2c3" is one character short.
TEST(FileOps, TemporaryNamesAreRecognisedExactly)
{
    const struct {
        const char* name;
        bool temp;
    } cases[] = {
        {".a.zip.part0a1b2c3d", true},  {".x.partzzzzzzzz", true},    {".part01234567", false},
        {"a.zip.part0a1b2c3d", false},  {".a.zip.part0A1B2C3D", false}, {".a.zip.part0a1b2c3", false},
        {".a.zip.prt0a1b2c3d", false},  {".hidden", false},            {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PLAT_is_out_temp(c.name), c.temp) << c.name;
    // Ties the recogniser to the writer: a name that PLAT_out_open really makes must match, or
    // DeleteTree would leave such files behind. The folder is cut off first, since the test takes
    // a bare name.
    PLAT_out_file out;
    core_temp_dir tmp;
    ASSERT_EQ(PLAT_out_open(out, tmp.path + "name.txt"), 0);
    EXPECT_TRUE(PLAT_is_out_temp(out.temp.substr(tmp.path.size()))) << out.temp;
    PLAT_out_abort(out);
}

// Only the last level is made, so a missing parent "b" gives ENOENT. An existing folder gives
// EEXIST, which FILE_create_failed does not count as a failure; a caller may thus create without
// looking first.
TEST(FileOps, CreateFolderOneLevel)
{
    core_temp_dir tmp;
    EXPECT_EQ(FILE_create_folder(tmp.path + "a"), 0);
    EXPECT_EQ(FILE_create_folder(tmp.path + "a/"), EEXIST);
    EXPECT_EQ(FILE_create_folder(tmp.path + "b/c/"), ENOENT);
    struct Case {
        int code;
        bool failed;
    } cases[] = {{0, false}, {EEXIST, false}, {183, false}, {ENOENT, true}, {EACCES, true}, {5, true}};
    for (const Case& c : cases)
        EXPECT_EQ(FILE_create_failed(c.code), c.failed) << c.code;
    // The two predicates differ: the same EACCES counts as a failure for a creation but not for a
    // deletion.
    EXPECT_FALSE(FILE_delete_failed(EACCES));
}

// The target folder exists already. Files with the same name are replaced, missing ones added, and
// "other", which the source lacks, is left alone.
TEST(FileOps, CopyTreeMergesAndOverwrites)
{
    core_temp_dir tmp;
    make_dir(tmp.path + "src/");
    make_dir(tmp.path + "src/sub/");
    ASSERT_TRUE(files_write(tmp.path + "src/run.sh", "#!/bin/sh\n"));
    ASSERT_EQ(chmod((tmp.path + "src/run.sh").c_str(), 0755), 0);
    ASSERT_TRUE(files_write(tmp.path + "src/sub/data", std::string(600000, 'd')));
    make_dir(tmp.path + "dst/");
    // 32 bytes against the 10 of the new script, so a copy that failed to cut the old tail would
    // show.
    ASSERT_TRUE(files_write(tmp.path + "dst/run.sh", "old content, longer than the new"));
    ASSERT_TRUE(files_write(tmp.path + "dst/other", "stays"));
    EXPECT_EQ(FILE_copy_tree(tmp.path + "src", tmp.path + "dst"), 0);
    EXPECT_EQ(core_read_file(tmp.path + "dst/run.sh"), "#!/bin/sh\n");
    // The execute bits come along even when the target file existed before with another mode.
    EXPECT_EQ(mode_of(tmp.path + "dst/run.sh"), 0755u);
    // Compared inside EXPECT_TRUE so that a failure does not print 600000 characters.
    EXPECT_TRUE(core_read_file(tmp.path + "dst/sub/data") == std::string(600000, 'd'));
    EXPECT_EQ(core_read_file(tmp.path + "dst/other"), "stays");
    // Copying a single file does not make the missing folder above the target.
    EXPECT_EQ(FILE_copy_tree(tmp.path + "src/run.sh", tmp.path + "none/run.sh"), ENOENT);
    // Made only after the good copy, because from here the source contains itself:
    // src/sub/up/sub/up and so on.
    ASSERT_EQ(symlink((tmp.path + "src").c_str(), (tmp.path + "src/sub/up").c_str()), 0);
    EXPECT_EQ(FILE_copy_tree(tmp.path + "src", tmp.path + "loop"), EISDIR) << "a link to a folder above ends";
    EXPECT_EQ(FILE_copy_tree(tmp.path + "missing", tmp.path + "dst/m"), ENOENT);
}

// Adds the owner's write bit alone: 0444 becomes 0644, not 0666. For a link the call returns 0 and
// changes nothing.
TEST(FileOps, MakeWritableAddsOnlyTheWriteBit)
{
    core_temp_dir tmp;
    ASSERT_TRUE(files_write(tmp.path + "ro", "r"));
    ASSERT_EQ(chmod((tmp.path + "ro").c_str(), 0444), 0);
    EXPECT_EQ(FILE_make_writable(tmp.path + "ro"), 0);
    EXPECT_EQ(mode_of(tmp.path + "ro"), 0644u);
    ASSERT_TRUE(files_write(tmp.path + "target", "t"));
    ASSERT_EQ(chmod((tmp.path + "target").c_str(), 0444), 0);
    ASSERT_EQ(symlink((tmp.path + "target").c_str(), (tmp.path + "link").c_str()), 0);
    EXPECT_EQ(FILE_make_writable(tmp.path + "link"), 0);
    EXPECT_EQ(mode_of(tmp.path + "target"), 0444u) << "a link's target is not changed";
    EXPECT_EQ(FILE_make_writable(tmp.path + "missing"), ENOENT);
}

// "New Folder" does not exist yet, so the figures come from the folder above it. Only one level is
// climbed: with "missing" absent too, the answer is ENOENT.
TEST(FileOps, DiskSpaceAsksAboutTheParentFolder)
{
    core_temp_dir tmp;
    // The value 7 is a marker: on failure both outputs must still hold it. Either pointer may be
    // null.
    uint64_t total = 7, avail = 7;
    EXPECT_EQ(FILE_disk_space(tmp.path + "New Folder/", &total, &avail), 0);
    EXPECT_GT(total, 0u);
    EXPECT_LE(avail, total);
    EXPECT_EQ(FILE_disk_space(tmp.path + "New Folder/", nullptr, nullptr), 0);
    total = avail = 7;
    EXPECT_EQ(FILE_disk_space(tmp.path + "missing/New Folder/", &total, &avail), ENOENT);
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(avail, 7u);
}

TEST(FileOps, OpenAndExitOfMissingPathReturns)
{
    core_temp_dir tmp;
    // The call returns only when it fails. Ending the process here would end the whole test run.
    EXPECT_EQ(FILE_open_and_exit(tmp.path + "Volnair.exe", "", 0), ENOENT);
}

TEST(FileOps, OpenAndExitStartsAProgramAndEnds)
{
    core_temp_dir tmp;
    std::string marker = tmp.path + "started";
    // Writes its first argument to the marker file; echo adds the newline expected below.
    ASSERT_TRUE(files_write(tmp.path + "prog", "#!/bin/sh\necho \"$1\" > '" + marker + "'\n"));
    ASSERT_EQ(chmod((tmp.path + "prog").c_str(), 0755), 0);
    EXPECT_EXIT(FILE_open_and_exit(tmp.path + "prog", "one arg; not a shell", 0), ::testing::ExitedWithCode(1), "");
    // The program runs on its own and may still be working when the child has exited, so wait up
    // to 200 times 10 ms. Content is tested, not existence, because the shell creates the file
    // before echo fills it.
    for (int i = 0; i < 200 && core_read_file(marker).empty(); i++)
        usleep(10000);
    EXPECT_EQ(core_read_file(marker), "one arg; not a shell\n");
}

// The text of `path` once something is there, waiting up to 2 s for a
// started program to write it.
std::string text_when_written(const std::string& path)
{
    // The file exists but is empty for a moment, so wait for content. After the 2 s an empty
    // string is returned and the caller's comparison fails.
    for (int i = 0; i < 200 && core_read_file(path).empty(); i++)
        usleep(10000);
    return core_read_file(path);
}

// Writes a script at `path` that appends its argument count and first
// argument to `record`, with the mode bits given.
void write_recorder(const std::string& path, const std::string& record, unsigned mode)
{
    // Appending makes a second start visible as a second line. A start with the single argument
    // "arg" records "1|arg".
    ASSERT_TRUE(files_write(path, "#!/bin/sh\necho \"$#|$1\" >> '" + record + "'\n"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

TEST(FileOps, OpenAndExitHandsADocumentToTheNamedOpener)
{
    core_temp_dir tmp;
    write_recorder(tmp.path + "opener", tmp.path + "opened", 0755);
    ASSERT_TRUE(files_write(tmp.path + "notes; $(touch pwned).txt", "a document"));
    // The variable is set inside the statement, so it changes only the child's environment and
    // needs no restoring.
    EXPECT_EXIT(
        {
            setenv("VOLNAIR_OPENER", (tmp.path + "opener").c_str(), 1);
            FILE_open_and_exit(tmp.path + "notes; $(touch pwned).txt", "", 0);
        },
        ::testing::ExitedWithCode(1), "");
    // The count of 1 shows that the path, with its spaces and ";", reached the opener as one
    // argument.
    EXPECT_EQ(text_when_written(tmp.path + "opened"), "1|" + tmp.path + "notes; $(touch pwned).txt\n");
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "pwned"));
}

// Only an executable regular file is started, and only itself: never a
// link's target, never through the opener; its one argument reaches it as
// given.
TEST(FileOps, StartProgramRunsOnlyAnExecutableFile)
{
    core_temp_dir tmp;
    const std::string record = tmp.path + "started";
    write_recorder(tmp.path + "prog", record, 0755);
    write_recorder(tmp.path + "plain", record, 0644);
    // Executable, but nothing the kernel can load. ENOEXEC is expected because the file must not
    // be handed to a shell instead, as some exec variants do.
    ASSERT_TRUE(files_write(tmp.path + "no format", "neither an interpreter line nor a program\n"));
    ASSERT_EQ(chmod((tmp.path + "no format").c_str(), 0755), 0);
    make_dir(tmp.path + "folder/");
    ASSERT_EQ(symlink((tmp.path + "prog").c_str(), (tmp.path + "link").c_str()), 0);
    write_recorder(tmp.path + "opener", tmp.path + "opened", 0755);
    // Set in the test process itself, as no child is used here, and so unset again below.
    setenv("VOLNAIR_OPENER", (tmp.path + "opener").c_str(), 1);
    const struct {
        std::string path;
        int err;
    } refused[] = {
        {"", ENOENT},
        {tmp.path + "missing", ENOENT},
        {tmp.path + "plain", EACCES},
        {tmp.path + "folder", EACCES},
        {tmp.path + "link", ELOOP},
        {tmp.path + "no format", ENOEXEC},
    };
    for (const auto& r : refused)
        EXPECT_EQ(FILE_start_program(r.path, "arg"), r.err) << r.path;
    EXPECT_EQ(FILE_start_program(tmp.path + "prog", "one arg; $(not a shell)"), 0);
    // "plain" and "link" would write to this same record, so a single line also shows that none of
    // the refused starts ran.
    EXPECT_EQ(text_when_written(record), "1|one arg; $(not a shell)\n");
    unsetenv("VOLNAIR_OPENER");
    EXPECT_FALSE(FILE_entry_exists(tmp.path + "opened"));
}

}  // namespace
