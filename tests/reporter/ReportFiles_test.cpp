/*
 * Checks the parts of the reporter that work without a window. Load turns a home folder into a
 * list of entries, Build packs the ticked ones into a zip after putting an older archive aside,
 * the viewer functions tell text from binary data and format a hex dump, and the mailer builds the
 * arguments for the mail program. Tests that touch the disk use the fixture's temporary folder,
 * and the others work on values in memory. Finished archives are read back with unzip, zipinfo and
 * python3, so these tools have to be installed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QLocale>

#include <gtest/gtest.h>

#include "reporter/ReportArchive.h"
#include "reporter/ReportFileList.h"
#include "reporter/ReportMailer.h"
#include "reporter/ReportViewer.h"
#include "support/SaveFaults.h"

namespace {

namespace fs = std::filesystem;

// Every test gets its own new folder, so numbered archive copies from one test cannot shift the
// numbers in another.
class ReportFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "brellow-report-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        home = root.string() + "/";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // Files can be removed from a folder only with write permission on it, so the owner's
        // rights are given back first.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // Creating the parent folders first allows names such as "logs/b.log". An existing file is
        // overwritten, so writing "" empties it.
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    // Runs a command and returns its output with the error stream mixed in, so a failed check can
    // show the tool's complaint. The code is the exit status, or -1 when the pipe could not be
    // opened or the command did not end normally.
    static std::string Shell(const std::string& command, int* code = nullptr)
    {
        std::string out;
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        char chunk[4096];
        size_t got = 0;
        while (pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            out.append(chunk, got);
        const int status = pipe ? ::pclose(pipe) : -1;
        if (code)
            *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }

    fs::path root;
    std::string home;
};

TEST_F(ReportFilesTest, WithoutAnIniTheCrashFilesAreTheReport)
{
    EXPECT_TRUE(ReportFileList::Load(home).empty());
    Write("ERRORLOG.TXT", "Error log\n");
    // 3000 / 1024 is 2.93, which rounds to the 3 KB expected below. The 10 bytes of the log show
    // as 1 KB, the smallest size shown.
    Write("CRASH.DMP", std::string(3000, '\x01'));
    const std::vector<ReportFile> files = ReportFileList::Load(home);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, home + "ERRORLOG.TXT");
    EXPECT_EQ(files[0].description, "Crash log");
    EXPECT_EQ(files[0].type, "Text Document");
    EXPECT_EQ(files[0].sizeText, "1 KB ");
    EXPECT_TRUE(files[0].send);
    EXPECT_EQ(files[1].path, home + "CRASH.DMP");
    EXPECT_EQ(files[1].description, "Crash Dump");
    EXPECT_EQ(files[1].type, "DMP File");
    EXPECT_EQ(files[1].sizeText, "3 KB ");

    // An empty crash file is left out.
    Write("ERRORLOG.TXT", "");
    ASSERT_EQ(ReportFileList::Load(home).size(), 1u);
}

TEST_F(ReportFilesTest, TheIniListsFilesUntilAMissingKeyOrAShortEntry)
{
    Write("a.txt", "a");
    Write("logs/b.log", "b");
    Write("c.txt", "c");
    Write("ERRORLOG.TXT", "crash");
    // Section and key names match in either case, [Other] is passed over, and the doubled comma
    // counts as one separator. A listed file that does not exist is skipped without ending the
    // list. File005 has only two fields and ends it, so File006 is not read although its entry is
    // complete.
    Write("Quibbet.ini", "; report files\r\n[Other]\r\nFile001=x.txt, X, Y\r\n[filestoadd]\r\n"
                         "File001=a.txt, First file, Text Document\r\n"
                         "file002 = " +
                             (root / "logs" / "b.log").string() +
                             ",,Second,Log\r\n"
                             "File003=missing.txt, Gone, Text\r\n"
                             "File004=c.txt, Third, Text\r\n"
                             "File005=c.txt, Only two\r\n"
                             "File006=a.txt, After the short one, Text\r\n");
    std::vector<ReportFile> files = ReportFileList::Load(home);
    // Files 1, 2 and 4 remain. The crash log in the folder is not added, because the ini gave
    // usable entries.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, home + "a.txt");
    EXPECT_EQ(files[0].description, "First file");
    EXPECT_EQ(files[0].type, "Text Document");
    // An absolute path is kept as written, while a relative one is placed under home.
    EXPECT_EQ(files[1].path, (root / "logs" / "b.log").string());
    EXPECT_EQ(files[1].description, "Second");
    EXPECT_EQ(files[2].path, home + "c.txt");

    // Keys 1 and 3 with 2 missing: only key 1.
    Write("Quibbet.ini", "[FilesToAdd]\nFile001=a.txt,A,T\nFile003=c.txt,C,T\n");
    files = ReportFileList::Load(home);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, home + "a.txt");

    // No usable entry: the crash files.
    Write("Quibbet.ini", "[FilesToAdd]\nFile001=missing.txt,A,T\n");
    files = ReportFileList::Load(home);
    // Only ERRORLOG.TXT was written in this test, so the fallback finds one crash file and not
    // two.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, home + "ERRORLOG.TXT");
}

TEST_F(ReportFilesTest, SizesAreKilobytesRoundedWithTheLocalesGrouping)
{
    // 1535 / 1024 is 1.499 and rounds down to 1, while 1536 / 1024 is exactly 1.5 and rounds up to
    // 2. 511 bytes would round to 0 but show as 1. 2000000000 / 1024 is exactly 1953125, long
    // enough to need grouping.
    const std::pair<uintmax_t, const char*> cases[] = {
        {1, "1 KB "}, {511, "1 KB "}, {1535, "1 KB "}, {1536, "2 KB "}, {2000000000, "1,953,125 KB "}};
    // A fixed locale makes the grouping commas independent of the machine's settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const auto& [size, text] : cases) {
        Write("f", "");
        // The file is given its length without writing the data, which keeps the 2 GB case quick.
        fs::resize_file(root / "f", size);
        std::string shown;
        ASSERT_TRUE(ReportFileList::FormatFileSizeKB(home + "f", shown, english)) << size;
        EXPECT_EQ(shown, text) << size;
    }
    std::string shown;
    Write("empty", "");
    EXPECT_FALSE(ReportFileList::FormatFileSizeKB(home + "empty", shown, english));
    EXPECT_FALSE(ReportFileList::FormatFileSizeKB(home + "missing", shown, english));
    // home itself is a folder, and a folder has no size text either.
    EXPECT_FALSE(ReportFileList::FormatFileSizeKB(home, shown, english));
}

TEST(ReportArchivePath, TheArchiveLiesInTheProgramFolderWhateverTheArgument)
{
    // Both kinds of slash separate folders, and only the last name counts. Only its last extension
    // goes, so tool.v2.bin becomes tool.v2, and the leading dot of .hidden does not start an
    // extension.
    const std::pair<const char*, const char*> cases[] = {
        {"brellow", "/opt/brellow-2.3/brellow.zip"},
        {"brellow.exe", "/opt/brellow-2.3/brellow.zip"},
        {"../../etc/passwd", "/opt/brellow-2.3/passwd.zip"},
        {"C:\\Programs\\brellow.exe", "/opt/brellow-2.3/brellow.zip"},
        {"/usr/bin/tool.v2.bin", "/opt/brellow-2.3/tool.v2.zip"},
        {".hidden", "/opt/brellow-2.3/.hidden.zip"},
    };
    for (const auto& [argument, path] : cases)
        EXPECT_EQ(ReportArchive::ArchivePath("/opt/brellow-2.3/", argument), path) << argument;
}

TEST_F(ReportFilesTest, TheArchiveIsAStandardZipOfBareNamesDeflatedExceptCompressedFiles)
{
    Write("ERRORLOG.TXT", std::string(4000, 'e') + "\n");
    Write("sub/trace.gz", std::string(3000, 'g'));
    Write("sub/notes.txt", "notes");
    // Each entry gives path, description, size text, type and the tick. The third is not ticked
    // and the fourth does not exist, so two files are packed and the missing one does not stop the
    // build.
    std::vector<ReportFile> files = {
        {home + "ERRORLOG.TXT", "Crash log", "1 KB ", "Text Document", true},
        {home + "sub/trace.gz", "Trace", "3 KB ", "Archive", true},
        {home + "sub/notes.txt", "Notes", "1 KB ", "Text", false},
        {home + "vanished.txt", "Gone", "1 KB ", "Text", true},
    };
    const std::string archive = ReportArchive::ArchivePath(home, "brellow");
    EXPECT_EQ(ReportArchive::Build(files, archive), 2);

    int code = 0;
    const std::string test = Shell("unzip -t '" + archive + "'", &code);
    EXPECT_EQ(code, 0) << test;
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    // testzip gives None when the checksum of each entry matches. The name list shows trace.gz
    // without its folder "sub".
    EXPECT_EQ(Shell("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                    "print(z.testzip(), sorted(z.namelist()))' '" +
                    archive + "'"),
              "None ['ERRORLOG.TXT', 'trace.gz']\n");
    const std::string info = Shell("zipinfo -v '" + archive + "'");
    const size_t log = info.find("ERRORLOG.TXT");
    const size_t gz = info.find("trace.gz");
    ASSERT_NE(log, std::string::npos) << info;
    ASSERT_NE(gz, std::string::npos) << info;
    // Each part is cut off where the other entry begins, whichever comes first in the listing.
    // Otherwise the compression method of one entry could satisfy the check meant for the other.
    const std::string logPart = info.substr(log, gz > log ? gz - log : std::string::npos);
    const std::string gzPart = info.substr(gz, gz > log ? std::string::npos : log - gz);
    EXPECT_NE(logPart.find("compression method:                             deflated"), std::string::npos) << logPart;
    EXPECT_NE(gzPart.find("compression method:                             none (stored)"), std::string::npos)
        << gzPart;

    // Nothing to send: no archive is made and the older one stays.
    for (ReportFile& file : files)
        file.send = false;
    const uintmax_t size = fs::file_size(archive);
    EXPECT_EQ(ReportArchive::Build(files, archive), 0);
    EXPECT_EQ(fs::file_size(archive), size);
    // The numbered copy is made before it turns out that nothing is ticked, so it exists although
    // the call returned 0.
    EXPECT_TRUE(fs::exists(archive + ".0001"));
}

TEST_F(ReportFilesTest, AnOlderArchiveGoesToTheFirstFreeNumber)
{
    Write("brellow.zip", "older");
    Write("brellow.zip.0001", "first");
    Write("brellow.zip.0003", "third");
    EXPECT_TRUE(ReportArchive::BackupExistingFile(home + "brellow.zip"));
    std::ifstream in(root / "brellow.zip.0002");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older");
    // The older file is copied and not moved, so it stays in place until a new archive replaces
    // it.
    EXPECT_TRUE(fs::exists(root / "brellow.zip"));
    // A file that does not exist needs no backup: the call succeeds and creates nothing.
    EXPECT_TRUE(ReportArchive::BackupExistingFile(home + "none.zip"));
    EXPECT_FALSE(fs::exists(root / "none.zip.0001"));
}

// An older archive is replaced only once its numbered copy is safe: a copy that cannot be written (a full disk, a
// failed flush) leaves the older archive as it was, makes no new one and leaves no part of a copy.
TEST_F(ReportFilesTest, AnArchiveIsNotReplacedWhenItsCopyFailed)
{
    Write("ERRORLOG.TXT", "the log");
    Write("brellow.zip", "the older archive");
    const std::vector<ReportFile> files = {{home + "ERRORLOG.TXT", "Crash log", "1 KB ", "Text Document", true}};
    auto read = [&](const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // One step of saving fails in each round. The fault lives only in the inner block, so the
    // checks that follow work with normal files again.
    for (SaveStep step : SaveFault::kEverySteps) {
        SCOPED_TRACE(SaveFault::Name(step));
        {
            SaveFault fault(step);
            EXPECT_EQ(ReportArchive::Build(files, home + "brellow.zip"), 0);
        }
        EXPECT_EQ(read("brellow.zip"), "the older archive");
        // A rename fails only the archive's replacing (the copy is a new name): the copy is then whole.
        if (step == SaveStep::Rename) {
            EXPECT_EQ(read("brellow.zip.0001"), "the older archive");
            // Every round must start with the same two files, and a copy left here would break the
            // folder check below.
            fs::remove(root / "brellow.zip.0001");
        }
        // The complete list of names also reveals a half-written copy or a temporary file.
        EXPECT_EQ(FolderNames(root), (std::set<std::string>{"ERRORLOG.TXT", "brellow.zip"}));
    }
    // The same call works once no fault is set: the copy gets number 1, since the failed rounds
    // left no numbered file behind.
    EXPECT_EQ(ReportArchive::Build(files, home + "brellow.zip"), 1);
    EXPECT_EQ(read("brellow.zip.0001"), "the older archive");
    EXPECT_EQ(FolderNames(root), (std::set<std::string>{"ERRORLOG.TXT", "brellow.zip", "brellow.zip.0001"}));
}

// A link where the archive goes is no older archive and is never written through: the new archive replaces it and
// the file it named keeps its bytes.
TEST_F(ReportFilesTest, ALinkWhereTheArchiveGoesIsReplacedNotWrittenThrough)
{
    Write("ERRORLOG.TXT", "the log");
    Write("elsewhere/precious.txt", "precious");
    fs::create_symlink(root / "elsewhere" / "precious.txt", root / "brellow.zip");
    const std::vector<ReportFile> files = {{home + "ERRORLOG.TXT", "Crash log", "1 KB ", "Text Document", true}};
    EXPECT_EQ(ReportArchive::Build(files, home + "brellow.zip"), 1);
    EXPECT_FALSE(fs::is_symlink(root / "brellow.zip"));
    int code = 0;
    Shell("unzip -t '" + home + "brellow.zip'", &code);
    EXPECT_EQ(code, 0);
    std::ifstream in(root / "elsewhere" / "precious.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
    // No brellow.zip.0001 appears, so the link was not copied aside as an older archive would be.
    EXPECT_EQ(FolderNames(root), (std::set<std::string>{"ERRORLOG.TXT", "brellow.zip", "elsewhere"}));
}

TEST(ReportArchiveNames, AlreadyCompressedExtensionsAreStored)
{
    // Case does not matter, and in x.tar.gz only the last extension counts.
    for (const char* stored : {"a.Z", "a.zip", "a.ZOO", "a.arc", "a.lzh", "a.arj", "x.tar.gz", "a.tgz"})
        EXPECT_TRUE(ReportArchive::IsCompressedName(stored)) << stored;
    // A plain "gz" has no dot and so no extension, and an extension must match whole: gzip is not
    // gz.
    for (const char* deflated : {"a.z7", "a.txt", "gz", "a.dmp", "a.gzip"})
        EXPECT_FALSE(ReportArchive::IsCompressedName(deflated)) << deflated;
}

TEST(ReportViewer, TextHasFewerThanFiveOtherBytesInItsFirstHundred)
{
    std::string text(200, 'a');
    EXPECT_TRUE(ReportViewer::LooksLikeText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // This puts control bytes at positions 0, 20, 40 and 60: four, which is still text. The byte
    // at 90 is the fifth within the first hundred and tips the answer. It also shows that a byte
    // above 127 counts as other.
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i * 20)] = '\x01';
    EXPECT_TRUE(ReportViewer::LooksLikeText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    text[90] = '\xC3';
    EXPECT_FALSE(ReportViewer::LooksLikeText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    // Past the first hundred bytes nothing counts.
    std::string late(100, 'a');
    // The ten zeros lie at positions 100 to 109, twice as many as would be allowed further in
    // front.
    late += std::string(10, '\0');
    EXPECT_TRUE(ReportViewer::LooksLikeText(reinterpret_cast<const uint8_t*>(late.data()), late.size()));
    // A short text is text (its zero padding is not looked at).
    std::vector<uint8_t> shortText = {'h', 'i', '\r', '\n', '\t', 0, 0, 0, 0, 0, 0, 0};
    // Carriage return, line feed and tab do not count as other bytes. Seven zeros follow the given
    // length of 5, enough to turn the answer if they were read.
    EXPECT_TRUE(ReportViewer::LooksLikeText(shortText.data(), 5));
}

TEST(ReportViewer, TheHexDumpShowsWholeLinesOfWordsAndCharacters)
{
    // HexDump reads whole lines of 16 bytes and so goes past the given size. The buffer must be
    // longer than the data, with zeros behind it.
    std::vector<uint8_t> buffer(20 + 32, 0);
    for (uint8_t i = 0; i < 20; ++i)
        buffer[i] = static_cast<uint8_t>(i * 13 + 1);
    // This replaces 0x0e and puts a printable character in the dump. The first four bytes are now
    // 01 41 1b 28, shown as the word 281b4101 and the characters ".A.(".
    buffer[1] = 'A';
    // 20 bytes: two lines, the last 12 bytes of the second the buffer's zeros.
    EXPECT_EQ(ReportViewer::HexDump(buffer.data(), 20),
              "0x00000000: 281b4101 5c4f4235 90837669 c4b7aa9d .A.(5BO\\iv......\n"
              "0x00000010: f8ebded1 00000000 00000000 00000000 ................\n"
              "\n");
    // 16 bytes: also two lines, the second all zeros.
    std::fill(buffer.begin() + 16, buffer.end(), 0);
    const std::string sixteen = ReportViewer::HexDump(buffer.data(), 16);
    // The number of lines is size / 16 + 1, so 16 bytes also give a second line. The caller's
    // buffer must therefore reach 16 bytes further even when the data fills its last line.
    EXPECT_EQ(sixteen.substr(sixteen.find("0x00000010")), "0x00000010: 00000000 00000000 00000000 00000000 "
                                                          "................\n\n");
}

TEST(ReportMailer, HandsTheMailProgramOneArgumentVector)
{
    std::vector<std::vector<std::string>> calls;
    int answer = 0;
    // The runner stands in for the mail program. It refers to answer itself, so changing that
    // variable later changes the exit code of the next call.
    const ReportMailer::Runner runner = [&](const std::vector<std::string>& arguments) {
        calls.push_back(arguments);
        return answer;
    };
    // The semicolon and the backquotes must come through unchanged, since the text is one element
    // of the vector and is not quoted for a shell.
    EXPECT_TRUE(ReportMailer::Send(runner, "help@example.org", "Error report for brellow", "It broke; `rm`",
                                   "/home/me/brellow.zip"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0],
              (std::vector<std::string>{"xdg-email", "--subject", "Error report for brellow", "--body",
                                        "It broke; `rm`", "--attach", "/home/me/brellow.zip", "help@example.org"}));
    calls.clear();
    // A nonzero exit code makes Send return false. The empty archive path in this call also
    // removes the --attach pair.
    answer = 3;
    EXPECT_FALSE(ReportMailer::Send(runner, "help@example.org", "S", "T", ""));
    EXPECT_EQ(calls.at(0),
              (std::vector<std::string>{"xdg-email", "--subject", "S", "--body", "T", "help@example.org"}));
    calls.clear();
    // Without an address the runner is not called at all.
    EXPECT_FALSE(ReportMailer::Send(runner, "", "S", "T", ""));
    EXPECT_TRUE(calls.empty());
    const std::vector<std::string> cut =
        ReportMailer::Arguments("a", std::string(600, 's'), std::string(70000, 't'), "");
    // Index 2 is the subject and index 4 the body, each behind its flag. Both inputs are longer
    // than their limits and are cut to 517 and 65534 bytes.
    EXPECT_EQ(cut[2].size(), 517u);
    EXPECT_EQ(cut[4].size(), 65534u);
}

} // namespace
