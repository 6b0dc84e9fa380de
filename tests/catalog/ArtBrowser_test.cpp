// The artwork chooser: its folders and items, the grid's list (items with a preview file or imported, in name
// order), the categories and the initial category, the plant search, the information pane, the window's layout,
// the splitter, the preview timer, the choice and its placement, and damaged catalog folders.

#include "catalog/chooser/ArtBrowser.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <gtest/gtest.h>

#include "app/controls/ControlClock.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Splitter.h"
#include "app/controls/StaticText.h"
#include "app/controls/Toggle.h"
#include "app/controls/UIValues.h"
#include "app/shell/WindowPlacement.h"
#include "catalog/CatalogClasses.h"
#include "catalog/chooser/ArtCategories.h"
#include "catalog/chooser/ArtThumbnails.h"
#include "catalog/chooser/ItemNames.h"
#include "catalog/chooser/PlantInfoView.h"
#include "core/text/PathUtils.h"
#include "engine/preview/PreviewCache.h"
#include "platform/input/QtWheelSteps.h"
#include "platform/process/QtDesktopOpener.h"
#include "tests/app/dialogs/LabelFit.h"
#include "tests/catalog/ChooserFixture.h"

namespace {

using Strings = std::vector<std::string>;

constexpr int kModels = 3;
constexpr int kPictures = 0;
// The class id is the key under which a chooser remembers its category, so choosers opened with
// the same id share it and a different id starts without one.
constexpr int32_t kClass = 77;

// The folder of the listing's cases: a.ism, b.ism and c.ism with the previews of a (JPEG) and b (BMP) and a preview
// of d, which is no item, and an imported e.ism without a preview.
class ChooserTest : public ChooserFixture
{
protected:
    // The item c has neither a preview nor a place in the imported folder, which is why it counts
    // as an item and yet never reaches the grid's list.
    void WriteCatalog()
    {
        for (const char* item : {"data/cat/a.ism", "data/cat/b.ism", "data/cat/c.ism", "data/cat/imported/e.ism"})
            Touch(item);
        Picture("data/cat/preview/preview_a.jpg");
        Picture("data/cat/preview/preview_b.bmp");
        Picture("data/cat/preview/preview_d.bmp");
    }
    // The plant folder of the category cases: x (Trees), y (Other), z (annuals), an imported w.
    void WritePlants()
    {
        for (const char* item : {"x", "y", "z"}) {
            Touch(std::string("data/plant/") + item + ".ism");
            Picture(std::string("data/plant/preview/preview_") + item + ".bmp");
        }
        Touch("data/plant/imported/w.ism");
        // Columns are parted by tabs, and z leaves its botanical name and zones empty, so its row
        // still has all six fields. The item w has no row at all and falls under Imported only by
        // its folder.
        Inf("data/plant/plant.inf", "File\tCategories\tBotanical name\tZones\tMature age\tMature height\n"
                                    "x.ism\t\"Trees\"\tAcer rubrum\t\"3,4,5\"\t30\t540\n"
                                    "y.ism\t\"Other\"\tRosa canina\t\"1,2\"\t3\t60\n"
                                    "z.ism\t\"annuals\"\t\t\t1\t14\n");
    }
    // An empty current path opens the chooser with no item chosen. The folders need their trailing
    // separator, since what follows the last separator is not taken as part of the folder.
    std::unique_ptr<ArtBrowser> Open(int kind, const std::string& current, const Strings& folders,
                                     int32_t classId = kClass)
    {
        return std::make_unique<ArtBrowser>(nullptr, kind, current, folders, "Plants", classId);
    }
};

// Previews from a table of the test: each fetch costs the time the test gives it on the controls' clock.
class CostlyPreviews : public ChooserPreviews
{
public:
    bool IsBusy() override { return busy; }
    std::unique_ptr<PreviewRef> Fetch(int, const std::string& item) override
    {
        fetched.push_back(item);
        // The clock moves on inside the fetch, so a grid that reads the time before and after sees
        // the cost at once, without any real waiting. With 100 ms a fetch, three fetches take the
        // time from 1000 to 1300.
        now += costMs;
        return nullptr;
    }
    bool busy = false;
    uint32_t costMs = 100;
    uint32_t now = 1000;
    Strings fetched;
};

// The clock has no time of its own: it reads the time the previews have used up. The previews must
// therefore outlive it.
class TestClock : public ControlClock
{
public:
    explicit TestClock(const CostlyPreviews& source) : previews(source) {}
    uint32_t NowMs() override { return previews.now; }
    // A reference and not a copy, because a copy would keep the time of its making and the grid
    // would never see its budget run out.
    const CostlyPreviews& previews;
};

} // namespace

// ---- Listing

TEST_F(ChooserTest, TheGridShowsItemsWithAPreviewFileAndImportedItemsInNameOrder)
{
    WriteCatalog();
    auto chooser = Open(kModels, "", {"data\\cat\\"});
    ASSERT_EQ(chooser->GetFolders().size(), 2u) << "the imported folder holds a model";
    EXPECT_TRUE(PathHoldsFolder(chooser->GetFolders()[1], "data\\cat\\imported\\"));
    // The items are everything found in the folders, whether or not it can be shown: c is here
    // although the grid leaves it out.
    EXPECT_EQ(Titles(chooser->GetItems()), (Strings{"a", "b", "c", "e"}));
    // The filter drops c, which has no preview and is not imported, and keeps e, which has no
    // preview but is imported. The preview of d adds nothing because no item belongs to it.
    EXPECT_EQ(Titles(chooser->GetThumbnails()->GetPaths()), (Strings{"a", "b", "e"}));
    EXPECT_FALSE(chooser->IsPlantMode());

    // Both previews of an item list it twice; a folder without a trailing separator is its parent folder.
    Picture("data/cat/preview/preview_a.bmp");
    // The second, empty folder adds no items, so the only change from the first list is the
    // repeated a.
    auto again = Open(kModels, "", {"data\\cat\\", ""});
    EXPECT_EQ(Titles(again->GetThumbnails()->GetPaths()), (Strings{"a", "a", "b", "e"}));
    auto parent = Open(kModels, "", {"data\\cat"});
    EXPECT_TRUE(parent->GetItems().empty()) << "the folder part of data\\cat is data\\";
}

