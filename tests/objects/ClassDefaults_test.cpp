// The class defaults beside the panels: every registered object class makes the rows of its edit panel (GetProps on
// a new object) and of its add panel (its default list) alike, row by row, but where the class's design gives the two
// panels different rows (listed below with the reason); and the "[DefaultProps]" block of a landscape reads the
// sets whose titles stand under their panels' ids as well as those earlier builds wrote under id 1.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/objects/Object.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Region.h"
#include "tests/objects/ClassDefaults.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

// Where a class's two panels differ by design. Rows of the ids in editOnly are in the edit panel alone, of the ids in
// addOnly in the add panel alone (the first row of the id); rows of the ids in differing are in both, with other
// captions, params or choosers (compared by id and type alone); reordered: the add panel shows the same rows in
// another order (compared in id order); addTitleId: the add panel's title id where it is not the edit panel's.
struct PanelDifference
{
    const char* className = "";
    const char* reason = "";
    std::vector<int32_t> editOnly = {};
    std::vector<int32_t> addOnly = {};
    std::vector<int32_t> differing = {};
    bool reordered = false;
    int32_t addTitleId = 0;
};

const PanelDifference kDifferences[] = {
    {.className = "Group",
     .reason = "the add tool's defaults hold the title alone, under the id of the Object list's title",
     .editOnly = {3, 4},
     .addTitleId = 1},
    {.className = "Accessory",
     .reason = "the add panel has the model, elevation and alignment; the edit panel adds the size, the turn, the "
               "proportions and the materials under its \"Advanced\" section and keeps its sections open",
     .editOnly = {7, 8, 9, 10, 11, 12, 13, 14, 15},
     .differing = {3}},
    {.className = "Column",
     .reason = "as the accessory's",
     .editOnly = {7, 8, 9, 10, 11, 12, 13, 14, 15},
     .differing = {3}},
    {.className = "Fountain",
     .reason = "as the accessory's",
     .editOnly = {7, 8, 9, 10, 11, 12, 13, 14, 15},
     .differing = {3}},
    {.className = "Waterfall",
     .reason = "as the accessory's",
     .editOnly = {7, 8, 9, 10, 11, 12, 13, 14, 15},
     .differing = {3}},
    {.className = "Fence",
     .reason = "the advanced style values and \"Save style...\" only over fences",
     .editOnly = {8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     .differing = {3}},
    {.className = "LotBoundary", .reason = "the area and the acres only over boundaries", .editOnly = {6, 7}},
    {.className = "JumpingJet",
     .reason = "the edit panel keeps the accessory's \"Scale evenly\" and shows the water's travel time",
     .editOnly = {14, 23}},
    {.className = "Light", .reason = "as the accessory's", .editOnly = {7, 8, 9, 10, 11, 12, 13, 14}, .differing = {3}},
    {.className = "Rock", .reason = "as the accessory's", .editOnly = {7, 8, 9, 10, 11, 12, 13, 14}, .differing = {3}},
    {.className = "Plant",
     .reason = "the edit panel adds the plant's turn, its information and its growth; its sections stay open",
     .editOnly = {12, 17, 18, 19, 20, 21, 22, 23, 24, 25},
     .differing = {3}},
    {.className = "TreeEditor",
     .reason = "the edit panel ends with the \"Save...\" button; the add panel shows the foliage's seed before its "
               "scales",
     .editOnly = {56},
     .reordered = true},
    {.className = "ShrubEditor", .reason = "as the tree designer's", .editOnly = {56}, .reordered = true},
    {.className = "Picture",
     .reason = "the add panel captions the picture's height \"Height\", the edit panel \"Length\"",
     .differing = {6}},
    {.className = "Path",
     .reason = "the add panel chooses among the path materials; the edit panel keeps the region's material row",
     .differing = {4}},
    {.className = "Stream",
     .reason = "the add panel chooses the stream's fill; the edit panel keeps the region's material row",
     .differing = {4}},
    {.className = "Edging", .reason = "the add panel has no \"Closed\" row", .editOnly = {5}},
    {.className = "RetWall",
     .reason = "the add panel has no \"Closed\" row and captions the cut's side \"Switch sides\" (the edit panel "
               "\"Reverse cut direction\"); the edit panel keeps its sections open under the class's name",
     .editOnly = {6},
     .differing = {3, 11, 15}},
    {.className = "HeightGrid",
     .reason = "the add panel has no sides (the tool draws them) and shows the points and the height before the point "
               "counts",
     .editOnly = {4, 5},
     .reordered = true},
    {.className = "PathGrader",
     .reason = "the add panel shows the height before the points as well: the add tool reads that one, and both count "
               "in the stored set",
     .addOnly = {7}},
    {.className = "Window",
     .reason = "the add panel takes the model's own size; the edit panel shows the width and the height",
     .editOnly = {5, 6}},
    {.className = "Door", .reason = "as the window's", .editOnly = {5, 6}},
    {.className = "BuildingLight", .reason = "as the window's", .editOnly = {5, 6}},
    {.className = "Slope",
     .reason = "the edit panel adds the angle and the grade its rise and run give",
     .editOnly = {7, 8}},
    {.className = "LiveviewCamera",
     .reason = "the add panel has neither \"Closed\" nor the view from the picked point",
     .editOnly = {5, 13}},
};

bool Contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A row as the two panels must agree on it: id, type, params (a number's unit, decimals, ranges and caption),
// label, chooser category and class; the value too where it is the caption (sections, toggles, buttons), and
// nothing but id and type for a row whose texts differ by design.
std::string RowText(const Prop& row, bool idAndTypeOnly)
{
    char head[64];
    std::snprintf(head, sizeof head, "%d/%u", row.id, row.type);
    if (idAndTypeOnly)
        return head;
    const bool captionValue =
        row.type == Prop::kTypeSection || row.type == Prop::kTypeToggle || row.type == Prop::kTypeButton;
    return std::string(head) + " [" + (captionValue ? row.value : "") + "] [" + row.params + "] [" + row.label + "] [" +
           row.extra + "] " + std::to_string(row.flags);
}

// The rows after the title: without the ids given (the first row of each when first is set), in id order when
// asked, as RowText gives them.
std::vector<std::string> Rows(const PropList& list, const std::vector<int32_t>& leftOut, bool first,
                              const PanelDifference* difference, bool byId)
{
    std::vector<Prop> rows(list.begin() + 1, list.end());
    for (const int32_t id : leftOut) {
        auto row = std::find_if(rows.begin(), rows.end(), [id](const Prop& p) { return p.id == id; });
        EXPECT_NE(row, rows.end()) << "no row " << id << " to leave out";
        if (row == rows.end())
            continue;
        if (first)
            rows.erase(row);
        else
            rows.erase(std::remove_if(rows.begin(), rows.end(), [id](const Prop& p) { return p.id == id; }),
                       rows.end());
    }
    if (byId)
        std::stable_sort(rows.begin(), rows.end(), [](const Prop& a, const Prop& b) { return a.id < b.id; });
    std::vector<std::string> texts;
    for (const Prop& row : rows)
        texts.push_back(RowText(row, difference && Contains(difference->differing, row.id)));
    return texts;
}

class ClassDefaultsTest : public HeadlessTerrainFixture
{
protected:
    void SetUp() override
    {
        InitClassesAsAtStartUp();
        HeadlessTerrainFixture::SetUp();
    }
    void TearDown() override
    {
        HeadlessTerrainFixture::TearDown();
        ClearClassDefaults();
    }
    std::string SaveText()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    bool OpenText(const std::string& text)
    {
        return scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "defaults.qdt");
    }
};

const PropList* DefaultsOf(int classId)
{
    for (const auto& set : GetDefaultPropSets())
        if (set->GetClassId() == classId)
            return set->GetList();
    return nullptr;
}

// The "[DefaultProps]" block of a landscape's text: the objects of an open get new handles, the defaults stay.
std::string DefaultsBlock(const std::string& text)
{
    const size_t block = text.find("\n[DefaultProps]=");
    const size_t end = text.find("\n[ViewSettings", block);
    return block == std::string::npos || end == std::string::npos ? std::string() : text.substr(block, end - block);
}

// The first line after the line `after` whose key is key gets the value.
std::string WithValue(std::string text, const std::string& after, const std::string& key, const std::string& value)
{
    const size_t start = text.find("\n" + after + "\n");
    const size_t line = text.find("\n" + key + "=", start);
    if (start == std::string::npos || line == std::string::npos)
        return text;
    const size_t end = text.find('\n', line + 1);
    return text.replace(line + 1, end - line - 1, key + "=" + value);
}

} // namespace

