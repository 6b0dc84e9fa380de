/*
 * Checks how data names are turned into files: where the home folder is found, which sources are
 * searched, and how aliases replace names. Each test builds its data tree first, in a scratch
 * folder that becomes the current folder, because a DataFileSystem settles its home folder and
 * packages from what it finds on disk. An opened name goes through the alias table, then the loose
 * files, then the packages, and the first source that has it wins. Listing instead gathers names
 * from every source.
 */
#include "core/io/DataFileSystem.h"

#include "core/io/DataPackage.h"
#include "core/io/DirectorySource.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PackageWriter.h"
#include "core/text/StringList.h"
#include "support/ObjectTableFixture.h"
#include "tests/core/DataTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string Text(MemoryDataStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// A missing file gives a marker text, so a failed open cannot be mistaken for an empty file, which
// gives an empty string.
std::string ReadAll(DataFileSystem& files, const std::string& name, bool binary)
{
    auto stream = files.Open(name, binary);
    return stream ? Text(*stream) : std::string("<missing>");
}

// Must return void, because a fatal assertion leaves the function with a plain return.
void WritePackage(const ScratchFolder& folder, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& content)
{
    PackageWriter writer;
    for (const auto& [name, bytes] : content)
        ASSERT_TRUE(writer.Add(name, std::vector<uint8_t>(bytes.begin(), bytes.end())));
    std::string error;
    ASSERT_TRUE(writer.Write(folder.Path(path), &error)) << error;
}

// Resolves links, so that a scratch folder reached by two paths compares equal, and adds the
// separator that the home and current folder end in.
std::string Canonical(const std::filesystem::path& path)
{
    return std::filesystem::canonical(path).string() + "/";
}

class DataFileSystemTest : public ObjectTableFixture
{
protected:
    // The install folder query must not be asked when the current folder has data.
    static std::string NoInstallFolder()
    {
        // Not a fatal assertion, since those cannot stand in a function that returns a string.
        ADD_FAILURE() << "install folder asked";
        return std::string();
    }
};

TEST_F(DataFileSystemTest, HomeIsTheCurrentFolderWhenItHoldsData)
{
    // Either marker is enough: the folder data/default, or a file default.dat, here in other case
    // and empty.
    for (const bool packed : {false, true}) {
        ScratchFolder folder;
        if (packed)
            folder.Write("data/Default.DAT", "");
        else
            folder.MakeFolder("data/default");
        DataFileSystem files(&NoInstallFolder);
        EXPECT_EQ(HomeFolder(), Canonical(folder.root));
        EXPECT_EQ(DataFileSystem::Get(), &files);
    }
    // The objects made in the loop are gone, so the global pointer must have been cleared with the
    // last of them.
    EXPECT_EQ(DataFileSystem::Get(), nullptr);
}

TEST_F(DataFileSystemTest, HomeFromTheInstallFolderWithoutData)
{
    ScratchFolder elsewhere;
    ScratchFolder install;
    install.Write("data/default/marker.txt", "installed");
    // A folder named default.dat is no marker.
    elsewhere.MakeFolder("data/default.dat");
    // Making the second scratch folder moved the current folder there, so it is set back to the
    // one without data.
    std::filesystem::current_path(elsewhere.root);
    const std::string installFolder = install.root.string(); // no trailing separator
    DataFileSystem files([&] { return installFolder; });
    // The home folder is the answer as given plus a separator, and the current folder has been
    // moved there too.
    EXPECT_EQ(HomeFolder(), installFolder + "/");
    EXPECT_EQ(CurrentFolder(), Canonical(install.root));
    EXPECT_EQ(ReadAll(files, "data\\default\\marker.txt", false), "installed");
}

TEST_F(DataFileSystemTest, NoInstallFolderKeepsTheCurrentFolder)
{
    ScratchFolder folder;
    // There is no data here, so the query is asked. Neither an empty answer nor one that names a
    // missing folder may move the current folder.
    for (const std::string& answer : {std::string(), folder.Path("does/not/exist")}) {
        DataFileSystem files([&] { return answer; });
        EXPECT_EQ(HomeFolder(), Canonical(folder.root)) << answer;
        EXPECT_EQ(CurrentFolder(), Canonical(folder.root)) << answer;
    }
}