TEST_F(ChooserTest, NamesOfOneStemSortByTheirTrailingNumbers)
{
    // A plain text comparison would put Tree10 before tree2. Here the stem is compared without
    // regard to case and then the number as a number, so 2 comes before 10. A name without a
    // number counts as -1 and so stands ahead of its numbered fellows, as tree does before tree2.
    const struct
    {
        Strings given;
        Strings sorted;
    } cases[] = {
        {{"tree2.ism", "Tree10.ism", "tree.ism"}, {"tree.ism", "tree2.ism", "Tree10.ism"}},
        {{"chair10.ism", "chair2.ism"}, {"chair2.ism", "chair10.ism"}},
        {{"rose2.ism", "Rose.ism"}, {"Rose.ism", "rose2.ism"}},
        {{"b.ism", "A.ism", "c1.ism"}, {"A.ism", "b.ism", "c1.ism"}},
        {{"data\\x\\pot9.ism", "data\\y\\pot10.ism"}, {"data\\x\\pot9.ism", "data\\y\\pot10.ism"}},
    };
    for (const auto& c : cases) {
        Strings paths = c.given;
        SortItemNames(paths);
        EXPECT_EQ(paths, c.sorted) << testing::PrintToString(c.given);
    }
    EXPECT_EQ(TrailingNumber("chair10"), 10);
    EXPECT_EQ(TrailingNumber("7"), -1) << "the first character never counts";
    EXPECT_EQ(TrailingNumber("chair"), -1);
    // A number too large for 64 bits stops at the largest value instead of wrapping round, so a
    // very long run of digits still sorts last among its stem.
    EXPECT_EQ(TrailingNumber("a99999999999999999999999"), INT64_MAX);
    // Hostile names, whose comparisons need not agree with each other, sort into a permutation of themselves.
    std::mt19937 random(67);
    // The generator has a fixed seed, so a failure comes back with the same names on the next run.
    // The small alphabet makes short names that mix digits and letters and often repeat or differ
    // only in leading zeros.
    Strings hostile;
    const std::string alphabet = "ab1c09";
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        // The remainder runs from 0 to 5, so each name has one to six characters and is never
        // empty.
        const int length = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k)
            name += alphabet[random() % alphabet.size()];
        hostile.push_back(name + ".ism");
    }
    Strings sorted = hostile;
    SortItemNames(sorted);
    // Both lists are put into plain text order before they are compared, so this checks that no
    // name was lost, doubled or altered, and says nothing about the order SortItemNames gave. A
    // sort whose comparison contradicts itself has undefined behaviour in the standard library,
    // which is what these names would bring out.
    std::sort(hostile.begin(), hostile.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, hostile);
}

TEST_F(ChooserTest, CategoriesSortWithOtherLastThenImportedAllAndSearch)
{
    WritePlants();
    auto chooser = Open(kModels, "", {"data\\plant\\"});
    ASSERT_TRUE(chooser->IsPlantMode());
    ArtCategories* categories = chooser->GetCategories();
    // In plain byte order "Trees" would come before "annuals", because capitals precede small
    // letters, so the sort must ignore case. Imported is there because w lies in the imported
    // folder.
    EXPECT_EQ(categories->GetNames(), (Strings{"annuals", "Trees", "Other", "Imported", "All", "Search"}));
    // The toggle's text carries the dots but the category's name does not, so code that chooses
    // the category by name must pass "Search".
    EXPECT_EQ(categories->GetToggle(5)->text(), QStringLiteral("Search..."));
    EXPECT_EQ(chooser->GetCategory(), "All");
    EXPECT_TRUE(categories->GetToggle(4)->IsChecked());
    // The toggles stack under the heading, 3 pixels apart; "Search..." stands 6 pixels further off.
    chooser->show();
    // The size is set by hand to the one the layout gives the categories for a client of 700 by
    // 500, so the positions below do not depend on the window's own size.
    categories->resize(195, 468);
    const int step = categories->GetToggle(1)->y() - categories->GetToggle(0)->y();
    EXPECT_EQ(step, ArtCategories::kToggleHeight + ArtCategories::kToggleGap);
    EXPECT_EQ(categories->GetToggle(5)->y() - categories->GetToggle(4)->y(), step + 6);
    EXPECT_EQ(categories->GetToggle(0)->x(), 8 + 18);
    // The toggles leave 26 pixels free on both sides: 26 + 143 + 26 is the full width of 195.
    EXPECT_EQ(categories->GetToggle(0)->width(), 195 - 52);
    ExpectLabelsFit(*chooser);
    const QFontMetrics metrics(UIValues::Font());
    // Each text needs 12 pixels beyond its own width, so with toggles 143 pixels wide no text may
    // be wider than 131.
    for (size_t i = 0; i < categories->GetNames().size(); ++i)
        EXPECT_LE(metrics.horizontalAdvance(categories->GetToggle(static_cast<int>(i))->text()) + 12,
                  categories->GetToggle(static_cast<int>(i))->width());

    // A folder without resource information: one hidden "All", and every item shown.
    WriteCatalog();
    // The folder has no resource information, but e in its imported folder is enough to bring up a
    // second category beside All.
    auto plain = Open(kModels, "", {"data\\cat\\"});
    EXPECT_EQ(plain->GetCategories()->GetNames(), (Strings{"Imported", "All"}));
    Touch("data/bare/one.ism");
    Picture("data/bare/preview/preview_one.bmp");
    auto bare = Open(kModels, "", {"data\\bare\\"});
    ASSERT_EQ(bare->GetCategories()->GetNames(), (Strings{"All"}));
    EXPECT_TRUE(bare->GetCategories()->GetToggle(0)->isHidden());
    EXPECT_EQ(Titles(bare->GetThumbnails()->GetPaths()), (Strings{"one"}));
}

