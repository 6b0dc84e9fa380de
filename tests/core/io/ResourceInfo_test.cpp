/*
 * Checks how tab-separated resource lists become a database of categories, each made of a folder,
 * a file kind and the items read for them. The parsing tests hand text and a file path straight to
 * ReadText, then query with FindItem, FindCategory or GetCategories; the path supplies the folder
 * and the first item supplies the kind. The last two tests write real files and a package and load
 * them through LoadAll, or through ListFiles followed by LoadFiles. Repeated ReadText calls add to
 * one database, while LoadAll and LoadFiles start afresh.
 */
#include "core/io/ResourceInfo.h"

#include "core/io/DataFileSystem.h"
#include "core/io/PackageWriter.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "support/ObjectTableFixture.h"
#include "tests/core/DataTestSupport.h"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// gtest builds a new fixture object for each test, so the database starts empty. The home folder
// is set through a free function and outlives the object, which is why SetUp and TearDown handle
// it.
class ResourceInfoTest : public ObjectTableFixture
{
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        // Absolute paths below this folder are cut to their data-relative form:
        // "/opt/brellow/data\plant\plants.inf" yields the folder "data\plant\".
        SetHomeFolder("/opt/brellow/");
    }
    void TearDown() override
    {
        SetHomeFolder("");
        ObjectTableFixture::TearDown();
    }
    ResourceInfo info;
};

// Six header columns mean each row needs six fields: the file name, comma-separated tags, and four
// values that are numbered from 0. The commas in the zones column stay inside one value, because
// only the tags are split at commas. The second row is quoted to show that quotes make no
// difference to the result.
const char* const kPlants =
    "Name\tCategories\tBotanical\tZones\tAge\tHeight\n"
    "Rose Bush.ism\tShrubs,Flowering\tRosa\t4,5,6\t5\t48\n"
    "\"Blue Spruce.ism\"\t\"Trees, Evergreen\"\t\"Picea pungens\"\t1,2,3,4,5,6,7,8,9,10,11\t30\t720\n";

TEST_F(ResourceInfoTest, ReadsItemsOfTheFilesFolderAndFirstKind)
{
    info.ReadText(kPlants, "/opt/brellow/data\\plant\\plants.inf");
    ASSERT_EQ(info.GetCategoryList().size(), 1u);
    const ResourceCategory& category = info.GetCategoryList()[0];
    // The folder is reduced to its relative form with the trailing backslash kept, while infFile
    // keeps the path exactly as it was passed in.
    EXPECT_EQ(category.folder, "data\\plant\\");
    EXPECT_EQ(category.kind, FileKindModel);
    EXPECT_EQ(category.infFile, "/opt/brellow/data\\plant\\plants.inf");
    ASSERT_EQ(category.items.size(), 2u);

    // Lookup ignores case in both the folder and the file name, yet the item keeps the spelling of
    // the file, without its extension.
    const ResourceItem* spruce = info.FindItem("data\\PLANT\\blue spruce.ISM", FileKindModel);
    ASSERT_TRUE(spruce);
    EXPECT_EQ(spruce->name, "Blue Spruce");
    EXPECT_EQ(spruce->tags, std::vector<std::string>({"Trees", "Evergreen"}));
    EXPECT_EQ(spruce->BotanicalName(), "Picea pungens");
    EXPECT_EQ(spruce->PlantingZones(), "1,2,3,4,5,6,7,8,9,10,11");
    EXPECT_EQ(spruce->MatureAge(), "30");
    EXPECT_EQ(spruce->MatureHeight(), "720");
    // The four values have indexes 0 to 3, so index 4 is one past the end and must still give an
    // answer.
    EXPECT_EQ(spruce->Value(4), "");

    // The extension plays no part in matching the name: a .jpg path finds the .ism item, as long
    // as the kind asked for is the category's. The next two checks show that a wrong kind or a
    // wrong folder is enough to miss.
    EXPECT_TRUE(info.FindItem(MakeAbsolutePath("data\\plant\\Rose Bush.jpg"), FileKindModel));
    EXPECT_FALSE(info.FindItem("data\\plant\\Rose Bush.ism", FileKindPicture));
    EXPECT_FALSE(info.FindItem("data\\tree\\Rose Bush.ism", FileKindModel));
    const ResourceItemList* items = info.FindCategory(".\\data\\plant\\", FileKindModel);
    ASSERT_TRUE(items);
    EXPECT_EQ(ResourceInfo::ItemCount(*items), 2u);
}

