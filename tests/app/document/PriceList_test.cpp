// The price list: its text form, ".lst" files (judged by Python's csv
// module), lookups, merging, material quantities and totals.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "core/DataTestSupport.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/text/Units.h"
#include "platform/settings/MemorySettingsStore.h"
#include "platform/settings/UserFolders.h"
#include "platform/fs/SafeSave.h"
#include "support/LogCapture.h"
#include "support/OutsideJudge.h"
#include "support/app/AppFixture.h"
#include "tests/app/base/AnsweringMessageBoxes.h"

namespace {

// One item as the tests compare them.
struct Row
{
    std::string category;
    std::string name;
    std::string customDescription;
    // In cents: "$12.50" in the text is 1250.0 here. Parsed prices come out as whole cents, which
    // is why the tests can compare them exactly.
    double unitPrice;

    // Compares the four fields exactly, the double included, with no tolerance. EXPECT_EQ on
    // vectors of rows uses it, so an expected price has to be the very value the list holds.
    bool operator==(const Row&) const = default;
};

// Lets GoogleTest print a row's text and price when a comparison of row vectors fails, where it
// would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.category << " | " << row.name << " | " << row.customDescription << " | " << row.unitPrice
               << "}";
}

// Flattens a list into rows, category by category. Items of one category therefore come out next
// to each other even if their lines were apart in the text: lines for B, A, B give both B rows
// first, then A. Quantity, unit kind, cost and totals are left out, so tests that care about them
// look at the items directly.
std::vector<Row> Rows(const PriceList& list)
{
    std::vector<Row> rows;
    for (const PriceCategory& category : list.GetCategories()) {
        for (const PriceItem& item : category.items)
            rows.push_back({category.name, item.name, item.customDescription, item.unitPrice});
    }
    return rows;
}

// Runs Parse over text held in memory, with no header line to skip: the first line is already an
// item. The check inside is non-fatal, so a failed parse is reported and the list is still
// returned to the caller.
PriceList Parsed(const std::string& text)
{
    MemoryDataStream stream;
    stream.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PriceList list;
    EXPECT_TRUE(list.Parse(stream));
    return list;
}

// The text WriteItems makes, without the header that SaveFile puts before it. Feeding the result
// to Parsed makes the round trip that several tests rely on.
std::string Written(const PriceList& list)
{
    MemoryDataStream stream;
    // One mebibyte is the room for the whole text; AStreamThatTakesNoMoreFailsTheWrite shows that
    // a list longer than its stream makes WriteItems return false.
    stream.Allocate(1 << 20);
    EXPECT_TRUE(list.WriteItems(stream));
    // Tell() is the count of bytes written. The allocated size would be wrong here, since it would
    // bring the unused rest of the buffer into the string.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.Tell());
}

// Gives the tests a scratch folder, open data files and user folders that lie inside the scratch
// folder, so loading and saving a list leaves the user's own documents alone.
class PriceListTest : public AppFixture
{
protected:
    // The base class is set up first because the calls after it go through its services. The user
    // folders receive the address of documentsNamed, not its value, so a test can flip the flag
    // later and change the answer while it runs.
    void SetUp() override
    {
        AppFixture::SetUp();
        services.MakeScratchFolder(folder);
        services.OpenDataFiles(files);
        services.UseScratchUserFolders(&documentsNamed);
    }

    // Runs a Python program in the scratch folder; false when it fails.
    bool RunPython(const std::string& program)
    {
        // The scratch folder is the program's working folder, so a bare name such as 'prices.lst'
        // in the Python text and folder->Path("prices.lst") in the C++ text mean the same file.
        const JudgeRun run = OutsideJudge::Run(program, {}, folder->Path());
        // A failed Python assert ends the program with an error, and its message, which holds the
        // rows that were really read, is in the error output printed here.
        EXPECT_TRUE(run.Ok()) << run.output << run.errors;
        return run.Ok();
    }

    std::unique_ptr<ScratchFolder> folder;
    // Held by pointer so that a test can close the data files early with reset() and try loading
    // without them.
    std::unique_ptr<DataFileSystem> files;
    // Empty until a test asks for the log to be captured; just the failed-save test does so.
    std::unique_ptr<LogCapture> log;
    // True while the documents folder has a name. When a test sets it to false, the default price
    // list is looked for in the home folder instead.
    bool documentsNamed = true;
};

// ---- Reading ----

TEST_F(PriceListTest, PriceLinesReadAsTheFileFormatSays)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<Row> rows;
    };
    // Two of the prices need arithmetic. "0.125" is 12.5 cents and rounds away from zero to 13.
    // "$-1.5" is -150 because the dollar sign is taken off before the number is read, while "-$3"
    // starts with a minus followed by no digit and so counts as 0.
    const Case cases[] = {
        {"an empty label takes the name, the price loses its dollar sign",
         "Trees\tOak\t\t$12.50\n",
         {{"Trees", "Oak", "Oak", 1250.0}}},
        {"a label of its own and a price without a sign",
         "Trees\tOak\tRed oak\t12.5\n",
         {{"Trees", "Oak", "Red oak", 1250.0}}},
        {"the first line of a name wins, whatever its price",
         "Trees\tOak\t\t$1.00\nTrees\tOak\tOther\t$2.00\n",
         {{"Trees", "Oak", "Oak", 100.0}}},
        {"names compare exactly",
         "Trees\tOak\t\t1\ntrees\tOak\t\t2\nTrees\toak\t\t3\n",
         {{"Trees", "Oak", "Oak", 100.0}, {"Trees", "oak", "oak", 300.0}, {"trees", "Oak", "Oak", 200.0}}},
        {"empty lines are skipped and the lines after them kept",
         "Trees\tOak\t\t1\n\n\r\n\nShrubs\tBox\t\t2\n",
         {{"Trees", "Oak", "Oak", 100.0}, {"Shrubs", "Box", "Box", 200.0}}},
        {"a line without tabs, an empty category or an empty name is ignored",
         "just text\n\tOak\t\t1\nTrees\t\tLabel\t1\nTrees\n",
         {}},
        {"missing fields are empty, a fifth field is ignored",
         "Trees\tOak\nTrees\tElm\tShade\t$3\textra\tmore\nTrees\tAsh\t\t\n",
         {{"Trees", "Oak", "Oak", 0.0}, {"Trees", "Elm", "Shade", 300.0}, {"Trees", "Ash", "Ash", 0.0}}},
        {"CR LF line ends and a last line without one",
         "Trees\tOak\t\t$1.25\r\nTrees\tElm\t\t2",
         {{"Trees", "Oak", "Oak", 125.0}, {"Trees", "Elm", "Elm", 200.0}}},
        {"nothing is trimmed", " Trees \t Oak \t\t 7\n", {{" Trees ", " Oak ", " Oak ", 700.0}}},
        {"a price that is no number is 0; cents round half away from zero",
         "A\tx\t\tabc\nA\ty\t\t$-1.5\nA\tz\t\t0.125\nA\tw\t\t-$3\n",
         {{"A", "x", "x", 0.0}, {"A", "y", "y", -150.0}, {"A", "z", "z", 13.0}, {"A", "w", "w", 0.0}}},
        {"categories and items keep the order of first appearance",
         "B\t2\t\t\nA\t1\t\t\nB\t1\t\t\n",
         {{"B", "2", "2", 0.0}, {"B", "1", "1", 0.0}, {"A", "1", "1", 0.0}}},
        {"text from the original platform is Windows-1252",
         "Plants\tCaf\xE9 rose\t\t$5\n",
         {{"Plants", "Caf\xC3\xA9 rose", "Caf\xC3\xA9 rose", 500.0}}},
        {"an empty list", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PriceList list = Parsed(c.text);
        EXPECT_EQ(Rows(list), c.rows);
        // Parsing fills in descriptions and prices alone. Totals come from ComputeTotals, and the
        // quantity, unit kind and cost of every parsed item stay at zero, as the loops below
        // check.
        EXPECT_EQ(list.GetTotal(), 0.0);
        for (const PriceCategory& category : list.GetCategories()) {
            for (const PriceItem& item : category.items) {
                EXPECT_EQ(item.quantity, 0.0f);
                EXPECT_EQ(item.unitKind, 0);
                EXPECT_EQ(item.cost, 0.0);
            }
        }
    }
}