TEST_F(ChooserTest, TheItemsCategoryWinsOverTheRememberedOneUnlessItIsAlsoTheItems)
{
    WritePlants();
    // One item in two categories, so that the remembered one can be either of them. Their order in
    // the file matters to the case below: Trees is the second.
    Inf("data/shrub/shrub.inf", "File\tCategories\nboth.ism\t\"Shrubs, Trees\"\n");
    Touch("data/shrub/both.ism");
    {
        // The chooser is gone before the remembered category is read, so the value has to live
        // outside the window. The plant folder has no Shrubs category of its own, and the name is
        // remembered all the same.
        auto first = Open(kModels, "", {"data\\plant\\"});
        first->SetCategory("Shrubs");
    }
    EXPECT_EQ(ArtBrowser::RememberedCategory(kClass), "Shrubs");
    // The remembered Shrubs is not a category of x, so the item's own Trees is shown.
    EXPECT_EQ(Open(kModels, "data\\plant\\x.ism", {"data\\plant\\"})->GetCategory(), "Trees");
    EXPECT_EQ(ArtBrowser::RememberedCategory(kClass), "Shrubs") << "opening on a category chooses nothing";
    Open(kModels, "", {"data\\plant\\"})->SetCategory("Trees");
    // Trees is now the remembered category and both.ism belongs to it, so it is kept although
    // Shrubs stands first in the item's list.
    EXPECT_EQ(Open(kModels, "data\\shrub\\both.ism", {"data\\shrub\\"})->GetCategory(), "Trees");
    // Another class remembers its own.
    EXPECT_EQ(Open(kModels, "", {"data\\plant\\"}, kClass + 1)->GetCategory(), "All");
    // A chooser opened on the item shows its category, with the item chosen and OK enabled.
    auto chooser = Open(kModels, "DATA/PLANT/X.ISM", {"data\\plant\\"});
    EXPECT_EQ(chooser->GetCategory(), "Trees");
    EXPECT_EQ(Titles(chooser->GetThumbnails()->GetPaths()), (Strings{"x"}));
    EXPECT_EQ(chooser->GetThumbnails()->GetSelected(), 0) << "names that differ in case and separator meet";
    EXPECT_TRUE(chooser->GetOkButton()->isEnabled());
}

// ---- Search

