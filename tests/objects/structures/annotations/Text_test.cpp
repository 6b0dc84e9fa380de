// Text labels: the word shown for an empty text, line nodes and steps, alignment, height and scaling, turning
// without a rebuild, the saved text, glyphs judged against Qt's own rasterisation of the same string, and the
// labels that cannot be built as asked (too long, odd fonts, blank lines).

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <gtest/gtest.h>

#include "core/math/Box.h"
#include "support/GuiApplication.h"
#include "tests/objects/structures/AnnotationsFixture.h"

namespace {

// Makes labels from strings and measures the model they build: the names of the line nodes, vertex
// counts, the extent of single lines and the box in the world. Changes to text or size mark a
// label for rebuilding, and Update has to run before its geometry is measured again, while a turn
// changes the transform alone. The glyphs' shapes are judged by painting their triangles and the
// same string with Qt and comparing the two pictures. Qt's application therefore starts for the
// suite before any label is made and stops before the base fixture is taken down.
class TextTest : public AnnotationsFixture
{
protected:
    static void SetUpTestSuite()
    {
        AnnotationsFixture::SetUpTestSuite();
        GuiApplication::Start("objects_tests");
    }
    static void TearDownTestSuite()
    {
        GuiApplication::Stop();
        AnnotationsFixture::TearDownTestSuite();
    }
    void SetUp() override
    {
        // Asked before the base fixture sets up, and so before any scene or label exists.
        BRELLOW_REQUIRE_GUI();
        AnnotationsFixture::SetUp();
    }

    static Box WorldBox(Text* label)
    {
        Box box;
        box.Reset();
        for (const Vec3& p : WorldPoints(label))
            box.Extend(p);
        return box;
    }
    // The x extent of one line in the label's root space.
    static std::pair<float, float> LineSpan(Text* label, const char* name)
    {
        ModelNode* node = label->GetModel()->GetRootNode()->FindNode(name);
        // The limits start inverted. A line without a node gives them back as they are, a span
        // with its start above its end.
        float lo = 1e30f, hi = -1e30f;
        if (!node)
            return {lo, hi};
        for (Mesh* mesh : node->meshes)
            for (const MeshVertex& v : VerticesOf(*mesh)) {
                // A copy of the vertex is transformed by its node's matrix, so the mesh stays
                // untouched and lines in different nodes can be compared in one space.
                Vec3 p = v.position;
                node->matrix.TransformPoints(&p, 1);
                lo = std::min(lo, p.x), hi = std::max(hi, p.x);
            }
        return {lo, hi};
    }
    static int VertexCount(Text* label)
    {
        int count = 0;
        // Only the root's direct children are counted, which is where the line nodes hang.
        for (ModelNode* node : label->GetModel()->GetRootNode()->children)
            for (Mesh* mesh : node->meshes)
                count += static_cast<int>(VerticesOf(*mesh).size());
        return count;
    }
};

// Share of the pixels set in either picture that are set in both (black on white).
double IntersectionOverUnion(const QImage& a, const QImage& b)
{
    // Both pictures must be of the same size and hold one byte per pixel, as the loop takes its
    // limits from the first and reads the second at the same places.
    long both = 0, either = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            // A value below 128 counts as ink. With 100 pixels set in either picture and 97 of
            // them in both, the share is 0.97.
            const bool inA = ra[x] < 128, inB = rb[x] < 128;
            both += inA && inB;
            either += inA || inB;
        }
    }
    // Two blank pictures score 0 and not 1, so glyphs that paint nothing cannot pass as a match.
    return either == 0 ? 0.0 : static_cast<double>(both) / static_cast<double>(either);
}

TEST_F(TextTest, AnEmptyTextShowsTheWordText)
{
    Text* empty = MakeLabel("");
    Text* word = MakeLabel("Text");
    EXPECT_EQ(LineNames(empty), std::vector<std::string>{"Line 0"});
    EXPECT_GT(VertexCount(empty), 0);
    // The vertex count stands in for the shape: the same word in the same font gives the same
    // number.
    EXPECT_EQ(VertexCount(empty), VertexCount(word));
    EXPECT_TRUE(empty->GetText().empty()) << "the stored text stays empty";
}

