// Landscapes of annotations: dimension chains and text labels of every kind saved, opened and saved again to the
// same records, and a hostile landscape (values that are no numbers, font indexes outside any list, labels of
// thousands of characters and lines, compass settings that are no numbers) that opens to finite geometry. Both are
// seeds of the landscape fuzz target.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Settings.h"
#include "support/GuiApplication.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/objects/structures/AnnotationsFixture.h"

namespace {

// Checks that dimension chains and text labels survive a trip through the landscape's text format,
// and that absurd stored values still give finite geometry. One test builds its scene through the
// object calls, saves it, reopens the bytes and compares the records of a second save; the other
// writes the landscape by hand and opens that. Both work on the fixture's one scene, so pointers
// to objects have to be fetched again after a landscape is opened. Each test ends by handing its
// landscape text to the fuzz seed check.
class AnnotationFilesTest : public AnnotationsFixture
{
protected:
    static void SetUpTestSuite()
    {
        AnnotationsFixture::SetUpTestSuite();
        GuiApplication::Start("objects_tests");
    }
    // Undoes the suite setup in reverse order: the GUI application was started last, so it stops
    // first.
    static void TearDownTestSuite()
    {
        GuiApplication::Stop();
        AnnotationsFixture::TearDownTestSuite();
    }
    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        AnnotationsFixture::SetUp();
    }
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // Settles even when opening fails, and returns the result taken before that.
    bool Open(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "annotations.qdt");
        Settle();
        return opened;
    }
    // Cuts from "[DefaultProps]" up to, but not including, "[ViewSettings". With either marker
    // absent, or the two in the other order, the text comes back unchanged.
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    // The object records without their own handles, sorted.
    static std::vector<std::string> Objects(const std::string& file)
    {
        const size_t end = file.find("[DefaultProps]");
        std::vector<std::string> records;
        // Stops at the defaults block, so a "[Class]=" inside it is not taken for an object.
        // Without that block, end is npos and the last record runs to the end of the text.
        for (size_t at = file.find("[Class]="); at != std::string::npos && at < end;) {
            const size_t next = file.find("[Class]=", at + 1);
            std::string record = file.substr(at, std::min(next, end) - at);
            const size_t line = record.find('\n');
            // Finds the end of the third line. With "[Class]=Text", "Index=4", "Magic=4",
            // "Index=-1", "Magic=0", the erase below drops the 4 pair and keeps the -1 and 0 pair.
            const size_t magic = record.find('\n', record.find('\n', line + 1) + 1);
            if (line != std::string::npos && magic != std::string::npos)
                record.erase(line + 1, magic - line);
            records.push_back(record);
            at = next;
        }
        // Sorting makes the comparison independent of the order in which objects were saved;
        // duplicates stay, so a lost twin still shows.
        std::sort(records.begin(), records.end());
        return records;
    }
    // Writes the five opening lines of a record, with index serving as both halves of the object's
    // own handle. The callers number their records 1 to 8 across both classes, so no handle
    // repeats.
    static std::string Head(const char* className, int index)
    {
        return std::string("[Class]=") + className + "\nIndex=" + std::to_string(index) +
               "\nMagic=" + std::to_string(index) + "\nIndex=-1\nMagic=0\n";
    }
    // Rejects infinities as well as NaN: 1e30 fits a float, but its square does not and turns
    // infinite.
    static bool Finite(const Matrix& m)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!std::isfinite(m.At(r, c)))
                    return false;
        return true;
    }
};

TEST_F(AnnotationFilesTest, ChainsAndLabelsSaveOpenAndSaveToTheSameRecords)
{
    MakeDimension({Vec3(400, 0, 400), Vec3(700, 0, 400), Vec3(700, 0, 650)}, 48.0f);
    // The last point repeats the first, so this chain returns to its start.
    MakeDimension({Vec3(900, 0, 400), Vec3(1100, 0, 500), Vec3(900, 0, 600), Vec3(900, 0, 400)}, 120.0f);
    // Font indexes as numbers of their own: the seed is the same on machines with other fonts.
    const struct
    {
        const char* text;
        int32_t font;
        uint32_t style;
        int32_t align;
        float height, angle;
        uint32_t color;
    } labels[] = {{"Front garden", 0, Text::kRegular, Text::kLeft, 24.0f, 0.0f, 0xFFFFFFFFu},
                  {"Patio\nand\nsteps", 2, Text::kBoldItalic, Text::kCentre, 12.0f, 45.0f, 0xFF204080u},
                  {"North\n\nbed", 0, Text::kItalic, Text::kRight, 60.0f, 300.0f, 0x80FF0000u},
                  {"", 5, Text::kBold, 9, 6.0f, 0.0f, 0xFF000000u},
                  {"Ünïcödé ✿ 8B0", 1000, 17u, Text::kLeft, 240.0f, 90.0f, 0xFF00FF00u}};
    float x = 400.0f;
    for (const auto& l : labels) {
        auto* label = static_cast<Text*>(app.CreateObject(ClassIds::Text));
        label->Init(Vec3(x, 0.0f, 900.0f), l.text, l.font, l.style, l.color, l.height, l.angle, l.align);
        scene->AddObject(label, true);
        x += 300.0f;
    }
    settings->compassPos = Vec3(3000.0f, 0.0f, 900.0f);
    settings->compassSize = 480.0f;
    settings->compassAngle = -30.0f;
    Settle();
    // Saved after settling, so the text holds the scene as updated; it is both the input to reopen
    // and the expected result.
    const std::string first = Saved();
    ASSERT_TRUE(Open(first));
    EXPECT_EQ(OfClass<Dimension>(ClassIds::Dimension).size(), 2u);
    EXPECT_EQ(OfClass<Text>(ClassIds::Text).size(), 5u);
    // Only object records are compared, as handles may differ after reopening.
    EXPECT_EQ(Objects(Saved()), Objects(first));
    EXPECT_NEAR(settings->compassSize, 480.0f, 1e-4f);
    ExpectFuzzSeed("scene_open", "annotations.qdt", WithoutDefaults(first));
}

