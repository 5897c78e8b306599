#include "core/hl_log.h"
#include "files/lang.h"
#include "installer/planning/inst_settings.h"
#include "installer/planning/plan_select.h"
#include "installer/transfers/xfer_expand.h"
#include "tests/support/core_runtime.h"
#include "tests/support/files_fixture.h"
#include "tests/support/install_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct XferExpand : ::testing::Test {
    install_temp_dir tmp;
    std::string inst, log_path;
    void SetUp() override
    {
        inst = tmp.path + "inst/";
        fs::create_directories(inst + "A");
        log_path = tmp.path + "log.txt";
        HL_log_open(log_path);
        INST_install_problem = 0;
        INST_log_actions = 1;
    }
    void TearDown() override
    {
        HL_log_close();
        INST_install_problem = 0;
        INST_log_actions = 0;
    }
    std::string log_text()
    {
        HL_log.flush();
        return install_read_file(log_path);
    }
};

TEST_F(XferExpand, GoodArchiveReplacesAReadOnlyFileAndIsDeleted)
{
    const std::string data = "new content";
    const std::string dest = inst + "A/f.txt";
    install_write_file(dest, "old content");
    fs::permissions(dest, fs::perms::owner_read);
    const std::string zip = tmp.path + "0.zip";
    ASSERT_TRUE(install_make_zip(zip, "f.txt", data));

    EXPECT_EQ(INST_xfer_expand(zip, dest, install_md5(data)), 0);
    EXPECT_EQ(install_read_file(dest), data);
    EXPECT_EQ(INST_install_problem, 0);
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(install_list_tree(inst + "A/"), std::vector<std::string>{"f.txt"});
    EXPECT_NE(log_text().find("EXPANDING file " + dest + ", with result=0.\n"), std::string::npos);
}

// A failure of the archive's bytes is the server's: it is logged, not
// alerted, and leaves the flag to the transfer loop, which fetches the file
// again. The old copy stays and nothing of the archive is installed.
TEST_F(XferExpand, FailuresOfTheBytesKeepTheOldFileAndLeaveTheFlag)
{
    const std::string data = "the packed file";
    using entries = std::vector<std::pair<std::string, std::string>>;
    const struct { const char* what; entries items; std::string sig; int err; } cases[] = {
        {"signature mismatch", {{"f.txt", data}}, install_md5("something else"), FILE_ERR_BAD_SIGNATURE},
        {"entry leaving the folder", {{"../x", data}}, install_md5(data), FILE_ERR_ZIP_CORRUPT},
        {"file missing from the archive", {{"other.txt", data}}, install_md5(data), FILE_ERR_ZIP_NO_FILE},
        {"no regular file", {{"sub/", ""}}, install_md5(data), FILE_ERR_ZIP_NO_FILE},
        {"no regular file, nothing to check", {{"sub/", ""}}, "", FILE_ERR_ZIP_NO_FILE},
        {"file twice", {{"f.txt", "tampered"}, {"f.txt", data}}, install_md5(data), FILE_ERR_ZIP_TWICE},
        {"file twice, nothing to check", {{"f.txt", data}, {"f.txt", data}}, "", FILE_ERR_ZIP_TWICE},
    };
    for (const auto& c : cases) {
        const std::string dest = inst + "A/f.txt";
        install_write_file(dest, "old content");
        const std::string zip = tmp.path + "1.zip";
        ASSERT_TRUE(install_make_zip(zip, c.items));
        EXPECT_EQ(INST_xfer_expand(zip, dest, c.sig), c.err) << c.what;
        EXPECT_TRUE(INST_xfer_bad_download(c.err)) << c.what;
        EXPECT_EQ(INST_install_problem, 0) << c.what;
        EXPECT_EQ(install_read_file(dest), "old content") << c.what;
        EXPECT_EQ(install_list_tree(inst), (std::vector<std::string>{"A/", "A/f.txt"})) << c.what;
        EXPECT_FALSE(fs::exists(inst + "x")) << c.what;
        EXPECT_FALSE(fs::exists(zip)) << c.what;
        EXPECT_NE(log_text().find("EXPAND: the archive " + zip + " for " + dest + " is refused (" +
                                  FILE_error_text(c.err) + "); nothing of it is installed\n"),
                  std::string::npos) << c.what;
    }
    const std::string log = log_text();
    EXPECT_NE(log.find("EXPANDING file " + inst + "A/f.txt, with result=20012.\n"), std::string::npos);
    EXPECT_EQ(log.find("The installer cannot extract a file."), std::string::npos) << log;
}