TEST_F(ResourceInfoTest, QuotesVanishAndFieldsAreTrimmed)
{
    // Both rows carry the same data, one quoted and one bare. Blanks are trimmed after the quotes
    // are gone, and again around each tag, so " one , two " gives "one" and "two" either way.
    info.ReadText("a\tb\tc\n\"x.jpg\"\t\" one , two \"\t\" v \"\nx2.jpg\t one , two \t v \n", "data\\p\\i.inf");
    const ResourceItemList* items = info.FindCategory("data\\p\\", FileKindPicture);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].tags, (*items)[1].tags);
    EXPECT_EQ((*items)[0].tags, std::vector<std::string>({"one", "two"}));
    EXPECT_EQ((*items)[0].values, std::vector<std::string>({"v"}));
}

TEST_F(ResourceInfoTest, WrongFieldCountsAreLoggedAndSkipped)
{
    LogCapture log;
    info.ReadText("h1\th2\th3\th4\r\n"
                  "a.jpg\tt\tx\r\n"   // 3 fields
                  "\r\n"              // blank: skipped, counted, reading goes on
                  "   \r\n"           // blanks only
                  "\"\"\tt\tx\ty\r\n" // empty first field: skipped silently
                  "b.jpg\tt\tx\ty\r\n"
                  "c.jpg\tt\tx\ty\tz\r\n", // 5 fields
                  "data\\p\\i.inf");
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>({"Resource info file data\\p\\i.inf: ignoring line 2 (fields=3, expected=4)",
                                        "Resource info file data\\p\\i.inf: ignoring line 7 (fields=5, expected=4)"}));
    const ResourceItemList* items = info.FindCategory("data\\p\\", FileKindPicture);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].name, "b");
}

// A header with exactly one field rejects the whole file with a single message. An empty header is
// not rejected; it sets the expected count to 0, so the two-field row after it is refused as a
// wrong count instead.
TEST_F(ResourceInfoTest, HeaderRules)
{
    LogCapture log;
    info.ReadText("only one field\na.jpg\tt\n", "data\\p\\one.inf");
    info.ReadText("\na.jpg\tt\n", "data\\p\\empty.inf");
    EXPECT_EQ(log.Lines(), std::vector<std::string>(
                               {"Resource info file data\\p\\one.inf: invalid format (ignoring)",
                                "Resource info file data\\p\\empty.inf: ignoring line 2 (fields=2, expected=0)"}));
    // A file without accepted items leaves no empty category behind.
    EXPECT_TRUE(info.GetCategoryList().empty());
}

TEST_F(ResourceInfoTest, FirstItemChoosesTheCategory)
{
    // The kind is decided once per file: a.ism makes this a model list, and b.jpg follows it in
    // spite of its extension.
    info.ReadText("n\tc\na.ism\tx\nb.jpg\ty\n", "data\\mix\\one.inf");
    info.ReadText("n\tc\nc.ism\tz\n", "data\\mix\\two.inf"); // same folder and kind: same category
    info.ReadText("n\tc\nd.jpg\tz\n", "data\\mix\\three.inf");
    ASSERT_EQ(info.GetCategoryList().size(), 2u);
    const ResourceItemList* models = info.FindCategory("data\\mix\\", FileKindModel);
    ASSERT_TRUE(models);
    // Two items come from one.inf and one from two.inf. The file three.inf begins with a .jpg and
    // therefore opens a second category for the same folder.
    EXPECT_EQ(models->size(), 3u);
    EXPECT_TRUE(info.FindItem("data\\mix\\b.jpg", FileKindModel)); // went with the models
    EXPECT_FALSE(info.FindItem("data\\mix\\b.jpg", FileKindPicture));
    // A merged category keeps the path of the file that created it.
    EXPECT_EQ(info.GetCategoryList()[0].infFile, "data\\mix\\one.inf");
}