TEST_F(TextTest, LinesAreNodesNamedByTheirIndexAndStepDownTogether)
{
    Text* label = MakeLabel("A\n\nB");
    EXPECT_EQ(LineNames(label), (std::vector<std::string>{"Line 0", "Line 2"}));
    ModelNode* a = label->GetModel()->GetRootNode()->FindNode("Line 0");
    ModelNode* b = label->GetModel()->GetRootNode()->FindNode("Line 2");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(label->GetLineStep(), 0.0f);
    // Lines further down have the smaller z, and the blank line still takes up its step, which
    // makes the distance two steps.
    EXPECT_NEAR(a->matrix._43 - b->matrix._43, 2.0f * label->GetLineStep(), 1e-3f);
    // A last line feed adds no line.
    EXPECT_EQ(LineNames(MakeLabel("A\nB\n")), (std::vector<std::string>{"Line 0", "Line 1"}));
}

TEST_F(TextTest, CentredAndRightAlignedLinesShareTheirCentreOrTheirEnd)
{
    Text* centred = MakeLabel("A long first line\ni", 12.0f, Text::kCentre);
    const auto [l0, h0] = LineSpan(centred, "Line 0");
    const auto [l1, h1] = LineSpan(centred, "Line 1");
    EXPECT_NEAR((l0 + h0) * 0.5f, (l1 + h1) * 0.5f, 1e-2f);
    // Makes sure the two lines differ clearly in width. With equal widths, centred, left and right
    // alignment would all give the same centre.
    EXPECT_LT(h1 - l1, (h0 - l0) * 0.2f);
    Text* right = MakeLabel("A long first line\ni", 12.0f, Text::kRight);
    EXPECT_NEAR(LineSpan(right, "Line 0").second, LineSpan(right, "Line 1").second, 1e-2f);
    Text* left = MakeLabel("A long first line\ni", 12.0f, 7);
    EXPECT_NEAR(LineSpan(left, "Line 0").first, LineSpan(left, "Line 1").first, 1e-2f) << "any other value aligns left";
}

TEST_F(TextTest, TheHeightIsTheTallestLineAcrossTheReadingDirection)
{
    for (const float height : {24.0f, 6.0f, 240.0f}) {
        SCOPED_TRACE(height);
        Text* label = MakeLabel("Hello", height);
        const Box box = WorldBox(label);
        // The height asked for is that of the letters as they lie, measured along z, not a nominal
        // font size with empty space above and below.
        EXPECT_NEAR(box.max.z - box.min.z, height, 1e-3f);
        EXPECT_GT(box.max.x - box.min.x, height);
        EXPECT_NEAR(box.max.y - box.min.y, 0.0f, 1e-4f) << "flat on the ground";
    }
}

TEST_F(TextTest, ScalingClampsTheHeightAndTurningDoesNotRebuild)
{
    // The expected heights are start times factor, held between 6 and 240: 100 * 3 = 300 stops at
    // 240, 12 * 0.01 = 0.12 stops at 6, and 12 * 2 = 24 stays.
    const struct
    {
        float start, factor, height;
    } cases[] = {{100.0f, 3.0f, 240.0f}, {12.0f, 0.01f, 6.0f}, {12.0f, 2.0f, 24.0f}};
    for (const auto& c : cases) {
        Text* label = MakeLabel("Scale", c.start);
        const Vec3 at = label->GetPosition();
        // Scale takes the growth beyond 1, so the factor is passed less one, in both directions of
        // the ground.
        label->Scale(label->GetTransform(), at, at, label->GetSize(), Vec3(c.factor - 1.0f, 0.0f, c.factor - 1.0f));
        EXPECT_NEAR(label->GetHeight(), c.height, 1e-4f);
        EXPECT_TRUE(label->NeedsRebuild());
        // Scale has only stored the height and marked the label. Without this update the box would
        // still show the old size.
        label->Update();
        EXPECT_NEAR(WorldBox(label).max.z - WorldBox(label).min.z, c.height, 1e-3f);
    }
    Text* label = MakeLabel("Turn", 24.0f);
    const int64_t builds = label->GetBuildCount();
    label->SetPropertyText(Text::kPropAngle, "90", nullptr);
    // The angle goes into the transform alone, so the world box below changes although nothing is
    // built.
    EXPECT_EQ(label->GetBuildCount(), builds);
    EXPECT_FALSE(label->NeedsRebuild());
    // A quarter turn takes the reading direction from +x to +z.
    const Box box = WorldBox(label);
    // After the quarter turn the extent along x is the letters' height, exactly 24, and the length
    // of the word lies along z.
    EXPECT_NEAR(box.max.x - box.min.x, 24.0f, 1e-3f);
    EXPECT_GT(box.max.z - box.min.z, 24.0f);
    // Other rows rebuild at the next update.
    label->SetPropertyText(Text::kPropText, "Again", nullptr);
    EXPECT_TRUE(label->NeedsRebuild());
    label->Update();
    EXPECT_EQ(label->GetBuildCount(), builds + 1);
    // The rotate tool turns the other way round the vertical axis.
    label->Rotate(label->GetTransform(), label->GetPosition(), label->GetPosition(), 0.0f, 0.5f * 3.14159265f);
    EXPECT_NEAR(label->GetAngleDegrees(), 270.0f, 1e-3f);
}