// A failure of our side (here a folder that is not there) is alerted and
// sets the flag: fetching the file again would not mend it.
TEST_F(XferExpand, FailureOfTheDiskIsAlertedAndSetsTheFlag)
{
    const std::string zip = tmp.path + "7.zip";
    ASSERT_TRUE(install_make_zip(zip, "f.txt", "data"));
    const int err = INST_xfer_expand(zip, inst + "gone/f.txt", install_md5("data"));
    EXPECT_EQ(err, ENOENT);
    EXPECT_FALSE(INST_xfer_bad_download(err));
    EXPECT_EQ(INST_install_problem, 1);
    EXPECT_FALSE(fs::exists(zip));
    const std::string log = log_text();
    EXPECT_NE(log.find("The installer cannot extract a file."), std::string::npos) << log;
    EXPECT_NE(log.find("Destination: " + inst + "gone/f.txt"), std::string::npos) << log;
}

TEST_F(XferExpand, MismatchWithoutOldCopyLeavesNoFile)
{
    const std::string zip = tmp.path + "3.zip";
    ASSERT_TRUE(install_make_zip(zip, "new.txt", "tampered"));
    EXPECT_EQ(INST_xfer_expand(zip, inst + "A/new.txt", install_md5("genuine")), INST_XFER_BAD_SIGNATURE);
    EXPECT_EQ(install_list_tree(inst), std::vector<std::string>{"A/"});
}

TEST_F(XferExpand, DamagedOrMissingArchiveFails)
{
    const std::string zip = tmp.path + "2.zip";
    install_write_file(zip, "PK\x03\x04 not really a zip archive");
    EXPECT_EQ(INST_xfer_expand(zip, inst + "A/g.txt"), 20001);
    EXPECT_EQ(INST_xfer_expand(tmp.path + "missing.zip", inst + "A/g.txt"), 20001);
    EXPECT_TRUE(INST_xfer_bad_download(20001));
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_EQ(install_list_tree(inst), std::vector<std::string>{"A/"});
}

TEST_F(XferExpand, ReaderChosenByTheLastThreeBytes)
{
    // A zip archive under a ".7z" name goes to the 7z reader, which refuses
    // it; ".7Z" differs in case and goes to the zip reader.
    const std::string data = "x";
    ASSERT_TRUE(install_make_zip(tmp.path + "a.7z", "h.txt", data));
    EXPECT_NE(INST_xfer_expand(tmp.path + "a.7z", inst + "A/h.txt"), 0);
    ASSERT_TRUE(install_make_zip(tmp.path + "a.7Z", "h.txt", data));
    INST_install_problem = 0;
    EXPECT_EQ(INST_xfer_expand(tmp.path + "a.7Z", inst + "A/h.txt"), 0);
    EXPECT_EQ(install_read_file(inst + "A/h.txt"), data);
}

// An archive that holds more than its file: with a signature to check only
// the checked file is installed, new or over an old copy; without one every
// entry is unpacked.
TEST_F(XferExpand, OnlyTheCheckedFileOfAnArchiveIsInstalled)
{
    const std::string data = "the packed file";
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"f.txt", data}, {"extra.so", "unlisted"}, {"sub/", ""}, {"sub/extra", "unlisted"},
        {".hidden", "unlisted"}, {"sub/.dot", "unlisted"}};
    // The entries left behind go with the staging folder, dot-names too.
    const std::vector<std::string> alone = {"A/", "A/f.txt"};
    const std::vector<std::string> all = {"A/",      "A/.hidden",   "A/extra.so", "A/f.txt",
                                          "A/sub/", "A/sub/.dot", "A/sub/extra"};
    const struct { bool old_copy; std::string sig; std::vector<std::string> tree; } cases[] = {
        {false, install_md5(data), alone},
        {true, install_md5(data), alone},
        {false, "", all},
    };
    for (const auto& c : cases) {
        fs::remove_all(inst + "A");
        fs::create_directories(inst + "A");
        if (c.old_copy)
            install_write_file(inst + "A/f.txt", "old content");
        const std::string zip = tmp.path + "4.zip";
        ASSERT_TRUE(install_make_zip(zip, entries));
        EXPECT_EQ(INST_xfer_expand(zip, inst + "A/f.txt", c.sig), 0) << c.old_copy << c.sig;
        EXPECT_EQ(install_read_file(inst + "A/f.txt"), data);
        EXPECT_EQ(install_list_tree(inst), c.tree) << c.old_copy << c.sig;
    }
    EXPECT_EQ(INST_install_problem, 0);
    EXPECT_NE(log_text().find("EXPAND: left out entries the catalogue does not list, beside " + inst + "A/f.txt\n"),
              std::string::npos);
}