TEST_F(DataFileSystemTest, SourcesAreTheLooseFilesThenEveryPackageInNameOrder)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    WritePackage(folder, "data/b.dat", {{"data\\x.txt", "from b"}});
    WritePackage(folder, "data/A.dat", {{"data\\x.txt", "from a"}});
    // A header alone: four mark bytes, version 101 with its low byte first, and a count of zero.
    // The loader takes only version 100, so this package is refused.
    std::vector<uint8_t> wrongVersion = {'!', '!', '!', '!', 101, 0, 0, 0, 0, 0, 0, 0};
    folder.WriteBytes("data/c.DAT", wrongVersion);
    folder.MakeFolder("data/folder.dat");
    folder.Write("data/readme.txt", "not a package");

    LogCapture log;
    DataFileSystem files(&NoInstallFolder);
    const auto& sources = files.GetSources();
    // One source for the loose files plus one each for A.dat, b.dat and c.DAT; the folder named
    // folder.dat and the text file add none. The package b was written before A, so the order
    // comes from the names and not from when they were made.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_TRUE(dynamic_cast<DirectorySource*>(sources[0].get()));
    const auto* a = dynamic_cast<DataPackage*>(sources[1].get());
    const auto* b = dynamic_cast<DataPackage*>(sources[2].get());
    const auto* c = dynamic_cast<DataPackage*>(sources[3].get());
    // A failed cast gives null, so all three are checked before they are used.
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->GetPath(), HomeFolder() + "data\\A.dat");
    EXPECT_EQ(b->GetPath(), HomeFolder() + "data\\b.dat");
    EXPECT_EQ(c->GetEntryCount(), 0); // a bad package stays, offering nothing
    // Both packages hold this name, and the earlier source answers.
    EXPECT_EQ(ReadAll(files, "data\\X.TXT", true), "from a");
    EXPECT_FALSE(files.Open("data\\missing.txt", true));
    EXPECT_FALSE(files.Open("", true));
    EXPECT_FALSE(files.Exists(""));
}

TEST_F(DataFileSystemTest, LooseFilesComeFirstAndReadAsText)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/Effect/Spray.txt", "Rate=1\r\nSize=2\r\n");
    WritePackage(folder, "data/pack.dat",
                 {{"data\\effect\\spray.txt", "packed\r\n"}, {"data\\effect\\mist.txt", "Rate=3\r\n"}});
    DataFileSystem files(&NoInstallFolder);
    // The loose file hides the packed one of the same name. Read as text it loses its carriage
    // returns, 16 bytes becoming 14, while a packed file keeps them even when opened as text.
    EXPECT_EQ(ReadAll(files, "data\\effect\\spray.txt", false), "Rate=1\nSize=2\n");
    EXPECT_EQ(ReadAll(files, "data\\effect\\spray.txt", true), "Rate=1\r\nSize=2\r\n");
    EXPECT_EQ(ReadAll(files, "data\\effect\\mist.txt", false), "Rate=3\r\n");
    // Loose names are taken relative to the home folder; packages resolve them.
    EXPECT_EQ(ReadAll(files, ".\\data\\effect\\mist.txt", false), "Rate=3\r\n");
    EXPECT_TRUE(files.Exists("DATA\\EFFECT\\MIST.TXT"));
    EXPECT_FALSE(files.Exists(".\\data\\effect\\mist.txt"));
    EXPECT_TRUE(files.Exists(".\\data\\effect\\spray.txt"));
    // A folder is no file.
    EXPECT_FALSE(files.Open("data\\effect", true));
    EXPECT_FALSE(files.Exists("data\\effect"));
}

// A file dialog makes the folder it offers the current one while it is open, and the view under it may load a
// texture meanwhile: the loose data is still the home folder's, whatever the current folder holds.
TEST_F(DataFileSystemTest, LooseNamesAreTheHomeFoldersWhereverTheCurrentFolderIs)
{
    ScratchFolder folder;
    folder.Write("data/default/default.jpg", "home");
    DataFileSystem files(&NoInstallFolder);
    ScratchFolder offered;
    offered.Write("data/default/default.jpg", "offered");
    offered.Write("data/default/other.jpg", "offered");
    // Names the home folder again now that a second scratch folder has been made, so that the home
    // and current folder are certain to differ.
    SetHomeFolder(Canonical(folder.root));
    ASSERT_NE(Canonical(std::filesystem::current_path()), Canonical(folder.root));
    for (const char* name :
         {"data\\default\\default.jpg", ".\\data\\default\\default.jpg", "DATA\\Default\\Default.JPG"}) {
        EXPECT_EQ(ReadAll(files, name, true), "home") << name;
        EXPECT_TRUE(files.Exists(name)) << name;
    }
    EXPECT_FALSE(files.Open("data\\default\\other.jpg", true));
    EXPECT_FALSE(files.Exists("data\\default\\other.jpg"));
    // The listing must look in the home folder too: one taken from the current folder would also
    // show other.jpg.
    StringList pictures;
    files.ListFiles(FileKindPicture, "data\\default", pictures);
    EXPECT_EQ(pictures, StringList({"data\\default\\default.jpg"}));
    // An absolute name is read where it names.
    EXPECT_EQ(ReadAll(files, (offered.root / "data/default/other.jpg").string(), true), "offered");
}