TEST_F(TextTest, TheSavedTextHoldsCharacterEightBetweenLinesAndOpensAgain)
{
    Text* label = MakeLabel("First\nSecond", 30.0f, Text::kRight, -2, Text::kBold);
    // 4278190335 is 0xFF0000FF written as an unsigned decimal number.
    label->SetPropertyText(Text::kPropColor, "4278190335", nullptr);
    scene->AddObject(label, true);
    Settle();
    const std::vector<uint8_t> bytes = scene->SaveToMemory();
    const std::string file(bytes.begin(), bytes.end());
    // A line feed inside the value would end its line in the file, so character 8 takes its place.
    // The escape ends before the S, which is no hexadecimal digit.
    EXPECT_NE(file.find("Text=First\x08Second\n"), std::string::npos);
    const size_t at = file.find("[Class]=Text");
    ASSERT_NE(at, std::string::npos);
    // Cut at the next class heading, so that keys of the same name in other records do not disturb
    // the order. For the last record the length overflows the text and substr stops at its end.
    const std::string record = file.substr(at, file.find("[Class]=", at + 1) - at);
    const size_t pos = record.find("Pos="), text = record.find("Text="), font = record.find("Font="),
                 align = record.find("Align="), style = record.find("Style="), height = record.find("Height="),
                 color = record.find("Color="), angle = record.find("Angle=");
    EXPECT_TRUE(pos < text && text < font && font < align && align < style && style < height && height < color &&
                color < angle)
        << record;
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "labels.qdt"));
    Settle();
    const std::vector<Text*> opened = OfClass<Text>(ClassIds::Text);
    ASSERT_EQ(opened.size(), 1u);
    // The line feed is back, so character 8 exists in the file only.
    EXPECT_EQ(opened[0]->GetText(), "First\nSecond");
    EXPECT_EQ(opened[0]->GetColor(), 4278190335u);
    EXPECT_EQ(opened[0]->GetStyle(), static_cast<uint32_t>(Text::kBold));
    EXPECT_EQ(opened[0]->GetAlign(), Text::kRight);
    EXPECT_EQ(LineNames(opened[0]), (std::vector<std::string>{"Line 0", "Line 1"}));
}

// The glyphs keep their holes and their shapes: each line's triangles, filled, cover what Qt paints for the same
// string in the same font.
TEST_F(TextTest, GlyphsMatchQtsRasterisationOfTheSameString)
{
    const std::string family = Text::FamilyOf(Text::DefaultFontIndex());
    for (const char* word : {"O", "B", "8", "Brellow", "&@%"}) {
        SCOPED_TRACE(word);
        Text* label = MakeLabel(word);
        ModelNode* line = label->GetModel()->GetRootNode()->FindNode("Line 0");
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(line->meshes.GetCount(), 1);
        const std::vector<MeshVertex> vertices = VerticesOf(*line->meshes[0]);
        const std::vector<uint16_t> indices = IndicesOf(*line->meshes[0]);
        // Allows 160 pixels for each byte of the word and a margin of 40 at both sides: "Brellow"
        // gets 7 * 160 + 80 = 1200.
        const int width = 160 * static_cast<int>(std::string(word).size()) + 80;
        const QPointF origin(40.0, 160.0);
        QImage ours(width, 220, QImage::Format_Grayscale8);
        ours.fill(255);
        {
            // The painter lives in its own block, so it has finished with the picture before the
            // pixels are read.
            QPainter painter(&ours);
            // Without smoothing each pixel is either ink or paper, and the threshold in the
            // comparison does not blur the edges.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                QPolygonF triangle;
                for (size_t k = 0; k < 3; ++k) {
                    const Vec3& p = vertices[indices[t + k]].position;
                    // The glyphs' y runs upwards and the picture's downwards, so y is taken away
                    // from the baseline at 160.
                    triangle << QPointF(origin.x() + p.x, origin.y() - p.y);
                }
                painter.drawPolygon(triangle);
            }
        }
        QImage qts(width, 220, QImage::Format_Grayscale8);
        qts.fill(255);
        {
            QPainter painter(&qts);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            QFont font(QString::fromStdString(family));
            // Qt's size in pixels is the size at which the glyphs are built, so one unit of a
            // vertex is one pixel and both pictures share a scale.
            font.setPixelSize(static_cast<int>(Text::kGlyphSize));
            // Hinting would shift the outlines towards the pixel grid and away from the unhinted
            // shapes they are compared with.
            font.setHintingPreference(QFont::PreferNoHinting);
            font.setStyleStrategy(QFont::NoAntialias);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(origin, QString::fromUtf8(word));
        }
        const double overlap = IntersectionOverUnion(ours, qts);
        EXPECT_GE(overlap, 0.97);
        // Every triangle faces the side the glyphs read from once laid on the ground: clockwise in the glyphs' plane.
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const Vec3& a = vertices[indices[t]].position;
            const Vec3& b = vertices[indices[t + 1]].position;
            const Vec3& c = vertices[indices[t + 2]].position;
            // The cross product is negative for a clockwise triangle with y upwards: (0,0), (0,1),
            // (1,0) gives 0 * 0 - 1 * 1 = -1. The small allowance lets through triangles with
            // almost no area.
            EXPECT_LE((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 1e-3f) << t;
        }
    }
}