TEST_F(PriceListTest, AnOverLongLineLosesItsTailInsteadOfMakingALineOfIt)
{
    // At 5000 characters the name alone is meant to exceed kMaxLineLength, so the cut falls inside
    // the name and the tab, label and price behind it are lost.
    const std::string longName(5000, 'n');
    const std::string text = "Cat\t" + longName + "\tTail\t$9\nNext\tItem\t\t1\n";
    const PriceList list = Parsed(text);
    // Two categories, not three: the characters cut from the first line must be thrown away up to
    // its line end. If reading went on from the cut, the remainder "...\tTail\t$9" would turn into
    // an item of its own.
    ASSERT_EQ(list.GetCategories().size(), 2u);
    const PriceItem& item = list.GetCategories()[0].items.at(0);
    // "Cat" and its tab use 4 characters of the allowed line, and the name gets what is left.
    EXPECT_EQ(item.name.size(), PriceList::kMaxLineLength - 4);
    // The "$9" stood after the cut, so the item has no price field and takes the value of a
    // missing one.
    EXPECT_EQ(item.unitPrice, 0.0);
    EXPECT_EQ(list.GetCategories()[1].name, "Next");
}

TEST_F(PriceListTest, ParsingReplacesTheListAndReadsFromTheStreamsPosition)
{
    // A landscape file's tail: the "[PriceList]" key line, then price lines.
    const std::string file = "[ViewSettings 0]=0\nMode=1\n[PriceList]=\nTrees\tOak\t\t$2\nShrubs\tBox\tHedge box\t\n";
    MemoryDataStream stream;
    stream.SetData(file.data(), static_cast<uint32_t>(file.size()));
    // The property reader and the price list share one stream and its position. The reader's job
    // is to bring that position to the first price line.
    PropertyStream properties(&stream);
    ASSERT_TRUE(properties.SeekKey("[PriceList]"));
    std::string header;
    // Finding the key is not enough: its own line has to be read too, otherwise Parse would start
    // on it. The value read is not used.
    ASSERT_TRUE(properties.ReadString("[PriceList]", header));

    // An item and computed totals from before, to show that Parse replaces the contents and does
    // not add to them.
    PriceList list = Parsed("Old\tItem\t\t1\n");
    list.ComputeTotals();
    EXPECT_TRUE(list.Parse(stream));
    const std::vector<Row> expected{{"Trees", "Oak", "Oak", 200.0}, {"Shrubs", "Box", "Hedge box", 0.0}};
    EXPECT_EQ(Rows(list), expected);
    EXPECT_EQ(stream.Tell(), stream.GetSize()) << "read to the end";

    // An empty tail gives an empty list.
    EXPECT_TRUE(list.Parse(stream));
    // The stream already stood at its end, so the second Parse found no lines. That counts as
    // success and still clears the two items of the first one.
    EXPECT_TRUE(list.IsEmpty());
}

// ---- Writing ----

TEST_F(PriceListTest, OnlyItemsThatCarryMoreThanTheirNameAreWritten)
{
    PriceList list;
    list.SetItem("Trees", "Oak", "Oak", 0.0);        // label equals name, no price: left out
    list.SetItem("Trees", "Elm", "", 0.0);           // nothing: left out
    list.SetItem("Trees", "Ash", "Ash", 1250.0);     // price only
    list.SetItem("Shrubs", "Box", "Hedge box", 0.0); // label only
    list.SetItem("Shrubs", "Yew", "", -1234.0);      // negative price
    list.SetItem("Stone", "Slab", "Big slab", 99.0);
    // A label equal to the name is written as an empty field, as for Ash, because reading fills
    // the name in again. The minus sign goes after the dollar sign, "$-12.34", the order in which
    // the reader understands a negative price.
    EXPECT_EQ(Written(list), "Trees\tAsh\t\t$12.50\n"
                             "Shrubs\tBox\tHedge box\t$0.00\n"
                             "Shrubs\tYew\t\t$-12.34\n"
                             "Stone\tSlab\tBig slab\t$0.99\n");

    PriceList empty;
    empty.SetItem("Trees", "Oak", "", 0.0);
    EXPECT_EQ(Written(empty), "") << "a list without prices or labels writes nothing";
}