TEST_F(ResourceInfoTest, CategoriesWithoutRepeats)
{
    info.ReadText("n\tc\na.ism\tShrubs,Trees\nb.ism\ttrees,Annuals\n", "data\\plant\\p.inf");
    // GetCategories adds to the list it is given and compares without case. "Annuals" is already
    // there as "annuals", and "trees" repeats "Trees", so only "Shrubs" and "Trees" are appended.
    StringList names({"annuals"});
    info.GetCategories("data\\plant\\", FileKindModel, names);
    EXPECT_EQ(names, StringList({"annuals", "Shrubs", "Trees"}));
    // An unknown folder leaves the list as it was, rather than clearing it.
    info.GetCategories("data\\none\\", FileKindModel, names);
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(ResourceInfoTest, LongLinesLoseTheirRestAndZeroBytesEndALine)
{
    const std::string tail = "\textra.jpg\tx";
    // The padding alone fills kMaxLineLength, so the tail lies beyond the limit and is dropped.
    // What remains has two fields, as the header asks; with the tail kept there would be four and
    // the line would be skipped.
    const std::string longLine = "long.jpg\tt" + std::string(ResourceInfo::kMaxLineLength, ' ') + tail;
    // The s suffix makes a std::string of the full literal, since a plain C string would end at
    // the zero byte. Cutting the last line there leaves z.jpg and q, two fields instead of three.
    info.ReadText("n\tc\n" + longLine + "\nz.jpg\tq\0ignored\tmore\n"s, "data\\p\\l.inf");
    const ResourceItemList* items = info.FindCategory("data\\p\\", FileKindPicture);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].name, "long");
    EXPECT_EQ((*items)[0].tags, std::vector<std::string>({"t"}));
    EXPECT_EQ((*items)[1].tags, std::vector<std::string>({"q"}));
}

TEST_F(ResourceInfoTest, Windows1252TextBecomesUtf8)
{
    // The byte E9 is an accented e in Windows-1252 and becomes the two bytes C3 A9 in UTF-8.
    info.ReadText("n\tc\tv\nrose.jpg\tFleur\tCaf\xe9\n", "data\\p\\w.inf");
    const ResourceItem* item = info.FindItem("data\\p\\rose.jpg", FileKindPicture);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Value(0), "Caf\xc3\xa9");
}

TEST_F(ResourceInfoTest, LoadAllReadsEveryInfFileOfTheDataFolder)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/plant/plants.inf", kPlants);
    folder.Write("data/rock/Rocks.INF", "n\tc\r\nrock30.jpg\tStone\r\n");
    // The package entry gets its folder from its stored path, just as a loose file does, so its
    // items are looked up under "data\deck_fence\".
    PackageWriter writer;
    const std::string packed = "n\tc\r\nfence_post.ism\tPosts\r\n\r\ngate2.ism\tGates\r\n";
    ASSERT_TRUE(writer.Add("data\\deck_fence\\fence.inf", std::vector<uint8_t>(packed.begin(), packed.end())));
    ASSERT_TRUE(writer.Write(folder.Path("data/extra.dat")));
    DataFileSystem files;

    // This entry has no file on disk, so its absence afterwards proves that LoadAll empties the
    // database first.
    info.ReadText("n\tc\nstale.jpg\tx\n", "data\\old\\o.inf");
    info.LoadAll();
    EXPECT_FALSE(info.FindItem("data\\old\\stale.jpg", FileKindPicture));
    EXPECT_TRUE(info.FindItem("data\\plant\\Rose Bush.ism", FileKindModel));
    EXPECT_TRUE(info.FindItem("data\\rock\\ROCK30.jpg", FileKindPicture));
    EXPECT_TRUE(info.FindItem("data\\deck_fence\\fence_post.ism", FileKindModel));
    EXPECT_TRUE(info.FindItem("data\\deck_fence\\gate2.ism", FileKindModel));

    // The capture begins after LoadAll, so the list below holds only what ReadFile reports.
    LogCapture log;
    info.ReadFile("data\\missing.inf");
    EXPECT_EQ(log.Lines(), std::vector<std::string>({"Warning: Error reading data\\missing.inf"}));
    info.Clear();
    EXPECT_TRUE(info.GetCategoryList().empty());
}