TEST_F(TextTest, ALineTooLongForItsMeshBecomesTheNotice)
{
    // The notice is built as a label of its own to learn how many vertices it has in the same
    // font.
    Text* notice = MakeLabel(Text::kTooLongText);
    Text* label = MakeLabel("fits\n" + std::string(5000, '@') + "\nfits too");
    // The lines around the long one keep their nodes and numbers; the notice replaces that single
    // line and not the label.
    EXPECT_EQ(LineNames(label), (std::vector<std::string>{"Line 0", "Line 1", "Line 2"}));
    ModelNode* long_ = label->GetModel()->GetRootNode()->FindNode("Line 1");
    ModelNode* expected = notice->GetModel()->GetRootNode()->FindNode("Line 0");
    ASSERT_NE(long_, nullptr);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(VerticesOf(*long_->meshes[0]).size(), VerticesOf(*expected->meshes[0]).size());
    // The mesh's indices have 16 bits, which sets the limit on the number of vertices they can
    // reach.
    EXPECT_LE(VerticesOf(*long_->meshes[0]).size(), 65535u);
}

TEST_F(TextTest, AFontIndexOutsideTheListUsesTheDefaultFamily)
{
    // The number of families is also the first index past the end of the list, so it is the
    // nearest one that has to fall back.
    const int listed = static_cast<int>(App::Get().GetFontFamilies().size());
    const int expected = VertexCount(MakeLabel("Fonts", 12.0f, 0, Text::DefaultFontIndex()));
    // Just past the end, well past it, just below zero, a very large value and the smallest 32-bit
    // integer, which is negative.
    for (const int32_t font : {listed, listed + 5, -1, 1000000000, static_cast<int32_t>(0x80000000u)}) {
        SCOPED_TRACE(font);
        Text* label = MakeLabel("Fonts", 12.0f, 0, font);
        EXPECT_EQ(label->GetFont(), font) << "the stored index stays";
        EXPECT_EQ(VertexCount(label), expected);
    }
}

TEST_F(TextTest, BlankLinesDrawNothingWithAFiniteTransform)
{
    for (const std::string& blank : {std::string("   "), std::string("\n\n \n"), std::string("\t")}) {
        Text* label = MakeLabel(blank, 24.0f);
        EXPECT_TRUE(LineNames(label).empty());
        // Blank text has no height to scale from, so the scale stays at 1 in spite of the 24 asked
        // for, and the transform stays finite.
        EXPECT_FLOAT_EQ(label->GetScale(), 1.0f);
        const Matrix m = label->GetTransform();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(std::isfinite(m.At(r, c)));
    }
    // Heights and positions that are no numbers build finite geometry and stay stored.
    auto* label = static_cast<Text*>(app.CreateObject(ClassIds::Text));
    // Init is called directly because the position has to be odd as well: x and the height are not
    // numbers, and y and the angle are huge.
    label->Init(Vec3(std::nanf(""), 1e30f, 0.0f), "odd", 0, 9, 0xFFFFFFFFu, std::nanf(""), 1e30f, 0);
    // The height is still not a number when read back, so the replacement used for building is not
    // written over it.
    EXPECT_TRUE(std::isnan(label->GetHeight()));
    for (const Vec3& p : WorldPoints(label))
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(TextTest, AThousandLinesBuildLineByLine)
{
    std::string text;
    // Each line ends with a line feed, and the last of these adds no line, so there are 1000 nodes
    // and the last index is 999.
    for (int i = 0; i < 1000; ++i)
        text += "line " + std::to_string(i) + "\n";
    Text* label = MakeLabel(text);
    EXPECT_EQ(LineNames(label).size(), 1000u);
    EXPECT_EQ(LineNames(label).back(), "Line 999");
}

} // namespace