TEST_F(ChooserTest, ThePlantSearchTable)
{
    ResourceItem rose;
    rose.name = "Climbing Rose";
    rose.tags = {"Shrubs"};
    // The values follow the columns after the categories: botanical name, zones, mature age and
    // mature height. The name and the tags are held apart from them.
    rose.values = {"Rosa setigera", "3,4,5", "5", "120"};
    ResourceItem none;
    // This record has no values at all, so a search on the botanical name or on zones must fail on
    // it without reading past the end of the list.
    none.name = "pond";
    none.tags = {"Imported"};
    // The case changes the record's fields directly, so UpdateAllFlags has to run after the change
    // to bring the flags that stand for "everything" into line with them.
    const auto search = [](auto change) {
        PlantSearch s;
        change(s);
        s.UpdateAllFlags();
        return s;
    };
    // Zones count from 1 and the array from 0, so zone 3 sets the entry at 2. All entries are
    // cleared first, because a new search has every zone set.
    const auto zonesOnly = [&](std::vector<int> zones) {
        return search([&](PlantSearch& s) {
            s.zones.fill(false);
            for (int zone : zones)
                s.zones[static_cast<size_t>(zone - 1)] = true;
        });
    };
    ResourceItem odd = rose;
    // An empty piece, a letter, a number beyond the range of int and a negative one: only the 3
    // may count. The bad pieces must be passed over without ending the reading or turning into
    // some other zone.
    odd.values[1] = "3,,x,99999999999,-1";
    ResourceItem outside = rose;
    // The values just outside the range of 1 to 11. The case searches for 1 and 11, which would
    // match if 0 and 12 were pulled to the nearest zone.
    outside.values[1] = "0,12";
    const struct
    {
        const char* name;
        // The table refers to the records above and does not copy them, so they must stay alive
        // and unchanged until the loop is done.
        const ResourceItem& record;
        PlantSearch search;
        bool matches;
    } cases[] = {
        {"everything, a record", rose, PlantSearch(), true},
        {"everything, no record", none, PlantSearch(), true},
        {"a common name", rose, search([](PlantSearch& s) { s.nameText = "ROSE"; }), true},
        {"another common name", rose, search([](PlantSearch& s) { s.nameText = "maple"; }), false},
        {"a botanical name", rose, search([](PlantSearch& s) { s.botanicalText = "setig"; }), true},
        {"a botanical name, no record", none, search([](PlantSearch& s) { s.botanicalText = "a"; }), false},
        {"zone 3 of 3,4,5", rose, zonesOnly({3}), true},
        {"zone 5 of 3,4,5", rose, zonesOnly({5}), true},
        {"zones 1, 2 and 6 of 3,4,5", rose, zonesOnly({1, 2, 6}), false},
        {"zones of 0 and 12", outside, zonesOnly({1, 11}), false},
        {"zone 3 of 3,,x,99999999999,-1", odd, zonesOnly({3}), true},
        {"zones 1 and 11 of 3,,x,99999999999,-1", odd, zonesOnly({1, 11}), false},
        {"a zone, no record", none, zonesOnly({3}), false},
        {"shrubs", rose, search([](PlantSearch& s) {
             // The five flags follow a fixed order in which the fourth is trees and the fifth
             // shrubs. The rose is tagged Shrubs, so this case matches and the next one, with only
             // the fourth set, does not.
             s.categories = {false, false, false, false, true};
         }),
         true},
        {"trees", rose, search([](PlantSearch& s) {
             s.categories = {false, false, false, true, false};
         }),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArtBrowser::PlantSearchMatches(c.record, c.search), c.matches) << c.name;
}

TEST_F(ChooserTest, SearchAppliesTheStoredSearchEachTimeItIsChosen)
{
    WritePlants();
    Touch("data/plant/imported/v.ism");
    auto chooser = Open(kModels, "", {"data\\plant\\"});
    PlantSearch search;
    search.nameText = "x";
    // The chooser takes the search from the settings at the moment the category is chosen, so the
    // record must be stored before SetCategory is called.
    settings->SetPlantSearch(search);
    chooser->SetCategory("Search");
    EXPECT_EQ(Titles(chooser->GetThumbnails()->GetPaths()), (Strings{"x"}));
    search.nameText = "v";
    settings->SetPlantSearch(search);
    // Written in small letters on purpose: category names meet without regard to case. The item v
    // has no record, so it is found by its file name alone.
    chooser->SetCategory("search");
    EXPECT_EQ(Titles(chooser->GetThumbnails()->GetPaths()), (Strings{"v"})) << "chosen again, the search refills";
    // Any other category chosen again changes nothing: the choice in the grid stays.
    chooser->SetCategory("All");
    chooser->GetThumbnails()->setFocus();
    // The point 10,10 lies in the first cell, so the press chooses item 0. That choice is the sign
    // to watch, since a refill would start the grid anew.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(chooser->GetThumbnails(), &press);
    ASSERT_EQ(chooser->GetThumbnails()->GetSelected(), 0);
    chooser->SetCategory("ALL");
    EXPECT_EQ(chooser->GetThumbnails()->GetSelected(), 0);
}

TEST_F(ChooserTest, SearchDotsAsksTheSearchAndCancelGoesBackToThePreviousCategory)
{
    WritePlants();
    auto chooser = Open(kModels, "", {"data\\plant\\"});
    ArtCategories* categories = chooser->GetCategories();
    // The ids given to OnToggle count from 1 while GetToggle counts from 0, so 2 is the toggle at
    // 1, Trees, and 6 below is the one at 5, Search.
    categories->OnToggle(2); // Trees
    ASSERT_EQ(chooser->GetCategory(), "Trees");
    // The answer has to be arranged first, because the toggle opens the dialog and comes back only
    // after it has closed.
    AnswerNextDialog([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    categories->OnToggle(6);
    EXPECT_EQ(chooser->GetCategory(), "Trees");
    EXPECT_TRUE(categories->GetToggle(1)->IsChecked());
    EXPECT_FALSE(categories->GetToggle(5)->IsChecked());
    // Search stores the dialog's record and applies it.
    AnswerNextDialog([](QWidget* dialog) {
        // The field is found by its object name, which is its control number as text. The blanks
        // around y show that the name is trimmed before it is stored.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("4291")))
            name->setText(QStringLiteral("  y  "));
        static_cast<QDialog*>(dialog)->accept();
    });
    categories->OnToggle(6);
    EXPECT_EQ(chooser->GetCategory(), "Search");
    EXPECT_EQ(settings->GetPlantSearch().nameText, "y");
    EXPECT_EQ(Titles(chooser->GetThumbnails()->GetPaths()), (Strings{"y"}));
}

// ---- The information pane

namespace {

// The pane's text and the character format at the start of a text in it.
struct PaneText
{
    QString text;
    QTextCharFormat FormatOf(const QString& piece, QTextDocument& document) const
    {
        QTextCursor cursor = document.find(piece);
        return cursor.isNull() ? QTextCharFormat() : cursor.charFormat();
    }
};

} // namespace

TEST_F(ChooserTest, ThePaneNamesThePlantItsCategoriesZonesAndMatureHeight)
{
    Touch("data/plant/Hosta.ism");
    Picture("data/plant/preview/preview_Hosta.bmp");
    Touch("data/plant/bare.ism");
    // The eleven zones are the whole range, so the pane shows "all" in place of the list. The
    // height is in inches: 360 / 12 gives 30 feet, and 360 * 2.54 cm gives the 9.14 m of the
    // metric case.
    Inf("data/plant/plant.inf",
        "File\tCategories\tBotanical name\tZones\tMature age\tMature height\n"
        "Hosta.ism\t\"Trees, Shrubs\"\tHosta sieboldiana\t\"1,2,3,4,5,6,7,8,9,10,11\"\t4\t360\n");
    auto chooser = Open(kModels, "data\\plant\\Hosta.ism", {"data\\plant\\"});
    PlantInfoView* pane = chooser->GetInfo();
    const QString text = pane->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Current Selection:\nHosta\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Botanical Name:\tHosta sieboldiana \n"))) << text.toStdString();
    // The pane names each category in the singular, so "Trees, Shrubs" of the file becomes "Tree,
    // Shrub".
    EXPECT_TRUE(text.contains(QStringLiteral("Category:\tTree, Shrub\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Planting Zones:\tall \n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Mature Height:\t30'"))) << text.toStdString();
    QTextDocument* document = pane->document();
    // The search finds the first match, which is the name under the header and not the botanical
    // name further down, so the format is that of the title.
    const QTextCharFormat title = document->find(QStringLiteral("Hosta")).charFormat();
    EXPECT_EQ(title.foreground().color(), QColor(100, 0, 0));
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(title.font().pixelSize(), 19) << "14 points at 96 dots an inch";
    const QTextCharFormat header = document->find(QStringLiteral("Current")).charFormat();
    EXPECT_TRUE(header.fontItalic());
    EXPECT_EQ(header.font().pixelSize(), 12);
    EXPECT_EQ(pane->palette().color(QPalette::Base), QColor(255, 255, 224));
    settings->SetMetric(true);
    // The unit is read when the pane is filled. Choosing the same item again fills it afresh,
    // which is what brings the new unit into the text.
    chooser->SelectItem("data\\plant\\Hosta.ism");
    EXPECT_TRUE(pane->toPlainText().endsWith(QStringLiteral("Mature Height:\t9.14m")))
        << pane->toPlainText().toStdString();
    settings->SetMetric(false);
    // No record: the header and the name only; nothing chosen: "(none)" and OK disabled.
    chooser->SelectItem("data\\plant\\bare.ism");
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("Current Selection:\nbare\n"));
    // An empty path takes the choice back, and with it the current item, the path text and the OK
    // button must all return to their empty state.
    chooser->SelectItem("");
    EXPECT_EQ(pane->toPlainText(), QStringLiteral("Current Selection: (none)\n"));
    EXPECT_FALSE(chooser->GetOkButton()->isEnabled());
    EXPECT_EQ(chooser->GetCurrentItem(), "");
    EXPECT_TRUE(chooser->GetPathText()->text().isEmpty());
}

TEST_F(ChooserTest, ALinkGoesToTheOpenerAsOneArgumentWhateverItsText)
{
    Touch("data/plant/Rose.ism");
    // The botanical name holds characters that a shell would act on. The link ends at the first
    // blank, so the quoted part after it is left out while the semicolon and the braces stay in.
    Inf("data/plant/plant.inf", "File\tCategories\tBotanical name\n"
                                "Rose.ism\t\"Shrubs\"\tsee www.example.org/rose;touch${IFS}x \"$(id)\"\n");
    std::vector<std::string> opened;
    // The replacement only records the target and reports success, so nothing is opened on the
    // desktop. The opener in use before is kept, so that it can be put back for later cases.
    const QtDesktopOpener::Opener previous = QtDesktopOpener::SetOpenerForTests([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    auto chooser = Open(kModels, "data\\plant\\Rose.ism", {"data\\plant\\"});
    chooser->resize(700, 550);
    chooser->show();
    PlantInfoView* pane = chooser->GetInfo();
    // Both forms of a link are found, with and without a scheme, and each ends at the next blank,
    // so "b", "c" and "d" belong to none.
    EXPECT_EQ(PlantInfoView::FindLinks(QStringLiteral("a www.x.org/b c https://y d")).size(), 2u);
    QTextCursor cursor = pane->document()->find(QStringLiteral("www.example.org"));
    ASSERT_FALSE(cursor.isNull());
    // Three characters into the link, so that the point taken from the cursor lies well inside its
    // text and not on its edge.
    cursor.setPosition(cursor.selectionStart() + 3);
    const QPoint at = pane->cursorRect(cursor).center();
    ASSERT_FALSE(pane->LinkTextAt(at).isEmpty());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), pane->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A text pane is a scroll area and gets its mouse events through its viewport, so the press
    // goes there, with the position in viewport coordinates.
    QApplication::sendEvent(pane->viewport(), &press);
    QtDesktopOpener::SetOpenerForTests(previous);
    EXPECT_EQ(opened, (Strings{"www.example.org/rose;touch${IFS}x"}));
}

// ---- The window

TEST_F(ChooserTest, TheLayoutAtAClientOf700By500)
{
    // The 138 is the height kept for the information pane. The bottom row takes 32 pixels, which
    // leaves 468. The pane starts at 468 - 138 = 330 and is 5 pixels shorter than its height, 133.
    // The splitter's 3 pixels lie above it at 327, where the grid ends.
    const ArtBrowser::Layout layout = ArtBrowser::LayoutFor(QSize(700, 500), 138);
    EXPECT_EQ(layout.ok, QRect(535, 473, 75, 24));
    EXPECT_EQ(layout.cancel, QRect(615, 473, 75, 24));
    EXPECT_EQ(layout.path, QRect(6, 474, 523, 19));
    EXPECT_EQ(layout.categories, QRect(0, 0, 195, 468));
    EXPECT_EQ(layout.info, QRect(195, 330, 505, 133));
    EXPECT_EQ(layout.splitter, QRect(196, 327, 505, 3));
    EXPECT_EQ(layout.grid, QRect(195, 0, 505, 327));
    // The two points bound the splitter's travel. Measured from 468, the first leaves the pane 138
    // pixels and the second, at 455, leaves it 13, the same limits the splitter case meets.
    EXPECT_EQ(layout.splitterLower, QPoint(195, 330));
    EXPECT_EQ(layout.splitterUpper, QPoint(700, 455));
    // A client smaller than the layout's least is laid out as the least.
    EXPECT_EQ(ArtBrowser::LayoutFor(QSize(10, 10), 138).ok, ArtBrowser::LayoutFor(QSize(255, 276), 138).ok);
}

TEST_F(ChooserTest, TheSplitterStopsAtItsLimitsAndTheNextChooserKeepsTheHeight)
{
    WriteCatalog();
    auto chooser = Open(kModels, "", {"data\\cat\\"});
    chooser->resize(700, 550);
    // The splitter reports a move as a command that carries its new top, so the case sends that
    // command to the window itself and needs no mouse.
    const auto drag = [&](int top) {
        ControlEvent moved(ControlEvent::kCommand, ArtBrowser::kSplitterId, 0, top, chooser->GetSplitter());
        QApplication::sendEvent(chooser.get(), &moved);
    };
    const int paneBottom = chooser->GetInfo()->geometry().top() + chooser->GetInfo()->height();
    drag(paneBottom - 60);
    EXPECT_EQ(ArtBrowser::GetInfoPaneHeight(), 60);
    // A top of 10 asks for a pane of almost the whole window and is held at the greatest height,
    // 138. The 549 below lies under the pane and is held at the least, 13.
    drag(10);
    EXPECT_EQ(ArtBrowser::GetInfoPaneHeight(), 138);
    drag(549);
    EXPECT_EQ(ArtBrowser::GetInfoPaneHeight(), 13);
    EXPECT_EQ(chooser->GetInfo()->height(), 13 - 5);
    // The first chooser must be gone before the next one opens, which shows that the height is
    // kept outside the window.
    chooser.reset();
    auto next = Open(kModels, "", {"data\\cat\\"});
    next->resize(700, 550);
    EXPECT_EQ(next->GetInfo()->height(), 13 - 5);
}

TEST_F(ChooserTest, ATickFetchesPreviewsWithinItsBudgetAndNoneWhileTheCacheIsBusy)
{
    // Imported items are listed without a preview file, so the folder needs no pictures to fill
    // the grid with ten entries.
    for (int i = 0; i < 10; ++i)
        Touch("data/many/imported/m" + std::to_string(i) + ".ism");
    CostlyPreviews previews;
    // Both replacements are in place before the chooser opens. The chooser is declared last and so
    // destroyed first, while the previews and the clock it uses are still alive.
    ScopedInstall<ChooserPreviews> previewsInstall(&previews);
    TestClock clock(previews);
    ScopedInstall<ControlClock> clockInstall(&clock);
    auto chooser = Open(kModels, "", {"data\\many\\"});
    ArtThumbnails* grid = chooser->GetThumbnails();
    ASSERT_EQ(grid->GetPaths().size(), 10u);
    grid->Tick();
    // The fetches all return null, and yet they count as loaded: an item without a picture is done
    // and is not asked for again.
    EXPECT_EQ(grid->GetLoadedCount(), 3u) << "100, 200 and 300 ms: the third ends the tick";
    previews.busy = true;
    grid->Tick();
    EXPECT_EQ(grid->GetLoadedCount(), 3u);
    previews.busy = false;
    // One fetch now costs more than the whole budget. The tick must still make it, or costly
    // previews would never load at all.
    previews.costMs = 1000;
    grid->Tick();
    EXPECT_EQ(grid->GetLoadedCount(), 4u) << "at least one a tick";
    // Four fetches for four loaded items: the busy tick made none and no item was fetched twice.
    EXPECT_EQ(Titles(previews.fetched), (Strings{"m0", "m1", "m2", "m3"}));
    // A refill starts again from the first item.
    chooser->SetCategory("Imported");
    EXPECT_EQ(grid->GetLoadedCount(), 0u);
}

TEST_F(ChooserTest, ADoubleClickConfirmsTheDataPathAndCancelKeepsTheCallersValue)
{
    WriteCatalog();
    auto chooser = Open(kModels, "", {"data\\cat\\"});
    chooser->resize(700, 550);
    chooser->show();
    ArtThumbnails* grid = chooser->GetThumbnails();
    // One cell's width plus 20 falls in the second column of the first row. The grid holds a, b
    // and e, so the item there is b.
    const QPoint second(grid->CellWidth() + 20, 20);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(second), grid->mapToGlobal(QPointF(second)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &doubleClick);
    EXPECT_EQ(chooser->result(), QDialog::Accepted);
    // The chosen item keeps its path relative to the data folder, while the path text shows the
    // absolute one. Callers store the first form.
    EXPECT_EQ(chooser->GetCurrentItem(), "data\\cat\\b.ism");
    EXPECT_EQ(chooser->GetPathText()->text().toStdString(), MakeAbsolutePath("data\\cat\\b.ism"));

    // Through the catalogue's entry: a click on another item, then Cancel, leaves the caller's item.
    CatalogDialogs dialogs;
    // The item goes in as the current choice and comes back as the result, so a cancelled dialog
    // must leave it untouched.
    std::string item = "data\\cat\\a.ism";
    AnswerNextDialog([](QWidget* dialog) {
        auto* browser = static_cast<ArtBrowser*>(dialog);
        browser->SelectItem("data\\cat\\b.ism");
        browser->reject();
    });
    EXPECT_FALSE(dialogs.ChooseArtwork(nullptr, kModels, {"data\\cat\\"}, "Models", kClass, item));
    EXPECT_EQ(item, "data\\cat\\a.ism");
    AnswerNextDialog([](QWidget* dialog) {
        auto* browser = static_cast<ArtBrowser*>(dialog);
        browser->SelectItem("");
        browser->OnOK();
        EXPECT_TRUE(browser->isVisible()) << "OK without an item does nothing";
        // An absolute path is accepted as the choice, and the caller still gets the data path
        // back, as the last check shows.
        browser->SelectItem(MakeAbsolutePath("data\\cat\\b.ism"));
        browser->OnOK();
    });
    EXPECT_TRUE(dialogs.ChooseArtwork(nullptr, kModels, {"data\\cat\\"}, "Models", kClass, item));
    EXPECT_EQ(item, "data\\cat\\b.ism");
}

TEST_F(ChooserTest, KeysMoveAChoiceTheWheelScrollsByRowsOrPagesAndAResizeShowsTheChoicesPage)
{
    // The names sort by number, so r10 comes after r9 and an item's place equals its number. The
    // loop below relies on this when it builds the expected title from the selected place.
    for (int i = 0; i < 30; ++i)
        Touch("data/rows/imported/r" + std::to_string(i) + ".ism");
    auto chooser = Open(kModels, "", {"data\\rows\\"});
    chooser->resize(690, 550);
    chooser->show();
    ArtThumbnails* grid = chooser->GetThumbnails();
    const ArtThumbnails::Metrics metrics = grid->GetGridMetrics();
    ASSERT_EQ(metrics.columns, 3);
    ASSERT_EQ(metrics.visibleRows, 2);
    ASSERT_EQ(metrics.totalRows, 10);
    const auto key = [grid](int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(grid, &press);
    };
    key(Qt::Key_Right);
    EXPECT_EQ(grid->GetSelected(), -1) << "keys do nothing before a choice";
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), grid->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid, &press);
    ASSERT_EQ(grid->GetSelected(), 0);
    // With three columns and two visible rows, Down adds 3 and PageDown 6. From 5, Down gives 8 in
    // row 2, so the grid scrolls by one to show rows 1 and 2. PageDown gives 14 in row 4 and
    // scrolls to 3. PageUp from 4 would give -2 and stops at 0, and so does Up from there.
    const struct
    {
        int key;
        int selected;
        int scroll;
    } moves[] = {{Qt::Key_Right, 1, 0},     {Qt::Key_Tab, 2, 0},   {Qt::Key_Down, 5, 0}, {Qt::Key_Down, 8, 1},
                 {Qt::Key_PageDown, 14, 3}, {Qt::Key_Left, 13, 3}, {Qt::Key_Up, 10, 3},  {Qt::Key_PageUp, 4, 1},
                 {Qt::Key_PageUp, 0, 0},    {Qt::Key_Up, 0, 0}};
    for (const auto& move : moves) {
        key(move.key);
        EXPECT_EQ(grid->GetSelected(), move.selected) << move.key;
        EXPECT_EQ(grid->GetScrollPosition(), move.scroll) << move.key;
        EXPECT_EQ(FileTitle(chooser->GetCurrentItem()), "r" + std::to_string(move.selected));
    }
    // The wheel: the desktop's lines a notch, or with page scrolling one page a notch, either way.
    const auto wheel = [grid](int delta) {
        QWheelEvent turn(QPointF(10, 10), grid->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &turn);
    };
    // The number of lines is fixed at three here, so the result does not depend on the settings of
    // the desktop the case runs on.
    const QtWheelSteps::ScrollLinesQuery previous = QtWheelSteps::SetScrollLinesQuery([] { return 3u; });
    wheel(-120);
    EXPECT_EQ(grid->GetScrollPosition(), 3);
    wheel(60);
    EXPECT_EQ(grid->GetScrollPosition(), 2) << "half a notch of three lines is one line";
    // A page is the two visible rows, so one notch down goes from 2 to 4 and one notch up goes
    // back to 2.
    QtWheelSteps::SetScrollLinesQuery([] { return QtWheelSteps::kPageScroll; });
    wheel(-120);
    EXPECT_EQ(grid->GetScrollPosition(), 4);
    wheel(120);
    EXPECT_EQ(grid->GetScrollPosition(), 2);
    QtWheelSteps::SetScrollLinesQuery(previous);
    // A resize shows the page of the choice again.
    chooser->resize(680, 560);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetScrollPosition(), 0);
}

