// Pictures an imported model refers to, copied into the data tree (and never
// outside it), and numbered texture sequences.

#include "engine/resources/TextureFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "engine/resources/Texture.h"
#include "tests/engine/TextureFixture.h"

namespace {

namespace fs = std::filesystem;

// Adds a listing of the files on disk, so that a test can compare the tree before and after an
// import and notice a stray copy as well as a missing one.
class TextureFilesTest : public TextureFixture
{
protected:
    // Every regular file under the scratch folder's parent, relative to it:
    // what an import may have written anywhere near the folder.
    std::vector<std::string> FilesAround() const
    {
        std::vector<std::string> found;
        const fs::path root = fs::path(folder->Path()).parent_path();
        std::error_code error;
        // The error-code overloads keep the walk from throwing while it opens and advances; a
        // failed step turns the iterator into the end iterator and stops the loop.
        for (auto it = fs::recursive_directory_iterator(folder->Path(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file())
                found.push_back(fs::relative(it->path(), root).string());
        }
        return found;
    }
};

TEST_F(TextureFilesTest, ANameWithFoldersWritesOnlyItsLastPartIntoTheDestination)
{
    WritePng("models/oak/bark.png", Image32(8, 8, 0xFF804020u));
    const auto before = FilesAround().size();
    // These names mix both kinds of separator, drive letters and parent steps, yet each ends in
    // bark.png. They all lead to the same destination file, so later rounds replace the copy and
    // the count stays at one more than before.
    for (const char* name : {"..\\..\\bark.png", "../../bark.png", "C:\\textures\\..\\bark.png", "sub/dir\\bark.png"}) {
        SCOPED_TRACE(name);
        // The source is found as the last part of the name inside the model's folder. The prefix
        // goes in front of that part, giving oak_bark.png.
        Texture* texture = ImportDataFile(name, "models/oak/", "data/import/", "oak_");
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(fs::exists(folder->Path("data/import/oak_bark.png")));
        EXPECT_EQ(texture->GetName(), "data\\import\\oak_bark.png");
        EXPECT_TRUE(texture->IsFromFile());
        EXPECT_EQ(FilesAround().size(), before + 1) << "one copy, inside the destination";
    }
    // FilesAround walks the scratch folder itself, so a copy that climbed out beside it is looked
    // for by name here.
    EXPECT_FALSE(fs::exists(fs::path(folder->Path()).parent_path() / "bark.png"));
}

TEST_F(TextureFilesTest, ThePathItselfIsTheSourceWhenItExists)
{
    // The two pictures share a name but differ in colour, so comparing bytes tells which one was
    // taken. The full path wins over the model's folder.
    WritePng("elsewhere/Leaf.png", Image32(4, 4, 0xFF00FF00u));
    WritePng("models/Leaf.png", Image32(4, 4, 0xFFFF0000u));
    Texture* texture = ImportDataFile(folder->Path("elsewhere/Leaf.png"), "models/", "data/import/", "");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(folder->Read("data/import/Leaf.png"), folder->Read("elsewhere/Leaf.png"));
}

TEST_F(TextureFilesTest, AReadOnlyCopyIsReplacedAndTouched)
{
    WritePng("models/bark.png", Image32(4, 4, 0xFF112233u));
    // The old content is no picture and the file is made read-only, so an import that could not
    // replace it would leave different bytes behind.
    folder->Write("data/import/bark.png", "old");
    const std::string copy = folder->Path("data/import/bark.png");
    ::chmod(copy.c_str(), 0444);
    // Two days back, checked with an hour to spare, keeps the comparison independent of how
    // coarsely the file system stores times.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(copy, old);
    ASSERT_NE(ImportDataFile("bark.png", "models/", "data/import/", ""), nullptr);
    EXPECT_EQ(folder->Read("data/import/bark.png"), folder->Read("models/bark.png"));
    EXPECT_GT(fs::last_write_time(copy), old + std::chrono::hours(1));
}

// A link planted where the import's copy goes (to a file of the user's elsewhere) is replaced by the copy; the file
// it names is neither overwritten nor made writable.
TEST_F(TextureFilesTest, ALinkWhereTheCopyGoesIsReplacedNotWrittenThrough)
{
    WritePng("models/bark.png", Image32(4, 4, 0xFF112233u));
    folder->Write("precious/notes.txt", "kept as it was");
    const std::string precious = folder->Path("precious/notes.txt");
    ::chmod(precious.c_str(), 0444);
    // The link needs its parent folder to exist, and no import has made it yet.
    folder->MakeFolder("data/import");
    fs::create_symlink(precious, folder->Path("data/import/bark.png"));
    ASSERT_NE(ImportDataFile("bark.png", "models/", "data/import/", ""), nullptr);
    EXPECT_FALSE(fs::is_symlink(folder->Path("data/import/bark.png")));
    EXPECT_EQ(folder->Read("data/import/bark.png"), folder->Read("models/bark.png"));
    EXPECT_EQ(folder->Read("precious/notes.txt"), "kept as it was");
    struct stat info
    {
    };
    ASSERT_EQ(::stat(precious.c_str(), &info), 0);
    // The mask drops the file type and leaves the permission bits. Since chmod follows links, a
    // mode other than 0444 would show that the import had changed the permissions through the
    // link.
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

TEST_F(TextureFilesTest, NothingIsImportedForOtherFilesMissingSourcesOrEmptyNames)
{
    // A usable picture sits in the source folder, so a refusal below comes from the name asked for
    // and not from an empty folder.
    WritePng("models/bark.png", Image32(4, 4, 0xFF112233u));
    folder->Write("models/bark.ism", "model");
    const auto before = FilesAround();
    EXPECT_EQ(ImportDataFile("bark.ism", "models/", "data/import/", ""), nullptr) << "not a picture";
    EXPECT_EQ(ImportDataFile("D:\\x\\missing.png", "models/", "data/import/", ""), nullptr) << "no source";
    // The last part of these names is empty, "." or "..", none of which can name a file. "models/"
    // for example has nothing after its slash.
    for (const char* name : {"", "models/", "models\\..", "models/.", "..", "."})
        EXPECT_EQ(ImportDataFile(name, "models/", "data/import/", ""), nullptr) << "'" << name << "'";
    // Comparing the lists instead of their sizes would also catch one file swapped for another.
    EXPECT_EQ(FilesAround(), before);
}

TEST_F(TextureFilesTest, ASequenceRunsToTheFirstMissingFrame)
{
    for (int i = 0; i < 4; ++i)
        WritePng("data/fx/fire0" + std::to_string(i) + ".png", Image32(4, 4, 0xFF000000u + static_cast<uint32_t>(i)));
    // Frame 5 exists behind a gap at 4, which tells stopping at the first missing number from
    // skipping over it.
    WritePng("data/fx/fire05.png", Image32(4, 4, 0xFFFFFFFFu));
    FrameClock::SetFrameStartTime(4321);
    std::vector<Texture*> frames;
    // The pattern is filled with 0, 1, 2 and so on, so the first name tried is fire00.png. The
    // list takes one reference for each frame it holds.
    LoadTextureSequence("data\\fx\\fire%02d.png", frames);
    ASSERT_EQ(frames.size(), 4u) << "fire04 is missing, so fire05 is not reached";
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i]->GetName(), "data\\fx\\fire0" + std::to_string(i) + ".png");
        EXPECT_EQ(frames[i]->refCount, 2) << "the registry's and the list's";
        EXPECT_EQ(frames[i]->lastUse, 4321u);
    }
    Texture* first = frames[0];
    // The same list is passed again while still full. Its old references are released first,
    // leaving fire00 with the registry's one. A sequence without a first frame yields a single
    // default texture, so the list is not empty afterwards.
    LoadTextureSequence("data\\fx\\smoke%02d.png", frames);
    EXPECT_EQ(first->refCount, 1) << "the list gave its references back before it filled again";
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetName(), "default.tga");
    EXPECT_FALSE(frames[0]->IsFromFile());

    // A name without a number pattern is treated as a sequence of one frame.
    LoadTextureSequence("data\\fx\\fire01.png", frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->GetName(), "data\\fx\\fire01.png");
    // Releasing also empties the list, so no pointer stays behind whose reference has been given
    // back.
    ReleaseTextureList(frames);
    EXPECT_TRUE(frames.empty());
}

} // namespace