TEST_F(ClassDefaultsTest, EveryClassMakesItsEditPanelAsItsAddPanelButWhereItsDesignSaysOtherwise)
{
    std::set<std::string> met;
    int compared = 0;
    ClassTableEntry* entries = ClassTable::GetEntries();
    for (int i = 0; i < ClassTable::kClassCount; ++i) {
        if (!entries[i].CanCreate())
            continue;
        Control* created = ObjectTable::Get().CreateObject(i + 1);
        ASSERT_NE(created, nullptr);
        if (!created->IsSceneObject()) {
            ObjectTable::Get().DeleteObject(created);
            continue;
        }
        auto* object = static_cast<Object*>(created);
        const std::string className = object->GetClassName();
        SCOPED_TRACE(className);
        PropList edit;
        object->GetProps(edit);
        ObjectTable::Get().DeleteObject(created);
        const PropList* add = DefaultsOf(i + 1);
        if (!add) {
            // A class without default list has no add panel, and no edit panel either; but the compass, which no
            // tool adds, edits the landscape's settings of its size and angle.
            EXPECT_EQ(edit.IsEmpty(), className != "Compass");
            continue;
        }
        ++compared;
        const PanelDifference* difference = nullptr;
        for (const PanelDifference& d : kDifferences)
            if (className == d.className)
                difference = &d;
        if (difference)
            met.insert(className);
        SCOPED_TRACE(difference ? difference->reason : "no difference by design");
        ASSERT_FALSE(edit.IsEmpty());
        ASSERT_FALSE(add->IsEmpty());
        // The titles: "Add %s" and "Edit %s" of one name, under one id.
        EXPECT_EQ(edit[0].type, Prop::kTypeTitle);
        EXPECT_EQ((*add)[0].type, Prop::kTypeTitle);
        EXPECT_EQ((*add)[0].id, difference && difference->addTitleId ? difference->addTitleId : edit[0].id);
        ASSERT_EQ(edit[0].value.rfind("Edit ", 0), 0u) << edit[0].value;
        ASSERT_EQ((*add)[0].value.rfind("Add ", 0), 0u) << (*add)[0].value;
        EXPECT_EQ(edit[0].value.substr(5), (*add)[0].value.substr(4));
        const bool byId = difference && difference->reordered;
        EXPECT_EQ(Rows(edit, difference ? difference->editOnly : std::vector<int32_t>{}, false, difference, byId),
                  Rows(*add, difference ? difference->addOnly : std::vector<int32_t>{}, true, difference, byId));
    }
    EXPECT_GE(compared, 20) << "every class with a default list";
    for (const PanelDifference& d : kDifferences)
        EXPECT_TRUE(met.count(d.className)) << d.className << " is listed but was not met";
}