TEST_F(ChooserTest, AnEmptyListShowsNoItemsFound)
{
    auto chooser = Open(kPictures, "", {"data\\nothing\\"});
    chooser->resize(700, 550);
    ArtThumbnails* grid = chooser->GetThumbnails();
    ASSERT_TRUE(grid->GetPaths().empty());
    // The picture is taken from Render, so the window need not be shown.
    const QImage picture = grid->Render();
    // The message's letters lie in the middle of the grid: elsewhere the grid is its background.
    QImage background(picture.size(), picture.format());
    {
        QPainter painter(&background);
        // The background is painted with the grid's own place on the screen as its origin, so that
        // it lines up pixel for pixel with the one behind the message. With another origin a
        // pattern would shift and count as letters.
        UISkin::Current().FillBackground(painter, background.rect(), UISkin::ScreenOrigin(grid));
    }
    int middle = 0;
    int corner = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == background.pixel(x, y))
                continue;
            // The box reaches just under 130 pixels to the left and right of the centre and 20
            // above and below. Any pixel that differs from the background is counted as inside or
            // outside it.
            const bool nearMiddle = std::abs(y - picture.height() / 2) < 20 && std::abs(x - picture.width() / 2) < 130;
            (nearMiddle ? middle : corner) += 1;
        }
    // The message must leave at least 100 changed pixels, so a grid that draws only its background
    // fails here and not on the corner count.
    EXPECT_GE(middle, 100);
    EXPECT_EQ(corner, 0);
}