TEST_F(DataFileSystemTest, ListFilesAsksEverySource)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/plant/Rose.ism", "m");
    folder.Write("data/plant/rose.jpg", "p");
    folder.Write("data/plant/deep/tree.ism", "m");
    folder.Write("data/plant/notes", "?");
    folder.Write("data/apple.ism", "m");
    WritePackage(folder, "data/pack.dat", {{"data\\plant\\rose.ism", "m"}, {"data\\plant\\b.ism", "m"}});
    DataFileSystem files(&NoInstallFolder);
    const std::string home = HomeFolder();

    StringList all;
    files.ListFiles(FileKindModel, "", all);
    // An empty folder name walks the whole tree. Loose names come first, relative and ordered
    // without case (deep before Rose), then packed names with the home folder in front. The rose
    // model appears twice, because names from different sources are not merged.
    EXPECT_EQ(all, StringList({"data\\apple.ism", "data\\plant\\deep\\tree.ism", "data\\plant\\Rose.ism",
                               home + "data\\plant\\b.ism", home + "data\\plant\\rose.ism"}));

    StringList inFolder;
    files.ListFiles(FileKindModel, "data\\Plant", inFolder);
    // A named folder gives only the files directly in it, so tree.ism is left out. Loose names
    // keep the folder as the caller spelled it, here Plant, while packed names keep the stored
    // spelling.
    EXPECT_EQ(inFolder,
              StringList({"data\\Plant\\Rose.ism", home + "data\\plant\\b.ism", home + "data\\plant\\rose.ism"}));

    StringList absolute;
    files.ListFiles(FileKindModel, MakeAbsolutePath("data\\plant\\"), absolute);
    // One loose and two packed names. When the folder is asked for by its absolute path, the loose
    // name comes back absolute as well.
    EXPECT_EQ(absolute.size(), 3u);
    EXPECT_EQ(absolute[0], home + "data\\plant\\Rose.ism");

    StringList noKind;
    // This kind matches the file without an extension and not the models or the picture beside it.
    files.ListFiles(FileKindNone, "data\\plant\\", noKind);
    EXPECT_EQ(noKind, StringList({"data\\plant\\notes"}));
}

// Folder links may lead back into the tree (two links to "." once made a full listing branch
// 2^33 times): a folder already entered is not entered again, by whatever path, so every file
// is listed once.
TEST_F(DataFileSystemTest, ListingEntersNoFolderTwice)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/x.ism", "m");
    folder.Write("data/plant/p.ism", "m");
    folder.Write("outside/o.ism", "m");
    // A link's target is relative to the folder that holds the link: a, b and plant/up all lead
    // back to data, while extra and more both lead to the folder outside, which lies beside data.
    std::filesystem::create_directory_symlink(".", folder.root / "data/a");
    std::filesystem::create_directory_symlink(".", folder.root / "data/b");
    std::filesystem::create_directory_symlink("..", folder.root / "data/plant/up");
    std::filesystem::create_directory_symlink("../outside", folder.root / "data/extra");
    std::filesystem::create_directory_symlink("../outside", folder.root / "data/more");
    DataFileSystem files(&NoInstallFolder);

    StringList all;
    files.ListFiles(FileKindModel, "", all);
    // The folder outside is entered through extra, which sorts before more. The folder data counts
    // as entered from the start, so x.ism is not listed again under a, b or plant/up.
    EXPECT_EQ(all, StringList({"data\\extra\\o.ism", "data\\plant\\p.ism", "data\\x.ism"}));

    // One folder by itself lists its own files, links not followed.
    StringList top;
    files.ListFiles(FileKindModel, "data\\a", top);
    // The folder asked for may itself be a link, and its files then carry the link's name.
    EXPECT_EQ(top, StringList({"data\\a\\x.ism"}));
}