TEST_F(ResourceInfoTest, FilesListedOnAnotherThreadReadAsLoadAllReadsThem)
{
    ScratchFolder folder;
    folder.MakeFolder("data/default");
    folder.Write("data/plant/plants.inf", kPlants);
    folder.Write("data/rock/Rocks.INF", "n\tc\r\nrock30.jpg\tStone\r\n");
    folder.Write("data/rock/deep/more.inf", "n\tc\r\nrock31.jpg\tPebbles\r\n");
    PackageWriter writer;
    const std::string packed = "n\tc\r\nfence_post.ism\tPosts\r\n";
    ASSERT_TRUE(writer.Add("data\\deck_fence\\fence.inf", std::vector<uint8_t>(packed.begin(), packed.end())));
    ASSERT_TRUE(writer.Write(folder.Path("data/extra.dat")));
    DataFileSystem files;

    // ListFiles needs no ResourceInfo object, so it can run on another thread while the database
    // is left alone. The get call waits for the list, and the parsing then happens on this thread.
    std::vector<std::string> listed = std::async(std::launch::async, ResourceInfo::ListFiles).get();
    // Three loose files, one of them in a nested folder, and one packed file.
    ASSERT_EQ(listed.size(), 4u);
    ResourceInfo whole;
    whole.LoadAll();
    info.ReadText("n\tc\nstale.jpg\tx\n", "data\\old\\o.inf");
    info.LoadFiles(listed);
    EXPECT_FALSE(info.FindItem("data\\old\\stale.jpg", FileKindPicture));
    // The same categories in the same order, with the same items.
    const std::vector<ResourceCategory>& read = info.GetCategoryList();
    const std::vector<ResourceCategory>& expected = whole.GetCategoryList();
    // Sizes are asserted before the loop because both lists are indexed with the same i. The fixed
    // count of 4 keeps two empty databases from passing as equal.
    ASSERT_EQ(read.size(), expected.size());
    ASSERT_EQ(read.size(), 4u);
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].infFile, expected[i].infFile);
        EXPECT_EQ(read[i].folder, expected[i].folder);
        EXPECT_EQ(read[i].kind, expected[i].kind);
        ASSERT_EQ(read[i].items.size(), expected[i].items.size());
        for (size_t j = 0; j < read[i].items.size(); ++j) {
            EXPECT_EQ(read[i].items[j].name, expected[i].items[j].name);
            EXPECT_EQ(read[i].items[j].tags, expected[i].items[j].tags);
            EXPECT_EQ(read[i].items[j].values, expected[i].items[j].values);
        }
    }
    EXPECT_TRUE(info.FindItem("data\\rock\\deep\\rock31.jpg", FileKindPicture));
    EXPECT_TRUE(info.FindItem("data\\deck_fence\\fence_post.ism", FileKindModel));

    // No files read: the database is emptied.
    info.LoadFiles({});
    EXPECT_TRUE(info.GetCategoryList().empty());
}

} // namespace