TEST_F(ChooserTest, APlacementOf44BytesOnAScreenIsUsedAndAnyOtherIgnored)
{
    WriteCatalog();
    // The placement is stored before the chooser opens, since it is read on opening. The lambda
    // returns a copy of the geometry, because the chooser itself is gone when the line ends.
    const auto opened = [&](const std::vector<uint8_t>& stored) {
        store.SetBinary(Settings::kSection, ArtBrowser::kPlacementKey, stored);
        return Open(kModels, "", {"data\\cat\\"})->geometry();
    };
    WindowPlacement placement;
    placement.left = 40;
    placement.top = 30;
    // The right and bottom edges lie just past the window, so the width is right - left.
    // QRect::right() is one less and would not fit here.
    placement.right = 40 + 720;
    placement.bottom = 30 + 600;
    EXPECT_EQ(opened(placement.Encode()), QRect(40, 30, 720, 600));
    std::vector<uint8_t> short43 = placement.Encode();
    short43.pop_back();
    EXPECT_NE(opened(short43), QRect(40, 30, 720, 600));
    // The record is well formed and its size is usable, 1000 pixels wide, so only its place can be
    // the reason to ignore it.
    placement.left = -30000;
    placement.right = -29000;
    EXPECT_NE(opened(placement.Encode()).left(), -30000) << "off every screen";
    // Closing keeps the placement.
    auto chooser = Open(kModels, "", {"data\\cat\\"});
    chooser->setGeometry(50, 60, 700, 560);
    chooser->reject();
    std::vector<uint8_t> kept;
    ASSERT_TRUE(store.GetBinary(Settings::kSection, ArtBrowser::kPlacementKey, kept));
    WindowPlacement read;
    ASSERT_TRUE(WindowPlacement::Decode(kept, read));
    EXPECT_EQ(QRect(read.left, read.top, read.right - read.left, read.bottom - read.top), QRect(50, 60, 700, 560));
}

