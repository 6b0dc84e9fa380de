/*
 * Runs the uninstall cleanup against a throwaway install tree and checks its exit value, the
 * product names it looks up and the paths left on disk. Most tests call UninstallCleanup::Run
 * directly with a lookup from InstallFolder, which answers with a chosen folder and records the
 * name asked for; the last one starts the built program through the shell. Each test fills its
 * tree with Write before the run and reads the survivors with Tree afterwards.
 */
#include "cleanup/UninstallCleanup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class UninstallCleanupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string,
        // and root can be taken from it only after the call.
        std::string pattern = (fs::temp_directory_path() / "brellow-cleanup-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        install = root / "install";
        fs::create_directories(install);
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void Write(const fs::path& path, const std::string& text = "x") const
    {
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is closed by the end of this statement and its
        // text is written before the cleanup runs.
        std::ofstream(path) << text;
    }
    // Every path under folder (links not followed), relative to it.
    std::set<std::string> Tree(const fs::path& folder) const
    {
        // Directory iteration has no fixed order; a set lets the tests compare whole trees
        // regardless of it.
        std::set<std::string> paths;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            paths.insert(it->path().lexically_relative(folder).string());
        return paths;
    }
    // The returned function holds this and its own copy of folder, so it must not outlive the
    // fixture. Names add up in asked over all runs of one test.
    UninstallCleanup::FolderLookup InstallFolder(const std::string& folder)
    {
        return [this, folder](const std::string& product) {
            asked.push_back(product);
            return folder;
        };
    }

    fs::path root;
    fs::path install;
    std::vector<std::string> asked;
};

TEST(UninstallCleanupEditions, ArgumentsNameEditionsWithoutRegardToCase)
{
    // The trailing space and the extra letter both give an empty name: the whole argument has to
    // match, not just its start.
    const std::pair<const char*, const char*> cases[] = {
        {"UNINSTALL_TAVIK", "Brellow Tavik"},
        {"uninstall_tavik", "Brellow Tavik"},
        {"Uninstall_Ondra", "Brellow Ondra"},
        {"UNINSTALL_PLIMSY", "Brellow Plimsy"},
        {"UNINSTALL_TAVIK ", ""},
        {"UNINSTALL_", ""},
        {"", ""},
        {"UNINSTALL_TAVIKS", ""},
    };
    for (const auto& [argument, product] : cases)
        EXPECT_EQ(UninstallCleanup::ProductOf(argument), product) << argument;
}

TEST_F(UninstallCleanupTest, RemovesPreviewsEmptiedFoldersAndTheLogAndKeepsTheRest)
{
    Write(install / "data" / "preview_a.png");
    Write(install / "data" / "PREVIEW_B.JPG");
    Write(install / "data" / "Preview_c");
    // Without the underscore this is not a preview, so it stays, while PREVIEW_B.JPG goes whatever
    // its case or extension.
    Write(install / "data" / "previewd.png");
    Write(install / "data" / "plants" / "preview_oak.png");
    Write(install / "data" / "plants" / "oak.ism");
    Write(install / "data" / "plants" / "deeper" / "preview_x");
    Write(install / "data" / "only" / "preview_y");
    fs::create_directories(install / "data" / "empty");
    Write(install / "log.txt");
    Write(install / "brellow");

    // The recorded folder has no trailing separator.
    EXPECT_EQ(UninstallCleanup::Run({"uninstall_tavik"}, InstallFolder(install.string())), 1);
    EXPECT_EQ(asked, std::vector<std::string>{"Brellow Tavik"});
    EXPECT_EQ(Tree(install),
              (std::set<std::string>{"brellow", "data", "data/previewd.png", "data/plants", "data/plants/oak.ism"}));
}

TEST_F(UninstallCleanupTest, ADataFolderOfOnlyPreviewsAndEmptyFoldersGoesEntirely)
{
    Write(install / "data" / "preview_1");
    // Folder a becomes empty only once b is gone, so emptied folders have to be removed from the
    // deepest upwards.
    Write(install / "data" / "a" / "b" / "preview_2");
    fs::create_directories(install / "data" / "c");
    EXPECT_EQ(UninstallCleanup::Run({"UNINSTALL_ONDRA"}, InstallFolder(install.string() + "/")), 1);
    EXPECT_TRUE(Tree(install).empty());
}

