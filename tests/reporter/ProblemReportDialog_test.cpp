/*
 * Drives the crash report dialog against a temporary home folder that holds a text log and a
 * binary dump. Constructing the dialog lists those files and builds the archive, ShowContents lets
 * a callback act as the user in the contents dialog, and Send passes the archive and the typed
 * text to the mail program. The services given to the dialog collect its message boxes in a
 * vector, and a script placed first on the PATH records the mail arguments. The script has to be
 * installed before Send is called. The last test runs the built program itself as a separate
 * process.
 */
#include "reporter/ProblemReportDialog.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "reporter/ReportContentsDialog.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"

namespace {

namespace fs = std::filesystem;

// Line ends are kept as they are. A file that cannot be opened reads as an empty string, so a
// missing file fails a comparison and does not throw.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The crash files a crash leaves in the home folder: a text log and a 20-byte binary dump.
class ProblemReportDialogTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { WidgetsApplication::Start("reporter_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        // mkdtemp replaces the six X's in the string itself, which then holds the real folder
        // name. This is why the pattern is a writable string.
        std::string pattern = (fs::temp_directory_path() / "brellow-quibbet-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // The slash at the end matters: paths are made by appending a file name directly to home.
        home = root.string() + "/";
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // dialog reads it.
        std::ofstream(root / "ERRORLOG.TXT")
            << "brellow caused an exception 11 at 0x00401000\r\nRIP=0x0000000000401000\r\n";
        std::string dump;
        // The bytes run 1, 14, 27 and so on up to 19 * 13 + 1 = 248. The last four, d1 de eb f8,
        // reappear in the hex dump checked below.
        for (int i = 0; i < 20; ++i)
            dump += static_cast<char>(i * 13 + 1);
        std::ofstream(root / "CRASH.DMP", std::ios::binary) << dump;
        services.address = "help@example.org";
        services.caption = "Quibbet";
        // Messages are collected as "caption|text", so no box opens and waits for a user.
        services.message = [this](const std::string& caption, const std::string& text) {
            messages.push_back(caption + "|" + text);
        };
        // This runner starts a real program, which is how the recording script on the PATH gets
        // called.
        services.mailer = ReportMailer::RunProgram;
        // getenv gives null for an unset variable, and a string must not be built from null.
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not disturb the test result.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // An "xdg-email" first on the PATH that records its arguments, one a line, and exits with code.
    void InstallRecordingMailer(int code)
    {
        fs::create_directories(root / "bin");
        const fs::path mailer = root / "bin" / "xdg-email";
        // The stream must be closed before the script runs, because Linux refuses to execute a
        // file that is still open for writing. The unnamed stream closes with this statement.
        std::ofstream(mailer) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                              << (root / "mail.txt").string() << "'\nexit " << code << "\n";
        ::chmod(mailer.c_str(), 0755);
        ::setenv("PATH", ((root / "bin").string() + ":" + savedPath).c_str(), 1);
    }

    fs::path root;
    std::string home;
    ProblemReportDialog::Services services;
    std::vector<std::string> messages;
    std::string savedPath;
};

TEST_F(ProblemReportDialogTest, OpensWithTheCrashFilesAndBuildsTheArchiveAtOnce)
{
    // Numbers 1 and 3 are taken, so the older archive has to go to the gap at 2.
    std::ofstream(root / "brellow.zip") << "older";
    std::ofstream(root / "brellow.zip.0001") << "1";
    std::ofstream(root / "brellow.zip.0003") << "3";
    // The constructor does the work: the archive is there without the dialog being shown or
    // anything sent.
    ProblemReportDialog dialog(home, "brellow", services);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "brellow");
    EXPECT_EQ(dialog.GetBanner()->text().toStdString(),
              "brellow has encountered a problem and needs to close.  We are sorry for the inconvenience.");
    ASSERT_EQ(dialog.GetFiles().size(), 2u);
    EXPECT_EQ(dialog.GetArchivePath(), home + "brellow.zip");
    // Both crash files start ticked, so both are packed.
    EXPECT_EQ(dialog.GetArchiveCount(), 2);
    EXPECT_EQ(ReadText(root / "brellow.zip.0002"), "older");
    EXPECT_NE(ReadText(root / "brellow.zip"), "older");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProblemReportDialogTest, TheContentsDialogTicksFilesAndShowsTextOrAHexDump)
{
    ProblemReportDialog dialog(home, "brellow", services);
    // Without this flag the test would pass if the callback were never called.
    bool shown = false;
    dialog.ShowContents([&](ReportContentsDialog& contents) {
        shown = true;
        contents.show();
        // A failed ASSERT here leaves only the lambda, not the test.
        ASSERT_EQ(contents.GetList()->topLevelItemCount(), 2);
        EXPECT_EQ(contents.GetList()->topLevelItem(0)->text(1).toStdString(), "ERRORLOG.TXT");
        EXPECT_EQ(contents.GetList()->topLevelItem(1)->text(2).toStdString(), "Crash Dump");
        // The 20 bytes show as 1 KB, and the size text ends with a space.
        EXPECT_EQ(contents.GetList()->topLevelItem(1)->text(4).toStdString(), "1 KB ");
        EXPECT_TRUE(contents.IsTicked(0));
        EXPECT_TRUE(contents.IsTicked(1));

        contents.ShowFileInViewer(0);
        EXPECT_EQ(contents.GetNameLabel()->text().toStdString(), "ERRORLOG.TXT");
        EXPECT_NE(contents.GetViewer()->toPlainText().toStdString().find("RIP=0x0000000000401000"), std::string::npos);

        contents.ShowFileInViewer(1);
        EXPECT_EQ(contents.GetDescriptionLabel()->text().toStdString(), "Crash Dump");
        const QStringList lines = contents.GetViewer()->toPlainText().split(QLatin1Char('\n'));
        int dumpLines = 0;
        for (const QString& line : lines)
            dumpLines += line.startsWith(QStringLiteral("0x")) ? 1 : 0;
        // A line shows 16 bytes, so 20 bytes need two.
        EXPECT_EQ(dumpLines, 2);
        // The word is written with its highest byte first: bytes 16 to 19 are d1 de eb f8 and read
        // f8ebded1. The rest of the line is zero padding, and none of these bytes has a printable
        // character.
        EXPECT_EQ(lines.value(1).toStdString(), "0x00000010: f8ebded1 00000000 00000000 00000000 ................");

        // The header's box: all ticked clears all, then ticks all.
        contents.ToggleAll();
        EXPECT_FALSE(contents.IsTicked(0));
        EXPECT_FALSE(contents.IsTicked(1));
        contents.ToggleAll();
        EXPECT_TRUE(contents.IsTicked(1));
        contents.SetTicked(1, false);
        // The second file was just unticked. Rejecting must throw that choice away, while
        // accepting further down must keep it.
        contents.reject();
    });
    EXPECT_TRUE(shown);
    // Closed without "Close": the earlier choice stays.
    EXPECT_TRUE(dialog.GetFiles()[1].send);
    dialog.ShowContents([&](ReportContentsDialog& contents) {
        contents.SetTicked(1, false);
        contents.accept();
    });
    EXPECT_TRUE(dialog.GetFiles()[0].send);
    EXPECT_FALSE(dialog.GetFiles()[1].send);
}

TEST_F(ProblemReportDialogTest, SendHandsTheArchiveAndTextToTheMailProgram)
{
    InstallRecordingMailer(0);
    ProblemReportDialog dialog(home, "brellow", services);
    dialog.show();
    // The semicolon would end a command in a shell. It arrives as part of one argument, as the
    // recorded mail shows.
    dialog.GetMessageEdit()->setPlainText(QStringLiteral("I planted a tree; then it closed."));
    EXPECT_TRUE(dialog.Send());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());
    // The script writes one argument per line, so this also fixes their order, with the address
    // last.
    EXPECT_EQ(ReadText(root / "mail.txt"), "--subject\nError report for brellow\n--body\nI planted a tree; then it "
                                           "closed.\n--attach\n" +
                                               home + "brellow.zip\nhelp@example.org\n");
    // Built at the start and again at Send: the first one was copied aside.
    EXPECT_TRUE(fs::exists(root / "brellow.zip.0001"));
}

TEST_F(ProblemReportDialogTest, AFailingMailerNamesTheArchiveAndTheAddress)
{
    InstallRecordingMailer(1);
    ProblemReportDialog dialog(home, "brellow", services);
    // True does not mean that the mail went out: it also comes back when the mailer exits with 1.
    // False appears below, where nothing was chosen to send.
    EXPECT_TRUE(dialog.Send());
    EXPECT_EQ(messages, std::vector<std::string>{"Quibbet|The error report was not sent.  Please send the file\n    '" +
                                                 home + "brellow.zip'\nto help@example.org."});

    // An empty address: the mail is never attempted.
    fs::remove(root / "mail.txt");
    messages.clear();
    services.address.clear();
    // A new dialog is built after the address was cleared, so it starts with the empty one.
    ProblemReportDialog noAddress(home, "brellow", services);
    EXPECT_TRUE(noAddress.Send());
    EXPECT_FALSE(fs::exists(root / "mail.txt"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The error report was not sent."), std::string::npos);
}

TEST_F(ProblemReportDialogTest, NothingTickedAndNoTextAsksForOneOfThem)
{
    InstallRecordingMailer(0);
    ProblemReportDialog dialog(home, "brellow", services);
    // The loop changes the dialog's own entries through references, so Send sees them unticked.
    for (ReportFile& file : dialog.GetFiles())
        file.send = false;
    EXPECT_FALSE(dialog.Send());
    EXPECT_EQ(messages, std::vector<std::string>{std::string("Quibbet|") + ProblemReportDialog::kSelectSomething});
    // The mailer would have written this file, so its absence shows that it was not started.
    EXPECT_FALSE(fs::exists(root / "mail.txt"));

    // With a message the mail goes without an attachment; the first archive stays with its copy.
    messages.clear();
    dialog.GetMessageEdit()->setPlainText(QStringLiteral("No files, just words."));
    EXPECT_TRUE(dialog.Send());
    EXPECT_TRUE(messages.empty());
    // There is no --attach pair, although an archive from the start still lies in the folder.
    EXPECT_EQ(ReadText(root / "mail.txt"),
              "--subject\nError report for brellow\n--body\nNo files, just words.\nhelp@example.org\n");
    EXPECT_TRUE(fs::exists(root / "brellow.zip"));
    // The older archive is copied aside even when no file is ticked, so the numbered copy appears
    // although no new archive was built.
    EXPECT_TRUE(fs::exists(root / "brellow.zip.0001"));
}

TEST_F(ProblemReportDialogTest, AnArgumentWithFoldersNeverLeadsOutOfTheProgramFolder)
{
    fs::create_directories(root / "home");
    std::ofstream(root / "home" / "ERRORLOG.TXT") << "log";
    ProblemReportDialog dialog((root / "home").string() + "/", "../../brellow.bin", services);
    // The folders of the argument are dropped and its extension is replaced by .zip. The display
    // name keeps the extension.
    EXPECT_EQ(dialog.GetArchivePath(), (root / "home" / "brellow.zip").string());
    EXPECT_EQ(dialog.GetDisplayName(), "brellow.bin");
    EXPECT_TRUE(fs::exists(root / "home" / "brellow.zip"));
    EXPECT_FALSE(fs::exists(root / "brellow.zip"));
}

// Started without an argument, the program ends at once: no window (it runs without a display
// here, which would end it with an error if it tried) and no file.
TEST(QuibbetProgram, WithoutAnArgumentEndsAtOnceWithoutAWindowOrAFile)
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    if (!build)
        GTEST_SKIP() << "BRELLOW_BUILD_DIR not set";
    std::string pattern = (fs::temp_directory_path() / "brellow-quibbet-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    // The program runs from a copy in an otherwise known folder, so a file it writes there shows
    // up in the listing. copy_file carries over the execute permission.
    fs::copy_file(fs::path(build) / "Quibbet", folder / "Quibbet");
    std::ofstream(folder / "ERRORLOG.TXT") << "log";
    // Both output streams go to out.txt, which the shell creates. It is therefore expected in the
    // listing and must be empty.
    const std::string command = "cd '" + folder.string() +
                                "' && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ./Quibbet > out.txt 2>&1";
    const int status = std::system(command.c_str());
    // The exit code has a meaning only after a normal end, so an end by a signal such as abort
    // fails the test too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Folder entries come in no fixed order. Sorting by bytes puts the upper-case names first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ERRORLOG.TXT", "Quibbet", "out.txt"}));
    EXPECT_EQ(ReadText(folder / "out.txt"), "");
    fs::remove_all(folder);
}

} // namespace