TEST_F(PriceListTest, AWrittenListReadsBackTheSameNegativePricesIncluded)
{
    // A fixed seed makes the same 50 lists in each run, so a failure reported for a round can be
    // repeated.
    std::mt19937 random(4242);
    for (int round = 0; round < 50; ++round) {
        PriceList list;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const std::string category = "Cat" + std::to_string(random() % 5);
            // Five categories and sixty names, half of them differing from the others just in the
            // case of the first letter, for up to 40 items: names that compare almost equal and
            // repeated names both turn up. A repeat overwrites the earlier item through SetItem.
            const std::string name = (random() % 2 ? "Item " : "item ") + std::to_string(random() % 30);
            const std::string label = random() % 3 == 0 ? std::string() : "Label " + std::to_string(random() % 9);
            // Whole cents from -1000000 to 1000000, that is from -$10,000.00 to $10,000.00, so two
            // decimals in the text lose nothing. The cast to a signed type comes before the
            // subtraction; the generator's unsigned result would wrap round below zero.
            const double price = static_cast<double>(static_cast<int32_t>(random() % 2000001) - 1000000);
            list.SetItem(category, name, label, price);
        }
        const PriceList read = Parsed(Written(list));
        // What was written comes back; an item without label or price has nothing to say.
        std::vector<Row> expected;
        // The expected rows are built by the writer's own rule: an item with no label, or one
        // equal to its name, and no price is left out. A category whose items are all left out
        // disappears with them, since a category exists in the text through its items alone.
        for (const PriceCategory& category : list.GetCategories()) {
            for (const PriceItem& item : category.items) {
                if ((item.customDescription.empty() || item.customDescription == item.name) && item.unitPrice == 0.0)
                    continue;
                // An empty label comes back as the name, because the parser fills it in.
                expected.push_back({category.name, item.name,
                                    item.customDescription.empty() ? item.name : item.customDescription,
                                    item.unitPrice});
            }
        }
        EXPECT_EQ(Rows(read), expected) << "round " << round;
        // The two lists may differ in memory, one holding an empty label where the other holds the
        // name, yet both forms are written as an empty field, so the texts must match byte for
        // byte.
        EXPECT_EQ(Written(read), Written(list));
    }
}

TEST_F(PriceListTest, TabsAndLineEndsInsideNamesDoNotBreakTheLines)
{
    PriceList list;
    // A tab would start a new field and a line feed a new line, so the writer puts one space in
    // place of each. This loses the original character: the item reads back as "Oak tree".
    list.SetItem("Trees", "Oak\ttree", "Big\noak", 100.0);
    // A carriage return is dropped by the reader just before a line feed, and here a tab follows
    // each one, so it can be written unchanged and survives the round trip.
    list.SetItem("Trees\r", "Elm\r", "Tall\r", 200.0);
    const std::string text = Written(list);
    EXPECT_EQ(text, "Trees\tOak tree\tBig oak\t$1.00\nTrees\r\tElm\r\tTall\r\t$2.00\n");
    const std::vector<Row> read{{"Trees", "Oak tree", "Big oak", 100.0}, {"Trees\r", "Elm\r", "Tall\r", 200.0}};
    EXPECT_EQ(Rows(Parsed(text)), read) << "a carriage return inside a line is kept";
}

TEST_F(PriceListTest, AStreamThatTakesNoMoreFailsTheWrite)
{
    PriceList list;
    list.SetItem("Trees", "Oak", "", 100.0);
    list.SetItem("Trees", "Elm", "", 200.0);
    MemoryDataStream small;
    // "Trees\tOak\t\t$1.00\n" takes 17 bytes and the Elm line another 17. The first line fits into
    // 20 bytes and the second does not, so the failure comes in the middle of the list.
    small.Allocate(20);
    EXPECT_FALSE(list.WriteItems(small));
}

// ---- Files ----

TEST_F(PriceListTest, AListWrittenByPythonsCsvModuleLoads)
{
    // The rows mix what a spreadsheet may produce: a header, an empty row, a comma inside a field,
    // a fifth field, a repeated name and a price with the minus before the dollar sign. Opening
    // with newline='' keeps Python from changing the "\r\n" ends that the writer makes.
    ASSERT_TRUE(RunPython("import csv\n"
                          "rows = [\n"
                          "    ['Category', 'Default Description (do not modify)', 'Custom Description (or blank for "
                          "default)', 'Unit Price'],\n"
                          "    ['Trees', 'Oak', '', '$12.50'],\n"
                          "    ['Trees', 'Maple', 'Sugar maple', '30'],\n"
                          "    [],\n"
                          "    ['Landscaping', 'Mulch, cedar', 'Cedar mulch', '$4.25'],\n"
                          "    ['Landscaping', 'Gr\\u00fcn', '', '$0.99', 'a note'],\n"
                          "    ['Trees', 'Oak', 'Second oak', '$99'],\n"
                          "    ['Building', 'Deck boards', '', '-$1'],\n"
                          "]\n"
                          "with open('prices.lst', 'w', newline='', encoding='utf-8') as f:\n"
                          "    w = csv.writer(f, delimiter='\\t', lineterminator='\\r\\n')\n"
                          "    w.writerows(rows)\n"));
    PriceList list;
    ASSERT_TRUE(list.LoadFile(folder->Path("prices.lst")));
    // Nine rows become five items: the header and the empty row give none, the second Oak loses to
    // the first, and "-$1" is no number and gives 0. The note after the "$0.99" is ignored.
    const std::vector<Row> expected{
        {"Trees", "Oak", "Oak", 1250.0},
        {"Trees", "Maple", "Sugar maple", 3000.0},
        {"Landscaping", "Mulch, cedar", "Cedar mulch", 425.0},
        {"Landscaping", "Gr\xC3\xBCn", "Gr\xC3\xBCn", 99.0},
        {"Building", "Deck boards", "Deck boards", 0.0},
    };
    EXPECT_EQ(Rows(list), expected);
}

TEST_F(PriceListTest, PythonsCsvModuleReadsTheLinesWeWrite)
{
    PriceList list;
    list.SetItem("Trees", "Oak", "", 1250.0);
    list.SetItem("Landscaping", "Gr\xC3\xBCn", "Green, fresh", -99.0);
    // These are the item lines without a header, so the rows Python reads must be the two items
    // and nothing else.
    folder->Write("written.txt", Written(list));
    ASSERT_TRUE(RunPython("import csv\n"
                          "with open('written.txt', newline='', encoding='utf-8') as f:\n"
                          "    rows = list(csv.reader(f, delimiter='\\t'))\n"
                          "assert rows == [['Trees', 'Oak', '', '$12.50'],\n"
                          "                ['Landscaping', 'Gr\\u00fcn', 'Green, fresh', '$-0.99']], rows\n"));
}