// A link inside the data tree is never followed: what it points to stays as it is.
TEST_F(UninstallCleanupTest, SymbolicLinksLeadNowhereOutsideTheDataFolder)
{
    // The outside folder holds just what the cleanup deletes, previews and an empty folder, so
    // following a link would show up as a loss here.
    const fs::path outside = root / "outside";
    Write(outside / "preview_mine.png");
    Write(outside / "sub" / "preview_deep.png");
    fs::create_directories(outside / "empty");
    Write(root / "preview_target.png");
    fs::create_directories(install / "data");
    fs::create_directory_symlink(outside, install / "data" / "linked");
    fs::create_directory_symlink(outside, install / "data" / "preview_linked_folder");
    fs::create_symlink(root / "preview_target.png", install / "data" / "preview_link.png");

    EXPECT_EQ(UninstallCleanup::Run({"UNINSTALL_PLIMSY"}, InstallFolder(install.string())), 1);
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"empty", "preview_mine.png", "sub", "sub/preview_deep.png"}));
    EXPECT_TRUE(fs::exists(root / "preview_target.png"));
    // Links named "preview_" go as links do; the other one stays.
    EXPECT_EQ(Tree(install), (std::set<std::string>{"data", "data/linked"}));

    // A data folder that is itself a link is left alone.
    fs::remove_all(install);
    fs::create_directories(install);
    fs::create_directory_symlink(outside, install / "data");
    EXPECT_EQ(UninstallCleanup::Run({"UNINSTALL_PLIMSY"}, InstallFolder(install.string())), 1);
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"empty", "preview_mine.png", "sub", "sub/preview_deep.png"}));
}

TEST_F(UninstallCleanupTest, WrongArgumentsTouchNothingAndExitWithZero)
{
    Write(install / "data" / "preview_a");
    Write(install / "log.txt");
    // No argument, two valid ones, an unknown edition and a missing prefix: a run needs exactly
    // one known argument.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"UNINSTALL_TAVIK", "UNINSTALL_ONDRA"}, {"UNINSTALL_OTHER"}, {"TAVIK"}};
    for (const auto& arguments : cases)
        EXPECT_EQ(UninstallCleanup::Run(arguments, InstallFolder(install.string())), 0) << arguments.size();
    // Still empty after all four runs, so the arguments are rejected before the folder is looked
    // up.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Tree(install), (std::set<std::string>{"data", "data/preview_a", "log.txt"}));
}

TEST_F(UninstallCleanupTest, NoRecordedInstallFolderExitsWithOne)
{
    EXPECT_EQ(UninstallCleanup::Run({"UNINSTALL_ONDRA"}, InstallFolder("")), 1);
    // A folder that does not exist gives the same 1 as a finished cleanup; the value does not tell
    // whether anything was removed.
    EXPECT_EQ(UninstallCleanup::Run({"UNINSTALL_ONDRA"}, InstallFolder((root / "missing").string())), 1);
}

// The program itself: the install folder comes from the edition's machine-wide settings.
TEST_F(UninstallCleanupTest, TheProgramReadsTheEditionsRecordedFolder)
{
    const char* build = std::getenv("BRELLOW_BUILD_DIR");
    if (!build)
        GTEST_SKIP() << "BRELLOW_BUILD_DIR not set";
    const fs::path program = fs::path(build) / "cleanup";
    ASSERT_TRUE(fs::exists(program));
    // Only this edition gets a settings file, so the run for another edition below finds no folder
    // and leaves this tree alone.
    Write(root / "xdg" / "Quillmoor" / "Brellow Ondra.ini", "[General]\nDirectory=" + install.string() + "\n");
    Write(install / "data" / "x" / "preview_1");
    Write(install / "data" / "keep");
    Write(install / "log.txt");
    // The paths are quoted but arguments is not, so the shell splits two names into two arguments.
    // A program that does not exit normally gives -1, which matches no expected value.
    auto run = [&](const std::string& arguments) {
        const std::string command =
            "XDG_CONFIG_DIRS='" + (root / "xdg").string() + "' '" + program.string() + "' " + arguments;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(run("UNINSTALL_TAVIK UNINSTALL_ONDRA"), 0);
    EXPECT_EQ(run("UNINSTALL_PLIMSY"), 1);
    // The five are data, data/keep, data/x, data/x/preview_1 and log.txt: the three runs so far
    // removed nothing.
    EXPECT_EQ(Tree(install).size(), 5u);
    EXPECT_EQ(run("uninstall_ondra"), 1);
    EXPECT_EQ(Tree(install), (std::set<std::string>{"data", "data/keep"}));
}

} // namespace