// An archive installed unchecked (its catalogue signature no MD5) never
// replaces another catalogue file that was installed or found checked
// against its MD5, by an entry of its name or a folder of its name: that
// entry is left out, one log line each, and the checked bytes stay. Its
// other entries move in as before, over a file not checked yet too (its
// own download comes later and is checked then).
TEST_F(XferExpand, UncheckedArchiveLeavesCheckedFilesAlone)
{
    const std::string checked = "checked bytes", unchecked = "unchecked bytes", data = "the packed file";
    INST_install_path = inst;
    INST_file_table.clear();
    const struct { const char* path; std::string sig; int up_to_date; } table[] = {
        {"V/A/checked.txt", install_md5(checked), 1},
        {"V/A/sub/deep.txt", install_md5(checked), 1},
        {"V/A/d", install_md5(checked), 1},                 // a file where the archive has a folder
        {"V/A/later.txt", install_md5(checked), 0},         // not installed yet
        {"V/A/nosig.txt", "", 1},                           // installed unchecked itself
        {"V/A/f.txt", "unchecked", 0},
    };
    for (const auto& row : table) {
        install_add_entry({install_version(row.path, row.sig)});
        INST_file_table.back().back().up_to_date = row.up_to_date;
        if (row.up_to_date)
            install_write_file(INST_plan_local_path(row.path), checked);
    }
    const std::string zip = tmp.path + "9.zip";
    ASSERT_TRUE(install_zip_tool(zip, {{"checked.txt", unchecked}, {"f.txt", data}, {"sub/deep.txt", unchecked},
                                       {"sub/new.txt", unchecked}, {"d/x", unchecked}, {"later.txt", unchecked},
                                       {"nosig.txt", unchecked}, {"extra.txt", unchecked}}));
    EXPECT_EQ(INST_xfer_expand(zip, inst + "A/f.txt", "unchecked"), 0);
    EXPECT_EQ(install_read_file(inst + "A/f.txt"), data);
    for (const char* kept : {"A/checked.txt", "A/sub/deep.txt", "A/d"})
        EXPECT_EQ(install_read_file(inst + kept), checked) << kept;
    for (const char* moved : {"A/sub/new.txt", "A/later.txt", "A/nosig.txt", "A/extra.txt"})
        EXPECT_EQ(install_read_file(inst + moved), unchecked) << moved;
    EXPECT_EQ(install_list_tree(inst), (std::vector<std::string>{"A/", "A/checked.txt", "A/d", "A/extra.txt",
                                                                 "A/f.txt", "A/later.txt", "A/nosig.txt", "A/sub/",
                                                                 "A/sub/deep.txt", "A/sub/new.txt"}));
    const std::string log = log_text();
    for (const char* rel : {"checked.txt", "sub/deep.txt", "d"})
        EXPECT_EQ(core_count(log, "EXPAND: left out the entry " + std::string(rel) + " of the unchecked archive for " +
                                      inst + "A/f.txt: it would replace " + inst + "A/" + rel +
                                      ", which was checked against its signature\n"),
                  1) << rel << "\n" << log;
    EXPECT_EQ(core_count(log, "EXPAND: left out the entry "), 3) << log;
    EXPECT_EQ(INST_install_problem, 0);
    INST_file_table.clear();
    INST_install_path.clear();
}

// An archive that unpacks past what the catalogue lists for its file fails
// before the excess reaches the disk: the old copy stays, no staging is
// left, and the log names the cause.
TEST_F(XferExpand, ArchivePastTheListedSizeIsRefused)
{
    const std::string data(4 << 20, '\0');   // 4 MiB of zeros deflate to a few KiB
    const std::string dest = inst + "A/f.txt";
    install_write_file(dest, "old content");
    const std::string zip = tmp.path + "5.zip";
    ASSERT_TRUE(install_make_zip(zip, "f.txt", data));
    EXPECT_EQ(INST_xfer_expand(zip, dest, install_md5(data), INST_xfer_size_limit(8.0f)), FILE_ERR_ZIP_TOO_BIG);
    EXPECT_EQ(install_read_file(dest), "old content");
    EXPECT_EQ(install_list_tree(inst), (std::vector<std::string>{"A/", "A/f.txt"}));
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_NE(log_text().find("(" + FILE_error_text(FILE_ERR_ZIP_TOO_BIG) + ")"), std::string::npos);
    // The same archive within a limit of its true size installs.
    ASSERT_TRUE(install_make_zip(zip, "f.txt", data));
    EXPECT_EQ(INST_xfer_expand(zip, dest, install_md5(data), INST_xfer_size_limit(4096.0f)), 0);
    EXPECT_EQ(install_read_file(dest).size(), data.size());
}