TEST_F(PriceListTest, LoadingSkipsTheHeaderAndAMissingFileLeavesTheList)
{
    folder->Write("one.lst", "Header\tline\tof\tany text\r\nTrees\tOak\t\t$1\r\n");
    // No line end follows, so the header runs to the end of the file and nothing is left to parse.
    folder->Write("header-only.lst", "Category\tDefault\tCustom\tUnit Price");
    folder->Write("empty.lst", "");
    PriceList list;
    ASSERT_TRUE(list.LoadFile(folder->Path("one.lst")));
    EXPECT_EQ(Rows(list), (std::vector<Row>{{"Trees", "Oak", "Oak", 100.0}}));

    // A failed load must return before it clears anything, so the user keeps the list on screen
    // when a file has gone.
    EXPECT_FALSE(list.LoadFile(folder->Path("missing.lst")));
    EXPECT_EQ(Rows(list), (std::vector<Row>{{"Trees", "Oak", "Oak", 100.0}})) << "untouched";

    EXPECT_TRUE(list.LoadFile(folder->Path("header-only.lst")));
    EXPECT_TRUE(list.IsEmpty());
    // The load before this left the list empty, so an item is put in first; without it the check
    // after the next load would pass even if an empty file changed nothing.
    list.SetItem("A", "b", "", 1.0);
    EXPECT_TRUE(list.LoadFile(folder->Path("empty.lst")));
    EXPECT_TRUE(list.IsEmpty());

    // Without a data file system the file is read from disk all the same.
    files.reset();
    // The pointer is null from here on, and loading has to manage with the plain path.
    EXPECT_TRUE(list.LoadFile(folder->Path("one.lst")));
    EXPECT_EQ(list.GetCategories().size(), 1u);
}

TEST_F(PriceListTest, TheDefaultListIsInThePriceListFolderOrTheHomeFolder)
{
    const std::string inDocuments =
        folder->Path("user/Documents") + "/Brellow Tavik/Price Lists/Default Price List.lst";
    EXPECT_EQ(PriceList::DefaultFilePath(), inDocuments);
    PriceList list;
    list.SetItem("Kept", "as it was", "", 5.0);
    // No file exists there yet. As with LoadFile, the failure leaves the current items in place,
    // which the next line checks.
    EXPECT_FALSE(list.LoadDefault());
    EXPECT_EQ(list.GetCategories().at(0).name, "Kept");

    folder->Write("user/Documents/Brellow Tavik/Price Lists/Default Price List.lst", "head\nTrees\tOak\t\t$3\n");
    EXPECT_TRUE(list.LoadDefault());
    EXPECT_EQ(Rows(list), (std::vector<Row>{{"Trees", "Oak", "Oak", 300.0}}));

    // The user folders hold the address of this flag, so the answer changes at once without
    // setting anything up again.
    documentsNamed = false;
    // The name is joined with no slash, so the home folder's path brings its own at the end. In
    // this fixture it is the scratch folder itself, where the next line writes the file.
    EXPECT_EQ(PriceList::DefaultFilePath(), HomeFolder() + "Default Price List.lst");
    folder->Write("Default Price List.lst", "head\nShrubs\tBox\t\t$1\n");
    EXPECT_TRUE(list.LoadDefault());
    EXPECT_EQ(Rows(list), (std::vector<Row>{{"Shrubs", "Box", "Box", 100.0}}));
}

// ---- Lookup and editing ----

TEST_F(PriceListTest, FindingSettingAndMergingItems)
{
    PriceList list = Parsed("Trees\tOak\t\t$1\nShrubs\tBox\t\t$2\n");
    PriceCategory unrelated;
    // Starts at an unrelated category so that both outcomes below prove that FindItem wrote to it:
    // the category when just the item is missing, null when the category is missing as well. A
    // caller may therefore rely on it after a failed lookup.
    PriceCategory* category = &unrelated;
    EXPECT_EQ(list.FindItem("Trees", "oak", &category), nullptr);
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->name, "Trees");
    EXPECT_EQ(list.FindItem("Bushes", "Box", &category), nullptr);
    EXPECT_EQ(category, nullptr);
    PriceItem* oak = list.FindItem("Trees", "Oak");
    ASSERT_NE(oak, nullptr);
    EXPECT_EQ(oak->unitPrice, 100.0);
    EXPECT_EQ(list.FindCategory("Shrubs")->items.size(), 1u);
    EXPECT_EQ(list.FindCategory("shrubs"), nullptr);

    // SetItem overwrites the description and price of an item that exists and keeps its place in
    // the order. Unlike Parse, it stores an empty description as it is and does not put the name
    // there.
    list.SetItem("Trees", "Oak", "", 150.0);
    EXPECT_EQ(list.FindItem("Trees", "Oak")->customDescription, "") << "set as given";
    EXPECT_EQ(list.FindItem("Trees", "Oak")->unitPrice, 150.0);
    // An unknown category is added at the end, followed by its item.
    list.SetItem("Water", "Pump", "Small pump", 4000.0);
    EXPECT_EQ(list.GetCategories().back().name, "Water");

    PriceList edits;
    edits.SetItem("Shrubs", "Box", "Boxwood", 250.0);
    edits.SetItem("Paths", "Gravel", "", 30.0);
    // Items found in both lists take the description and price of the edits and stay where they
    // are; the others are added behind. Box changes in place, while Paths comes last although it
    // was set in a different list.
    list.MergePrices(edits);
    const std::vector<Row> expected{{"Trees", "Oak", "", 150.0},
                                    {"Shrubs", "Box", "Boxwood", 250.0},
                                    {"Water", "Pump", "Small pump", 4000.0},
                                    {"Paths", "Gravel", "", 30.0}};
    EXPECT_EQ(Rows(list), expected);
    // Here the list being read is also the one being changed, so an implementation that added to
    // it while walking it would upset its own loop.
    list.MergePrices(list);
    EXPECT_EQ(Rows(list), expected) << "merging a list into itself changes nothing";

    // Copies are deep.
    PriceList copy = list;
    // One change to an existing item and one new item: the first would show up in the original if
    // items were shared, the second if the category were.
    copy.SetItem("Trees", "Oak", "changed", 1.0);
    copy.SetItem("Trees", "New", "", 1.0);
    EXPECT_EQ(Rows(list), expected);
    EXPECT_NE(copy.FindItem("Trees", "New"), nullptr);
    EXPECT_EQ(list.FindItem("Trees", "New"), nullptr);
}