TEST_F(DataFileSystemTest, AliasesReplaceNames)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    // Each line is an old name, a tab and a new name, with leading blanks dropped. A line without
    // a tab or without a new name is passed over, a repeated old name takes its last new name, and
    // the first empty line ends the table.
    folder.Write("data/default/ImportMNQ.txt", "  data\\old\\Rock.jpg\t  data\\rock\\rock30.jpg\r\n"
                                               "no tab here\r\n"
                                               "data\\old\\empty.jpg\t \r\n"
                                               "data\\old\\twice.jpg\tdata\\first.jpg\r\n"
                                               "data\\old\\twice.jpg\tdata\\second.jpg\r\n"
                                               "\r\n"
                                               "data\\old\\late.jpg\tdata\\late.jpg\r\n");
    folder.Write("data/rock/rock30.jpg", "rock");
    DataFileSystem files(&NoInstallFolder);
    files.LoadAliases("data\\default\\importmnq.txt");
    ASSERT_TRUE(files.ResolveAlias("DATA\\OLD\\ROCK.JPG"));
    EXPECT_EQ(*files.ResolveAlias("data\\old\\rock.jpg"), "data\\rock\\rock30.jpg");
    EXPECT_EQ(*files.ResolveAlias("data\\old\\twice.jpg"), "data\\second.jpg");
    EXPECT_FALSE(files.ResolveAlias("no tab here"));
    EXPECT_FALSE(files.ResolveAlias("data\\old\\empty.jpg"));
    EXPECT_FALSE(files.ResolveAlias("data\\old\\late.jpg")); // after the first empty line
    // Opening and the existence check both go through the alias: no file was written under the old
    // name.
    EXPECT_EQ(ReadAll(files, "data\\old\\rock.jpg", true), "rock");
    EXPECT_TRUE(files.Exists("Data\\Old\\Rock.jpg"));

    LogCapture log;
    files.LoadAliases("data\\default\\missing.txt");
    // A file that cannot be read still empties the table, and logs one line.
    EXPECT_FALSE(files.ResolveAlias("data\\old\\rock.jpg"));
    EXPECT_EQ(log.Lines(), std::vector<std::string>({"Error reading data\\default\\missing.txt"}));
    files.LoadAliases("data\\default\\ImportMNQ.txt");
    // An empty name just clears the table, which was filled again first so that there is something
    // to clear.
    files.LoadAliases("");
    EXPECT_FALSE(files.ResolveAlias("data\\old\\rock.jpg"));
}

// The alias reader takes memory: the same lines give the same table whether they come from the
// data file or from a stream made in memory (the fuzz target's way in), and every fuzz seed of the
// alias reader gives aliases to check.
TEST_F(DataFileSystemTest, AliasesReadFromMemoryAsFromTheFile)
{
    const std::string text = "data\\a.jpg\tdata\\b.jpg\n"
                             "  Data\\Spaced Name.ism \t \tdata\\target.ism\n"
                             "no tab\n"
                             "data\\a.jpg\tdata\\again.jpg\n"
                             "\n"
                             "data\\late.jpg\tdata\\x.jpg\n";
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/default/aliases.txt", text);
    DataFileSystem files(&NoInstallFolder);
    files.LoadAliases("data\\default\\aliases.txt");
    // A copy, since the table is cleared and read again below. Two entries remain of the four
    // lines before the empty one: the line without a tab is dropped, and a.jpg keeps its later
    // target.
    const auto fromFile = files.GetAliases();
    ASSERT_EQ(fromFile.size(), 2u);
    EXPECT_EQ(fromFile.at("data\\a.jpg"), "data\\again.jpg");
    // Blanks before the old name are dropped, but the one before the tab stays part of it. The
    // blank and the second tab before the new name are skipped. Old names are stored in lower
    // case.
    EXPECT_EQ(fromFile.at("data\\spaced name.ism "), "data\\target.ism");

    MemoryDataStream memory;
    ASSERT_TRUE(memory.SetData(text.data(), static_cast<uint32_t>(text.size())));
    // Clears the table first, so that the equality below can come only from the stream.
    files.LoadAliases("");
    files.ReadAliases(memory);
    EXPECT_EQ(files.GetAliases(), fromFile);

    const std::filesystem::path corpus = std::filesystem::path(BRELLOW_SOURCE_DIR) / "fuzz" / "corpus" / "alias_list";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        const std::string bytes = folder.Read(entry.path().string()); // an absolute path reads as it is
        MemoryDataStream seed;
        ASSERT_TRUE(seed.SetData(bytes.data(), static_cast<uint32_t>(bytes.size())));
        files.ReadAliases(seed);
        EXPECT_FALSE(files.GetAliases().empty());
        ++seeds;
    }
    // Without this, an empty corpus folder would pass with nothing checked.
    EXPECT_GE(seeds, 3);
}

} // namespace