// The catalogue's MD5 is checked whatever the case of its digits; a
// signature field that is no MD5 installs the archive unchecked, with one
// log line that says so.
TEST_F(XferExpand, SignatureInCapitalsIsCheckedAndOtherTextsAreLogged)
{
    const std::string data = "the packed file";
    const auto upper = [](std::string s) {
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string caps = upper(install_md5(data)), wrong_caps = upper(install_md5("other"));
    const std::string note = "EXPAND: the catalogue's signature ";
    const std::vector<std::pair<std::string, std::string>> entries = {{"f.txt", data}, {"extra", "unlisted"}};
    const struct { std::string sig; int err; std::vector<std::string> tree; int notes; } cases[] = {
        {caps, 0, {"A/", "A/f.txt"}, 0},
        {wrong_caps, FILE_ERR_BAD_SIGNATURE, {"A/"}, 0},
        {"", 0, {"A/", "A/extra", "A/f.txt"}, 0},
        {"not-a-signature", 0, {"A/", "A/extra", "A/f.txt"}, 1},
        {std::string(32, 'g'), 0, {"A/", "A/extra", "A/f.txt"}, 1},
        {"\x1b[8m", 0, {"A/", "A/extra", "A/f.txt"}, 1},   // logged escaped
    };
    for (const auto& c : cases) {
        fs::remove_all(inst + "A");
        fs::create_directories(inst + "A");
        const size_t log_before = log_text().size();
        const std::string zip = tmp.path + "6.zip";
        ASSERT_TRUE(install_make_zip(zip, entries));
        EXPECT_EQ(INST_xfer_expand(zip, inst + "A/f.txt", c.sig), c.err) << c.sig;
        EXPECT_EQ(install_list_tree(inst), c.tree) << c.sig;
        const std::string log = log_text().substr(log_before);
        EXPECT_EQ(core_count(log, note), c.notes) << c.sig << "\n" << log;
        if (c.notes) {
            const std::string shown = c.sig[0] == '\x1b' ? "\\x1b[8m" : c.sig;
            EXPECT_NE(log.find(note + "\"" + shown + "\" of " + inst + "A/f.txt is no MD5"), std::string::npos) << log;
        }
    }
}

// Every failure of a reader over damaged bytes, zip and 7z alike, is the
// damaged download's, named by its own text: the server's failure, logged
// and not alerted, the old copy kept.
TEST_F(XferExpand, DamagedArchivesAreRefusedAsDamagedDownloads)
{
    const std::string data = std::string(4096, 'z') + "tail";
    const auto flip = [](const std::string& path, size_t from, size_t to) {
        std::string bytes = install_read_file(path);
        for (size_t i = from; i < to && i < bytes.size(); i++)
            bytes[i] = char(bytes[i] ^ 0x5A);
        install_write_file(path, bytes);
    };
    const struct { const char* what; const char* name; std::function<void(const std::string&)> damage; } cases[] = {
        {"zip CRC-32", "5.zip", [&](const std::string& p) {   // the stored entry's data
             flip(p, install_read_file(p).find("tail"), install_read_file(p).find("tail") + 1); }},
        {"zip local header", "5.zip", [&](const std::string& p) { flip(p, 14, 15); }},   // its CRC-32
        {"7z data", "5.7z", [&](const std::string& p) { flip(p, 40, 60); }},
    };
    for (const auto& c : cases) {
        const std::string dest = inst + "A/f.txt";
        install_write_file(dest, "old content");
        const std::string archive = tmp.path + c.name;
        const std::vector<files_item> items = {{"f.txt", data, 0100644, false}};
        ASSERT_TRUE(fs::path(archive).extension() == ".7z" ? files_make_7z(archive, items) : files_make_zip(archive, items));
        c.damage(archive);
        const int err = INST_xfer_expand(archive, dest, install_md5(data));
        EXPECT_EQ(err, FILE_ERR_ZIP_CORRUPT) << c.what;
        EXPECT_TRUE(INST_xfer_bad_download(err)) << c.what;
        EXPECT_EQ(INST_install_problem, 0) << c.what;
        EXPECT_EQ(install_read_file(dest), "old content") << c.what;
        EXPECT_NE(log_text().find("EXPAND: the archive " + archive + " for " + dest + " is refused (" +
                                  FILE_error_text(FILE_ERR_ZIP_CORRUPT) + "); nothing of it is installed\n"),
                  std::string::npos) << c.what;
    }
    EXPECT_EQ(log_text().find("The installer cannot extract a file."), std::string::npos);
}


// Archives the common tools write for one file, as a mirror may serve
// them: each installs within the limit of the file's true size, or is
// refused as the server's failure, the old copy kept, when its entry is
// packed by a method the reader does not know, is encrypted, or cannot
// stand beside another entry of the archive.
TEST_F(XferExpand, ArchivesOfTheCommonToolsInstallOrAreRefusedByName)
{
    std::string data;
    for (uint32_t x = 1; data.size() < 300000;)
        data += static_cast<char>((x = x * 1103515245u + 12345u) >> 23);
    const struct { const char* what; const char* script; int err; } cases[] = {
        {"Info-ZIP -fz", "zip -q -fz ../x.zip f.txt", 0},
        {"Info-ZIP -fz stored", "zip -q -0 -fz ../x.zip f.txt", 0},
        {"bsdtar ./", "bsdtar -cf ../x.zip --format zip ./f.txt", 0},
        {"Python zip64 sizes",
         "python3 -c \"import zipfile; zipfile.ZIP64_LIMIT = 16; zipfile.ZipFile('../x.zip', 'w', 8).write('f.txt')\"", 0},
        {"Python zip64 values everywhere, offset 0 too",
         "python3 -c \"import zipfile; zipfile.ZIP64_LIMIT = -1; zipfile.ZipFile('../x.zip', 'w', 8).write('f.txt')\"", 0},
        {"Info-ZIP bzip2", "zip -q -Z bzip2 ../x.zip f.txt", FILE_ERR_ZIP_METHOD},
        {"Info-ZIP ZipCrypto", "zip -q -P secret ../x.zip f.txt", FILE_ERR_ZIP_ENCRYPTED},
        // Beside the file, a file in a folder the archive does not list: the
        // folder is made in the staging folder, and the file installs.
        {"Info-ZIP -D", "mkdir -p d && echo e > d/e && zip -q -D ../x.zip d/e f.txt", 0},
        {"Python write()", "mkdir -p d && echo e > d/e && python3 -c \"import zipfile; "
                           "z = zipfile.ZipFile('../x.zip', 'w'); z.write('d/e'); z.write('f.txt')\"", 0},
        // Entries that cannot be written side by side: the archive's fault.
        {"Python, a folder entry and a file of one name", "python3 -c \"import zipfile; "
         "z = zipfile.ZipFile('../x.zip', 'w'); z.writestr('f.txt/', ''); z.write('f.txt')\"", FILE_ERR_ZIP_CORRUPT},
        {"Info-ZIP, a file, then a file under it", "mkdir -p t/f.txt && echo e > t/f.txt/e && zip -q ../x.zip f.txt && "
         "(cd t && zip -q -D ../../x.zip f.txt/e)", FILE_ERR_ZIP_CORRUPT},
    };
    for (const auto& c : cases) {
        const std::string dest = inst + "A/f.txt";
        install_write_file(dest, "old content");
        fs::create_directories(tmp.path + "src");
        install_write_file(tmp.path + "src/f.txt", data);
        ASSERT_TRUE(files_run_in(tmp.path + "src/", c.script)) << c.what;
        const std::string zip = tmp.path + "8.zip";
        fs::rename(tmp.path + "x.zip", zip);
        EXPECT_EQ(INST_xfer_expand(zip, dest, install_md5(data), INST_xfer_size_limit(data.size() / 1024.0f)), c.err)
            << c.what;
        EXPECT_EQ(install_read_file(dest) == data, c.err == 0) << c.what;
        EXPECT_EQ(install_list_tree(inst), (std::vector<std::string>{"A/", "A/f.txt"})) << c.what;
        EXPECT_EQ(INST_xfer_bad_download(c.err), c.err != 0) << c.what;
        EXPECT_EQ(INST_install_problem, 0) << c.what;
    }
    EXPECT_NE(log_text().find("(" + FILE_error_text(FILE_ERR_ZIP_METHOD) + "); nothing of it is installed\n"),
              std::string::npos);
}

TEST(XferExpandSig, SizeLimit)
{
    const struct { float kb; uint64_t bytes; } cases[] = {
        {8.0f, 8192 + 128 + 4096},
        {7.2f, 8192 + 128 + 4096},      // kilobytes rounded up
        {0.0f, 4096},
        {-3.0f, 4096},
        {std::nanf(""), 4096},
        {1048576.0f, (1ull << 30) + (1ull << 24) + 4096},
        {1e30f, UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(INST_xfer_size_limit(c.kb), c.bytes) << c.kb;
}


}  // namespace