TEST_F(PriceListTest, MaterialQuantitiesAccumulateAndTakeThePriceListsDescriptionAndPrice)
{
    const PriceList prices = Parsed("Fences\tPicket\tWhite picket\t$3.00\nPlants\tRose\t\t$5\n");
    PriceList materials;
    // The quantities are in inches for unit kind 1, and the description and price are looked up in
    // the price list by category and name.
    materials.AddMaterialItem(prices, "Fences", "Picket", 120.0f, 1);
    // The same category and name add to the item already there, 120 + 4 = 124. The differing unit
    // kind 5 is disregarded and does not make a second item.
    materials.AddMaterialItem(prices, "Fences", "Picket", 4.0f, 5);
    materials.AddMaterialItem(prices, "Plants", "Rose", 1.0f, 0);
    materials.AddMaterialItem(prices, "Plants", "Rose", 1.0f, 0);
    // Plants is in the price list but Tulip is not, and for Boulder the whole category is missing.
    // Both are still counted, under their own name and with a price of 0, so the user sees the
    // material and can price it.
    materials.AddMaterialItem(prices, "Plants", "Tulip", 3.0f, 0);
    materials.AddMaterialItem(prices, "Rocks", "Boulder", 2.0f, 0);

    const PriceItem* picket = materials.FindItem("Fences", "Picket");
    ASSERT_NE(picket, nullptr);
    EXPECT_EQ(picket->quantity, 124.0f);
    EXPECT_EQ(picket->unitKind, 1) << "the first contribution's unit kind stays";
    EXPECT_EQ(picket->customDescription, "White picket");
    EXPECT_EQ(picket->unitPrice, 300.0);
    const PriceItem* rose = materials.FindItem("Plants", "Rose");
    EXPECT_EQ(rose->quantity, 2.0f);
    EXPECT_EQ(rose->customDescription, "Rose") << "the price list's own (parsed) description";
    const PriceItem* tulip = materials.FindItem("Plants", "Tulip");
    EXPECT_EQ(tulip->customDescription, "Tulip");
    EXPECT_EQ(tulip->unitPrice, 0.0);
    EXPECT_EQ(materials.GetCategories().back().name, "Rocks");

    // A price-list item set without a description gives an empty one.
    PriceList bare;
    bare.SetItem("Plants", "Fern", "", 75.0);
    PriceList fromBare;
    // The item is found, so its empty description is taken over as it stands. The name is the
    // substitute just for items the price list lacks, as with Tulip above.
    fromBare.AddMaterialItem(bare, "Plants", "Fern", 1.0f, 0);
    EXPECT_EQ(fromBare.FindItem("Plants", "Fern")->customDescription, "");
    EXPECT_EQ(fromBare.FindItem("Plants", "Fern")->unitPrice, 75.0);
}

// ---- Totals ----

TEST_F(PriceListTest, FencesArePricedByTheDisplayedLength)
{
    MemorySettingsStore store;
    // The lists are not handed these settings, yet the metric flag set on them decides how lengths
    // are counted. The store is declared first so that it outlives the settings that refer to it.
    Settings settings(store);
    struct Case
    {
        bool metric;
        float inches;
        double unitPrice;
        // In cents, and made from the quantity as displayed, not from the exact length. For 124
        // inches that is 10 ft times 300 = 3000, where the exact 10.33 ft would give 3100.
        double cost;
        const char* money;
    };
    const Case cases[] = {
        {false, 124.0f, 300.0, 3000.0, "$30.00"}, // 10'4" rounds to 10 ft
        {false, 126.0f, 300.0, 3300.0, "$33.00"}, // 10'6" rounds up to 11 ft
        {true, 124.0f, 300.0, 930.0, "$9.30"},    // 3.1496 m shows as 3.1 m
        {true, 126.0f, 300.0, 960.0, "$9.60"},    // 3.2004 m shows as 3.2 m
        {false, 5.0f, 300.0, 0.0, "$0.00"},       // under half a foot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inches) + (c.metric ? " metric" : " imperial"));
        // Set before either list is made, so the price and the cost of a case are both in the
        // case's unit system.
        settings.SetMetric(c.metric);
        PriceList prices;
        prices.SetItem("Fences", "Picket", "", c.unitPrice);
        PriceList materials;
        materials.AddMaterialItem(prices, "Fences", "Picket", c.inches, 1);
        materials.ComputeTotals();
        const PriceItem& item = materials.GetCategories()[0].items[0];
        // Metric lengths such as 3.1 have no exact binary form, so 3.1 times 300 is compared with
        // a small tolerance. The text on the next line must still match exactly.
        EXPECT_NEAR(item.cost, c.cost, 1e-9);
        EXPECT_EQ(FormatMoney(item.cost, true), c.money);
        EXPECT_NEAR(materials.GetTotal(), c.cost, 1e-9);
    }
}

TEST_F(PriceListTest, TotalsSumTheCostsOfEveryKind)
{
    MemorySettingsStore store;
    Settings settings(store);
    // Prices in cents are 500, 50, 2000 and 200, each per piece, square foot, cubic foot or foot
    // according to the unit kind its material is added with below.
    PriceList prices = Parsed("Plants\tRose\t\t$5\nGround\tSod\t\t$0.50\nGround\tSoil\t\t$20\nFences\tRail\t\t$2\n");
    PriceList materials;
    materials.AddMaterialItem(prices, "Plants", "Rose", 3.0f, 0);        // 3 pieces
    // Areas are kept in square inches and volumes in cubic inches, so the factors 144 and 1728
    // turn feet into what the list stores.
    materials.AddMaterialItem(prices, "Ground", "Sod", 144.0f * 100, 5); // 100 sq ft
    materials.AddMaterialItem(prices, "Ground", "Soil", 1728.0f * 2, 6); // 2 cu ft
    materials.AddMaterialItem(prices, "Fences", "Rail", 12.0f * 7, 1);   // 7 ft
    materials.ComputeTotals();
    const std::vector<PriceCategory>& categories = materials.GetCategories();
    // Worked through: 3 x 500 = 1500 for the plants, 100 x 50 + 2 x 2000 = 9000 for the ground, 7
    // x 200 = 1400 for the fences, and 11900 together.
    EXPECT_EQ(categories[0].subtotal, 1500.0);
    EXPECT_EQ(categories[1].items[0].cost, 5000.0);
    EXPECT_EQ(categories[1].items[1].cost, 4000.0);
    EXPECT_EQ(categories[1].subtotal, 9000.0);
    EXPECT_EQ(categories[2].subtotal, 1400.0);
    EXPECT_EQ(materials.GetTotal(), 11900.0);

    // Computing again gives the same, not twice as much.
    materials.ComputeTotals();
    // The subtotals and the total must start from zero on each call. Adding to the old values
    // would give 23800 here.
    EXPECT_EQ(materials.GetTotal(), 11900.0);
    // A huge cost prints at the money limit.
    materials.SetItem("Plants", "Rose", "", 1e9);
    // SetItem changed the price and left the quantity of 3, so the cost is 3e9 cents, or
    // $30,000,000.00. The item holds the full value; FormatMoney limits what is printed.
    materials.ComputeTotals();
    EXPECT_EQ(FormatMoney(materials.FindItem("Plants", "Rose")->cost, true), "$9999999.99");
}

// ---- Saving and exporting ----