TEST_F(ClassDefaultsTest, ASetTitledUnderItsPanelsIdOpensAndSavesBackWithItsValues)
{
    const std::string saved = SaveText();
    // An area grader's set as its panel numbers it, with its amount changed, and a slope's rise in a set after it.
    ASSERT_NE(saved.find("\nCount=8\nID2=Add Area Grader\nID3=Options\nID5=1\nID4=100.000000\n"), std::string::npos);
    ASSERT_NE(saved.find("\nID2=Add Slope\n"), std::string::npos);
    const std::string file =
        WithValue(WithValue(saved, "ID2=Add Area Grader", "ID4", "55"), "ID2=Add Slope", "ID5", "90");
    ASSERT_NE(file, saved);
    int earlier = 0, stray = 0;
    (void)WithEarlierDefaultTitles(file, earlier, stray);
    EXPECT_EQ(earlier, 11) << "the sets of regions, area and path graders, slopes, height grids and maps and rock "
                              "borders are titled under id 2";
    EXPECT_EQ(stray, 0);

    ASSERT_TRUE(OpenText(file));
    // The add tools' defaults carry the file's values.
    EXPECT_FLOAT_EQ(AreaGrader::DefaultProps().GetFloat(AreaGrader::kPropAmount, 0.0f), 55.0f);
    EXPECT_FLOAT_EQ(Slope::DefaultProps().GetFloat(Slope::kPropRise, 0.0f), 90.0f);
    EXPECT_EQ(AreaGrader::DefaultProps().GetString(AreaGrader::kPropTitle, ""), "Add Area Grader");
    EXPECT_EQ(DefaultsBlock(SaveText()), DefaultsBlock(file));

    // A new landscape brings the program's defaults back.
    scene->NewDocument();
    EXPECT_FLOAT_EQ(AreaGrader::DefaultProps().GetFloat(AreaGrader::kPropAmount, 0.0f), 100.0f);
}

TEST_F(ClassDefaultsTest, ASetTitledUnderIdOneAsEarlierBuildsWroteItStillReads)
{
    const std::string file =
        WithValue(WithValue(SaveText(), "ID2=Add Area Grader", "ID4", "55"), "ID2=Add Slope", "ID5", "90");
    int moved = 0, stray = 0;
    const std::string earlier = WithEarlierDefaultTitles(file, moved, stray);
    ASSERT_EQ(moved, 11);
    ASSERT_NE(earlier.find("\nCount=8\nID1=Add Area Grader\nID3=Options\nID5=1\nID4=55\n"), std::string::npos);

    ASSERT_TRUE(OpenText(earlier));
    EXPECT_FLOAT_EQ(AreaGrader::DefaultProps().GetFloat(AreaGrader::kPropAmount, 0.0f), 55.0f);
    EXPECT_FLOAT_EQ(Slope::DefaultProps().GetFloat(Slope::kPropRise, 0.0f), 90.0f);
    EXPECT_EQ(Region::DefaultProps().GetString(Region::kPropTitle, ""), "Add Region");
    // Saved again, the titles stand under their panels' ids.
    EXPECT_EQ(DefaultsBlock(SaveText()), DefaultsBlock(file));
}