TEST_F(AnnotationFilesTest, AHostileLandscapeOfAnnotationsOpensToFiniteGeometry)
{
    std::string longLine(5000, 'W');
    // The lines are joined by \x08 because a real newline would end the record's "Text=" line.
    // They come to 30 + 360 + 4500 = 4890 characters.
    std::string manyLines;
    for (int i = 0; i < 1000; ++i)
        manyLines += "l" + std::to_string(i) + "\x08";
    // The literal is split between "\x08" and "B" because a hex escape takes every hex digit that
    // follows, and would read \x08B as one character.
    const std::string file =
        "FileVersion=202\n[Settings]=0\nCompassPos=nan,0,1e30\nCompassAngle=1e30\nCompassSize=nan\n"
        "[SceneObjects]=0\n" +
        Head("Dimension", 1) + "LineColor=-1\nElevation=nan\nClosed=1\nNumData=0\nNumPoints=3\n" +
        "P0=400,0,400,0,1\nP1=1e30,0,400,0,2\nP2=nan,nan,nan,0,3\n" + Head("Dimension", 2) +
        "LineColor=99999999999999\nElevation=1e30\nClosed=0\nNumData=0\nNumPoints=65536\nP0=500,0,500,0,1\n" +
        Head("Dimension", 3) + "Elevation=-1e30\nNumPoints=1\nP0=600,0,600,0,1\n" + Head("Text", 4) +
        "Pos=nan,1e30,-1e30\nText=A\x08\x08" +
        "B\nFont=1000000000\nAlign=-5\nStyle=4294967295\nHeight=nan\n"
        "Color=-1\nAngle=1e30\n" +
        Head("Text", 5) + "Pos=800,0,800\nText=" + longLine + "\nFont=-1\nAlign=2\nStyle=2\nHeight=1e30\nColor=1\n" +
        Head("Text", 6) + "Pos=900,0,900\nText=" + manyLines + "\nFont=-2147483648\nHeight=24\n" + Head("Text", 7) +
        "Pos=1000,0,1000\nText= \x08\t\x08 \nFont=3\nHeight=0\n" + Head("Text", 8) + "Text=..\\..\\etc\\passwd\n";
    ASSERT_TRUE(Open(file));
    const std::vector<Dimension*> chains = OfClass<Dimension>(ClassIds::Dimension);
    ASSERT_EQ(chains.size(), 3u);
    for (Dimension* chain : chains) {
        EXPECT_TRUE(std::isfinite(chain->GetLineHeight()));
        for (int i = 0; i < chain->GetTopPoints().Size(); ++i)
            EXPECT_TRUE(std::isfinite(chain->GetTopPoints()[i].y));
    }
    // The second chain claims 65536 points but supplies only P0.
    EXPECT_LE(chains[1]->GetShape()->GetNumPoints(), 1) << "a count lists no points";
    const std::vector<Text*> labels = OfClass<Text>(ClassIds::Text);
    ASSERT_EQ(labels.size(), 5u);
    for (Text* label : labels) {
        EXPECT_TRUE(Finite(label->GetTransform())) << label->GetText().substr(0, 20);
        // ASSERT ends the test at the first bad point, where EXPECT would report each one.
        for (const Vec3& p : WorldPoints(label))
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // A stored text is read up to the property text's limit: every line that came in has its node.
    const std::string& read = labels[2]->GetText();
    EXPECT_GT(read.size(), 4000u);
    // A trailing newline opens no further line: "a\nb" and "a\nb\n" both expect two nodes.
    EXPECT_EQ(labels[2]->GetModel()->GetRootNode()->children.GetCount(),
              static_cast<int>(std::count(read.begin(), read.end(), '\n')) + (read.back() == '\n' ? 0 : 1));
    EXPECT_TRUE(std::isnan(labels[0]->GetHeight())) << "the stored value stays";
    EXPECT_EQ(labels[0]->GetFont(), 1000000000);
    // The compass stays finite and in its range.
    Compass* compass = SceneCompass();
    ASSERT_NE(compass, nullptr);
    EXPECT_TRUE(Finite(compass->GetTransform()));
    // The file stores CompassSize=nan, and the depth still comes out as 600.
    EXPECT_NEAR(compass->GetDepth(), 600.0f, 1e-3f);
    // The handwritten text has no defaults block, so it is passed on whole.
    ExpectFuzzSeed("scene_open", "annotations_hostile.qdt", file);
}

} // namespace