// The program's message boxes of a test, kept.
class RecordedBoxes
{
public:
    // The callback keeps a pointer to this object, so it has to stay where it was made while boxes
    // may be shown. Each box is answered with OK and its text is added to texts.
    RecordedBoxes()
        : boxes([this](const std::string& text, uint32_t, QWidget*) {
              texts.push_back(text);
              return App::kIdOk;
          })
    {
        install.Install(&boxes);
    }

    std::vector<std::string> texts;

private:
    // The order of the members matters: texts is built before the callback that fills it, and
    // install, declared last, is destroyed first, while the boxes it points to still exist.
    AnsweringMessageBoxes boxes;
    ScopedInstall<MessageBoxHost> install;
};

// The files of a folder, hidden ones included.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a directory is walked is unspecified, so the names are sorted before
    // tests compare them with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PriceListTest, ASavedListHasTheHeaderAndReadsBackTheSame)
{
    PriceList list;
    list.SetItem("Trees", "Oak", "", 1250.0);
    list.SetItem("Trees", "Maple", "Sugar maple", 0.0);
    list.SetItem("Trees", "Elm", "Elm", 0.0); // carries nothing: not written
    list.SetItem("Landscaping", "Mulch", "Mulch", -300.0);
    ASSERT_TRUE(list.SaveFile(folder->Path("saved.lst")));
    // Quoting is switched off because the file has none: a quotation mark would be an ordinary
    // character. The expected rows show the file's own rules, with Elm missing and the Mulch
    // label, equal to its name, left blank.
    ASSERT_TRUE(RunPython("import csv\n"
                          "with open('saved.lst', newline='', encoding='utf-8') as f:\n"
                          "    rows = list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
                          "assert rows == [\n"
                          "    ['Category', 'Default Description (do not modify)',\n"
                          "     'Custom Description (or blank for default)', 'Unit Price (imperial units)'],\n"
                          "    ['Trees', 'Oak', '', '$12.50'],\n"
                          "    ['Trees', 'Maple', 'Sugar maple', '$0.00'],\n"
                          "    ['Landscaping', 'Mulch', '', '$-3.00'],\n"
                          "], rows\n"));
    PriceList read;
    ASSERT_TRUE(read.LoadFile(folder->Path("saved.lst")));
    // Oak was saved with an empty label and comes back with its name as the label, so the rows are
    // the same in meaning but not in every field.
    const std::vector<Row> expected{{"Trees", "Oak", "Oak", 1250.0},
                                    {"Trees", "Maple", "Sugar maple", 0.0},
                                    {"Landscaping", "Mulch", "Mulch", -300.0}};
    EXPECT_EQ(Rows(read), expected);
    // A list without prices or descriptions saves the header alone.
    ASSERT_TRUE(PriceList().SaveFile(folder->Path("empty.lst")));
    EXPECT_EQ(folder->Read("empty.lst"), "Category\tDefault Description (do not modify)\tCustom Description (or blank "
                                         "for default)\tUnit Price (imperial units)\n");
}