// ---- Damaged folders

TEST_F(ChooserTest, DamagedPreviewsListTheirItemWithoutAPicture)
{
    for (const char* item : {"unreadable", "empty", "cut", "long", "good"})
        Touch(std::string("data/bad/") + item + ".ism");
    // The file begins with the two letters that mark a bitmap, so a check of those alone would
    // take it for one.
    folder->Write("data/bad/preview/preview_unreadable.bmp", "BM this is no picture at all");
    Touch("data/bad/preview/preview_empty.bmp");
    std::vector<uint8_t> bytes;
    ImageCodec::Encode(Image32(112, 112, 0xFF808080u), ImageFileFormat::Bmp, bytes);
    // A third of the bytes keeps the header whole, which still promises 112 by 112 pixels, while
    // the pixel data ends early.
    bytes.resize(bytes.size() / 3);
    folder->WriteBytes("data/bad/preview/preview_cut.bmp", bytes);
    // This file is well formed and is damaged only in the sense of its shape: at 20000 pixels by 2
    // it is still expected to give no picture.
    Picture("data/bad/preview/preview_long.bmp", 0xFF204060u, 20000, 2);
    Picture("data/bad/preview/preview_good.bmp");
    auto chooser = Open(kModels, "", {"data\\bad\\"});
    ArtThumbnails* grid = chooser->GetThumbnails();
    ASSERT_EQ(Titles(grid->GetPaths()), (Strings{"cut", "empty", "good", "long", "unreadable"}));
    // A tick may end on its time budget before all five are loaded, so several are allowed. The
    // limit of ten turns a load that never finishes into a failed check instead of an endless
    // loop.
    for (int tick = 0; tick < 10 && grid->GetLoadedCount() < 5; ++tick)
        grid->Tick();
    ASSERT_EQ(grid->GetLoadedCount(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // A preview that could not be read still has its entry, only without data. Code that draws
        // the grid must therefore test the data as well as the pointer.
        const PreviewRef* preview = grid->GetPreview(i);
        ASSERT_NE(preview, nullptr);
        const bool good = FileTitle(grid->GetPaths()[i]) == "good";
        EXPECT_EQ(preview->GetData() != nullptr, good) << grid->GetPaths()[i];
    }
}

TEST_F(ChooserTest, AResourceInfoFileWithMissingColumnsGivesEmptyFields)
{
    Touch("data/plant/Fern.ism");
    Inf("data/plant/plant.inf", "File\tCategories\nFern.ism\t\"Perennials\"\n");
    // The path differs from the file in case and the folder uses forward slashes, yet the record
    // is found. The pane shows the name as it was asked for, "fern", and leaves out the lines of
    // the columns the file does not have.
    auto chooser = Open(kModels, "data\\plant\\fern.ism", {"data/plant/"});
    EXPECT_EQ(chooser->GetInfo()->toPlainText(), QStringLiteral("Current Selection:\nfern\nCategory:\tPerennial\n"));
}