// A price is per unit of the unit system the list was written in, which its header names; a list written before
// headers named one is in the system of the moment it is read. A price converted from the other system is written
// to the nearest cent.
TEST_F(PriceListTest, AListFileKeepsTheUnitSystemOfItsPrices)
{
    MemorySettingsStore store;
    Settings settings(store);
    struct Case
    {
        // The first line of the file. Its last field may name the unit system in brackets.
        const char* header;
        bool metricWhenRead;
        // What ArePricesMetric must answer after loading. It follows the header where that names a
        // system and the setting at the time of reading where it does not.
        bool pricesMetric;
    };
    // The first three cases read a list under the opposite setting, so the answer can come from
    // the header alone. The third has a carriage return before the line feed, which must not hide
    // the unit name. The last has an empty first line, which still counts as the header, so the
    // Sod line is read as an item.
    const Case cases[] = {
        {"Category\tDefault\tCustom\tUnit Price (metric units)", false, true},
        {"Category\tDefault\tCustom\tUnit Price (imperial units)", true, false},
        {"Category\tDefault\tCustom\tUnit Price (metric units)\r", false, true},
        {"Category\tDefault\tCustom\tUnit Price", true, true},
        {"Category\tDefault\tCustom\tUnit Price", false, false},
        {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        settings.SetMetric(c.metricWhenRead);
        folder->Write("units.lst", std::string(c.header) + "\nGround\tSod\t\t$4.50\n");
        PriceList read;
        ASSERT_TRUE(read.LoadFile(folder->Path("units.lst")));
        EXPECT_EQ(read.ArePricesMetric(), c.pricesMetric);
        // Loading notes the system and leaves the number alone: $4.50 stays 450 cents, whichever
        // setting is on.
        EXPECT_EQ(read.FindItem("Ground", "Sod")->unitPrice, 450.0);
        // Saved again, it names its system and reads back in it whatever the setting.
        ASSERT_TRUE(read.SaveFile(folder->Path("again.lst")));
        // The setting is turned against the list before it is read again. Had the save left the
        // unit system out of the header, the second load would take the setting and give the wrong
        // answer.
        settings.SetMetric(!c.pricesMetric);
        PriceList again;
        ASSERT_TRUE(again.LoadFile(folder->Path("again.lst")));
        EXPECT_EQ(again.ArePricesMetric(), c.pricesMetric);
    }
    PriceList converted;
    // Conversion between systems leaves fractions of a cent in memory. 2690.97 is written as
    // $26.91, and -2690.5, exactly between two cents, goes away from zero to $-26.91.
    converted.SetItem("Ground", "Sod", "", 2690.97);
    converted.SetItem("Ground", "Soil", "", -2690.5);
    EXPECT_EQ(Written(converted), "Ground\tSod\t\t$26.91\nGround\tSoil\t\t$-26.91\n");
}

// A list's costs count the quantities as its prices' unit system shows them, whatever the setting, and a price
// merged from a list of the other system is converted by its item's kind.
TEST_F(PriceListTest, CostsAndMergedPricesFollowTheListsUnitSystem)
{
    MemorySettingsStore store;
    Settings settings(store);
    // The order of the settings and the lists is the point of this test: the price list is made
    // while the display is imperial, the materials after it has become metric.
    settings.SetMetric(false);
    PriceList prices;
    prices.SetItem("Fences", "Picket", "", 300.0);
    settings.SetMetric(true);
    PriceList materials;
    // Clearing a list also puts it in the unit system of the current setting, metric by now.
    materials.Clear();
    EXPECT_TRUE(materials.ArePricesMetric());
    // From here on the materials hold two systems at once: their prices are per metre, but their
    // costs are counted in the price list's feet.
    materials.SetCostsMetric(prices.ArePricesMetric());
    // 126 inches: 10'6" shows as 11 ft at $3 a foot, whatever the display shows.
    materials.AddMaterialItem(prices, "Fences", "Picket", 126.0f, 1);
    materials.AddMaterialItem(prices, "Plants", "Rose", 2.0f, 0);
    materials.ComputeTotals();
    const PriceItem* picket = materials.FindItem("Fences", "Picket");
    // 300 cents a foot is 300 / 0.3048, about 984.25 cents a metre. The price is converted as the
    // item is added, since the two lists differ in system.
    EXPECT_NEAR(picket->unitPrice, 300.0 / 0.3048, 1e-3) << "per metre";
    // 126 inches are 10.5 ft, shown as 11, and 11 x 300 = 3300. Counting in metres would give 3.2
    // x 984.25, about $31.50, a different sum for the same fence.
    EXPECT_EQ(FormatMoney(picket->cost, true), "$33.00");
    // FindItem gives the item itself, so a price can be edited in place. Rose is not in the price
    // list yet and gets there by the merge that follows.
    materials.FindItem("Plants", "Rose")->unitPrice = 450.0;
    // Goes the other way, from the metric list into the imperial one: 984.25 x 0.3048 brings the
    // picket back to 300, while a piece price has no length in it and is taken over as it is.
    prices.MergePrices(materials);
    EXPECT_NEAR(prices.FindItem("Fences", "Picket")->unitPrice, 300.0, 1e-9);
    EXPECT_EQ(prices.FindItem("Plants", "Rose")->unitPrice, 450.0) << "pieces are pieces in either system";
}

TEST_F(PriceListTest, AnExportReadsAsASpreadsheetsTabSeparatedText)
{
    MemorySettingsStore store;
    Settings settings(store);
    PriceList prices = Parsed("Plants\tRose\tRed rose\t$5\nGround\tSod\t\t$0.50\nFences\tRail\t\t$2\n");
    PriceList materials;
    materials.AddMaterialItem(prices, "Plants", "Rose", 3.0f, 0);
    materials.AddMaterialItem(prices, "Plants", "Tulip", 12.0f, 0);
    materials.AddMaterialItem(prices, "Ground", "Sod", 144.0f * 100, 5);
    // 88 inches, to show that the quantity and the cost may seem to disagree: the export prints
    // 7'-4", but the cost counts the length rounded to whole feet, 7 x $2.00 = $14.00.
    materials.AddMaterialItem(prices, "Fences", "Rail", 12.0f * 7 + 4, 1);
    materials.AddMaterialItem(prices, "Fences", "Gold", 1.0f, 0);
    // The item is added first because that gives it its quantity of 1; SetItem then changes the
    // price to 2e11 cents. Both the unit price and the cost are beyond the money limit and print
    // as $9999999.99.
    materials.SetItem("Fences", "Gold", "", 2e11);
    // The totals are computed by the export itself.
    ASSERT_TRUE(materials.ExportMaterialList(folder->Path("list.txt")));
    // Each category is a heading row with the column titles beside its name, followed by its items
    // under their descriptions. Quotation marks are read literally, which the one in 7'-4" needs.
    ASSERT_TRUE(RunPython("import csv\n"
                          "with open('list.txt', newline='', encoding='utf-8') as f:\n"
                          "    rows = list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
                          "expected = [\n"
                          "    ['Plants', 'Quantity', 'Unit Price', 'Cost'],\n"
                          "    ['Red rose', '3', '$5.00', '$15.00'],\n"
                          "    ['Tulip', '12', '$0.00', '$0.00'],\n"
                          "    ['Ground', 'Quantity', 'Unit Price', 'Cost'],\n"
                          "    ['Sod', '100 sq ft', '$0.50', '$50.00'],\n"
                          "    ['Fences', 'Quantity', 'Unit Price', 'Cost'],\n"
                          "    ['Rail', \"7'-4\\\"\", '$2.00', '$14.00'],\n"
                          "    ['Gold', '1', '$9999999.99', '$9999999.99'],\n"
                          "]\n"
                          "assert rows == expected, rows\n"));
    // An empty list exports an empty file.
    ASSERT_TRUE(PriceList().ExportMaterialList(folder->Path("empty.txt")));
    EXPECT_EQ(folder->Read("empty.txt"), "");
}

// A write cut short: the first write of a save takes half the bytes, the disk is full for the next.
int g_writes = 0;
// Has the signature of write() so that it can take its place. A short count is a legal answer, so
// the saving code has to come back for the rest, and it is that second call which fails.
ssize_t ShortWrite(int fd, const void* data, size_t size)
{
    // The counter goes up on every call, so it has to be set to 0 before each save. A single byte
    // cannot be halved, so such a write fails at once.
    if (++g_writes == 1 && size > 1)
        return ::write(fd, data, size / 2);
    // The caller learns the reason from errno, so it is set before the failing return value is
    // given.
    errno = ENOSPC;
    return -1;
}

// A file system mounted read-only: no file can be made in it.
int ReadOnlyOpen(const char*, int, mode_t)
{
    errno = EROFS;
    return -1;
}

// A description or category of a price list that begins as a formula begins ("=", "+", "-", "@") is text in the
// spreadsheet: the export writes it with a leading apostrophe. The ".lst" price list keeps it as it is.
TEST_F(PriceListTest, AnExportWritesTextThatBeginsAsAFormulaWithALeadingApostrophe)
{
    MemorySettingsStore store;
    Settings settings(store);
    // The labels start with each of the four signs in turn, and the category starts with one too.
    // The last two lines must stay unchanged: a dash further inside the text starts nothing, and
    // '=1 already has its apostrophe and gets no second one.
    PriceList prices = Parsed("=cmd|' /C calc'!A0\tLink\t=HYPERLINK(\"http://example.invalid\",\"Open\")\t$1\n"
                              "=cmd|' /C calc'!A0\tPlus\t+1+1\t$2\n"
                              "=cmd|' /C calc'!A0\tMinus\t-2+3\t$3\n"
                              "=cmd|' /C calc'!A0\tAt\t@SUM(A1)\t$4\n"
                              "Plants\tRose\tRed rose - climbing\t$5\n"
                              "Plants\tQuoted\t'=1\t$6\n");
    PriceList materials;
    // Every item goes in once with a quantity of 1, so each cost in the export equals its unit
    // price.
    for (const PriceCategory& category : prices.GetCategories())
        for (const PriceItem& item : category.items)
            materials.AddMaterialItem(prices, category.name, item.name, 1.0f, 0);
    ASSERT_TRUE(materials.ExportMaterialList(folder->Path("list.txt")));
    // The labels contain quotation marks, so the reader takes them literally. The final assert
    // tests for a nonempty field as well, because in Python an empty string is contained in every
    // string and an empty field would otherwise be reported.
    ASSERT_TRUE(RunPython("import csv\n"
                          "with open('list.txt', newline='', encoding='utf-8') as f:\n"
                          "    rows = list(csv.reader(f, delimiter='\\t', quoting=csv.QUOTE_NONE))\n"
                          "expected = [\n"
                          "    [\"'=cmd|' /C calc'!A0\", 'Quantity', 'Unit Price', 'Cost'],\n"
                          "    ['\\'=HYPERLINK(\"http://example.invalid\",\"Open\")', '1', '$1.00', '$1.00'],\n"
                          "    [\"'+1+1\", '1', '$2.00', '$2.00'],\n"
                          "    [\"'-2+3\", '1', '$3.00', '$3.00'],\n"
                          "    [\"'@SUM(A1)\", '1', '$4.00', '$4.00'],\n"
                          "    ['Plants', 'Quantity', 'Unit Price', 'Cost'],\n"
                          "    ['Red rose - climbing', '1', '$5.00', '$5.00'],\n"
                          "    [\"'=1\", '1', '$6.00', '$6.00'],\n"
                          "]\n"
                          "assert rows == expected, rows\n"
                          "assert not any(field[:1] in '=+-@' and field for row in rows for field in row), rows\n"));
    // The price list's own file keeps the texts as they are.
    ASSERT_TRUE(prices.SaveFile(folder->Path("prices.lst")));
    PriceList read;
    ASSERT_TRUE(read.LoadFile(folder->Path("prices.lst")));
    EXPECT_EQ(Rows(read), Rows(prices));
    // Looks at the raw bytes, since an apostrophe added on saving and taken off on loading would
    // escape the comparison of rows. The line feed before the category pins it to the start of a
    // line.
    EXPECT_NE(folder->Read("prices.lst").find("\n=cmd|' /C calc'!A0\tLink\t=HYPERLINK("), std::string::npos);
}

TEST_F(PriceListTest, AFailedSaveTellsWhyAndKeepsTheOldFile)
{
    // The calls are listed in the order open, write, fsync, close, rename. Opening goes through a
    // lambda because ::open takes a variable argument list and does not convert to a pointer to a
    // function with three fixed parameters.
    const SafeSave::Calls cutShort = {
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }, ShortWrite, ::fsync,
        ::close, ::rename};
    // Just the opening is replaced. The save fails there, so the real calls behind it are present
    // to fill the table.
    const SafeSave::Calls readOnlySystem = {ReadOnlyOpen, ::write, ::fsync, ::close, ::rename};
    struct Case
    {
        const char* what;
        const char* file;
        // Null keeps the real system calls, for the cases that the file system itself can bring
        // about.
        const SafeSave::Calls* calls;
        // The text of the message box, with "%s" where the path goes.
        const char* message;
        // The error code in the log line; none when 0.
        const char* logged;
    };
    // The logged codes are in hexadecimal: 1E is 30, the value of EROFS on Linux, which
    // ReadOnlyOpen sets, and D is 13, EACCES. The cases without a code expect a message box and no
    // such log line.
    const Case cases[] = {
        {"a read-only file", "prices/readonly.lst", nullptr, "Error writing %s. The file is read-only.", "D"},
        {"a read-only file system", "prices/kept.lst", &readOnlySystem, "Error writing %s. The file is read-only.",
         "1E"},
        {"a folder that is not there", "no such folder/list.lst", nullptr, "Error opening %s", nullptr},
        {"a write cut short", "prices/kept.lst", &cutShort, "Error writing %s. Is disk full?", nullptr},
    };
    const std::string old = "Category\told\tbytes\tkept\n";
    services.CaptureLog(log);
    folder->Write("prices/readonly.lst", old);
    ::chmod(folder->Path("prices/readonly.lst").c_str(), 0444);
    folder->Write("prices/kept.lst", old);
    PriceList list;
    list.SetItem("Trees", "Oak", "", 1250.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Saving and exporting must fail in the same way, with the same message box, so every case
        // runs through both.
        for (const bool exported : {false, true}) {
            // Made anew for each run, so the check below sees the boxes of this save alone and can
            // demand exactly one.
            RecordedBoxes boxes;
            const std::string path = folder->Path(c.file);
            // Without this the export's first write would already be the third call or later and
            // would fail outright, and the half-finished write would be tried for the save alone.
            g_writes = 0;
            // The call returns the table that was in force, and that one is put back straight
            // after the save, before the checks, so the replaced calls touch no other file work.
            const SafeSave::Calls* previous = c.calls ? SafeSave::SetCallsForTests(c.calls) : nullptr;
            const bool saved = exported ? list.ExportMaterialList(path) : list.SaveFile(path);
            if (c.calls)
                SafeSave::SetCallsForTests(previous);
            EXPECT_FALSE(saved);
            std::string message = c.message;
            message.replace(message.find("%s"), 2, path);
            EXPECT_EQ(boxes.texts, std::vector<std::string>{message});
            // The log line names the error code and the path; the export's has no "=".
            const std::string line =
                c.logged ? std::string("Open error ") + c.logged + (exported ? ", file " : ", file = ") + path : "";
            EXPECT_EQ(log->CountLines(line), c.logged ? 1 : 0) << log->Text();
        }
    }
    // The old files are byte for byte as they were, and no temporary file is left beside them.
    EXPECT_EQ(folder->Read("prices/readonly.lst"), old);
    EXPECT_EQ(folder->Read("prices/kept.lst"), old);
    EXPECT_EQ(FilesIn(folder->Path("prices")), (std::vector<std::string>{"kept.lst", "readonly.lst"}));
}

TEST_F(PriceListTest, AFolderTheUserMayNotWriteIsToldAsAFileThatCannotBeOpened)
{
    // Permission bits do not hold back the superuser, so the save would succeed and the test would
    // fail for no fault of the program.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes every folder";
    // Writing a file into it creates the folder, and the file stays as the one entry the folder
    // should have at the end. The mode set next allows listing and entering but no new entries.
    folder->Write("locked/keep.txt", "x");
    ::chmod(folder->Path("locked").c_str(), 0555);
    RecordedBoxes boxes;
    PriceList list;
    EXPECT_FALSE(list.SaveFile(folder->Path("locked/new.lst")));
    ::chmod(folder->Path("locked").c_str(), 0755);
    // Writing was allowed again before these checks, because entries cannot be removed from a
    // folder without write permission and the scratch folder would be hard to clear away.
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Error opening " + folder->Path("locked/new.lst")});
    // Neither the new list nor a temporary file for it may have been made.
    EXPECT_EQ(FilesIn(folder->Path("locked")), std::vector<std::string>{"keep.txt"});
}

} // namespace
