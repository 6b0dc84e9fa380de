// The records of patios and their stairs in landscapes: the keys in their order, saved, opened and saved again to
// the same objects with the stairs on the same edges; damaged records (missing, none or huge numbers, stairs without
// their patio or their edge) open with finite geometry and keep their stored values; the panels' rows.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/properties/PropList.h"
#include "core/math/ViewMatrix.h"
#include "engine/render/DrawContext.h"
#include "support/LogCapture.h"
#include "app/document/objects/ShapePoint.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/TestPlaced.h"
#include "tests/objects/structures/PatiosFixture.h"

namespace {

// Drives patios and their stairs through saving, opening, copying and point edits, and checks the
// text, the links between the objects and the built geometry. Saved gives the scene as a string
// that a test can search or pass to Open, which settles the scene before objects are looked at.
// PatioRecord and StairsRecord write records by hand for the damaged scene: stairs name their
// patio by the number used for both its Index and its Magic, and their edge by a point's ID, so
// the two helpers must agree on these numbers. After Open the tests collect the objects anew
// through Patios and Stairs.
class PatioFilesTest : public PatiosFixture
{
protected:
    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // Cuts the text from the default properties up to the view settings, so that the seed does not
    // depend on the defaults of other classes. The second marker stays in the text. With a marker
    // missing, or the two in the other order, the text comes back whole.
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    bool Open(const std::string& text)
    {
        // The length goes along with the pointer, so the text need not end in a zero. The result
        // is kept until after Settle, because the callers look at built models and attached stairs
        // as soon as this returns.
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "patios.qdt");
        Settle();
        return opened;
    }
    std::vector<Patio*> Patios() { return OfClass<Patio>(ClassIds::Patio); }
    std::vector<PatioStairs*> Stairs() { return OfClass<PatioStairs>(ClassIds::PatioStairs); }
    // Looks at the root node's translation and at the position and tiling of each vertex; normals
    // are left out. A model without a root node is tested with a default matrix, and one without
    // meshes passes, since an outline may be too damaged to give any faces.
    static bool FiniteModel(Model* model)
    {
        std::vector<Mesh*> meshes;
        model->CollectMeshes(meshes);
        Matrix root = model->GetRootNode() ? model->GetRootNode()->matrix : Matrix();
        for (float v : {root._41, root._42, root._43})
            if (!std::isfinite(v))
                return false;
        for (Mesh* mesh : meshes)
            for (const MeshVertex& v : PatioMeshVertices(*mesh))
                if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y) || !std::isfinite(v.position.z) ||
                    !std::isfinite(v.u) || !std::isfinite(v.v))
                    return false;
        return true;
    }
    // The first Index and Magic pair is the patio's own number, written twice so that StairsRecord
    // can repeat it; the second pair, -1 and 0, names no object. The keys go in as given, so each
    // must bring its own line end, and an empty string gives a record without them.
    static std::string PatioRecord(int index, const std::string& keys, const std::vector<Vec3>& points)
    {
        std::string record = "[Class]=Patio\nIndex=" + std::to_string(index) + "\nMagic=" + std::to_string(index) +
                             "\nIndex=-1\nMagic=0\n" + keys +
                             "Closed=1\nNumData=0\nNumPoints=" + std::to_string(points.size()) + "\n";
        char line[160];
        for (size_t i = 0; i < points.size(); ++i) {
            // Points get the IDs 1000, 1001 and so on in each patio, the numbers StairsRecord
            // passes as pointId. %g writes a coordinate that is no number as text too, and keeps
            // 1e30 short, so a line fits the buffer with room to spare.
            std::snprintf(line, sizeof(line), "P%zu=%g,%g,%g,1.000000,%zu\n", i, static_cast<double>(points[i].x),
                          static_cast<double>(points[i].y), static_cast<double>(points[i].z), 1000 + i);
            record += line;
        }
        return record;
    }
    // The last Index and Magic name the host patio, then ID names the point where the edge begins
    // and Dist the fraction along it. Dist is text rather than a number so that a test can write
    // nan or 1e30 exactly as it should stand in the file.
    static std::string StairsRecord(int index, const std::string& keys, int host, int pointId, const char* dist)
    {
        return "[Class]=PatioStairs\nIndex=" + std::to_string(index) + "\nMagic=" + std::to_string(index) +
               "\nIndex=-1\nMagic=0\n" + keys + "Index=" + std::to_string(host) + "\nMagic=" + std::to_string(host) +
               "\nID=" + std::to_string(pointId) + "\nDist=" + dist + "\n";
    }
};

} // namespace

TEST_F(PatioFilesTest, APatioAndItsStairsSaveTheirKeysInOrderAndOpenOnTheSameEdges)
{
    // The four numbers that the record must show are all different here (6, 4, 48 and 30), so two
    // keys with their values exchanged would be noticed.
    Patio* patio = MakePatio(PatioRectangle(600, 600, 240, 180), 6.0f, 4.0f, 0.5f, 48.0f, 30.0f);
    patio->SetPatioTexture("data\\region\\slate9.jpg");
    MakeStairs(Vec3(700, 0, 590), 36.0f, 7.0f, false);
    MakeStairs(Vec3(850, 0, 700), 24.0f, 6.0f, true, 11.0f, 48.0f);
    // A second patio without stairs: after opening, both flights must still belong to the first
    // one and not be shared out between the two.
    MakePatio(PatioRectangle(1200, 600, 300, 300));
    Settle();
    const std::string first = Saved();
    // The line end belongs to the search: without it the text would also match the beginning of a
    // PatioStairs record.
    const size_t at = first.find("[Class]=Patio\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(first.find("Texture=data\\region\\slate9.jpg\nElevation=6.000000\nHeight=4.000000\nMatSize=48.000000\n"
                         "MatAngle=30.000000\nClosed=1\nNumData=0\nNumPoints=4\nP0=",
                         at),
              std::string::npos)
        << first.substr(at, 600);
    const size_t stairsAt = first.find("[Class]=PatioStairs\n");
    ASSERT_NE(stairsAt, std::string::npos);
    const size_t xform = first.find("Xform=", stairsAt);
    ASSERT_NE(xform, std::string::npos);
    // Each later search starts from this place, so keys of the patio records before it cannot be
    // taken for those of the stairs. If Width is missing, the search for Rise starts at npos,
    // finds nothing, and the next check fails.
    const size_t width = first.find("\nWidth=", xform);
    EXPECT_NE(first.find("\nRise=", width), std::string::npos);
    EXPECT_LT(first.find("\nRise=", width), first.find("\nRun=", width));
    EXPECT_LT(first.find("\nRun=", width), first.find("\nAutoHeight=", width));
    EXPECT_LT(first.find("\nAutoHeight=", width), first.find("\nHeight=", width));
    // The line end before Height keeps the search from stopping inside AutoHeight=, which ends in
    // the same letters and stands just before it.
    EXPECT_LT(first.find("\nHeight=", width), first.find("\nID=", width));
    EXPECT_LT(first.find("\nID=", width), first.find("\nDist=", width));

    ASSERT_TRUE(Open(first));
    ASSERT_EQ(Patios().size(), 2u);
    ASSERT_EQ(Stairs().size(), 2u);
    // Going from the stairs to their patio and back to its list tests both directions of the link.
    // The slate texture shows that it is the first patio, as the second was made without a texture
    // of its own.
    for (PatioStairs* stairs : Stairs()) {
        ASSERT_TRUE(stairs->HasPatio());
        EXPECT_EQ(stairs->GetPatio()->GetStairs().size(), 2u);
        EXPECT_EQ(stairs->GetPatio()->GetTextureName(), "data\\region\\slate9.jpg");
    }
    // The handles are numbered anew; the stairs stand where they stood (the fraction along the edge is kept to six
    // decimals).
    const std::string second = Saved();
    // Reads the 16 numbers after each Xform= in the text and rounds them to hundredths: 700.004
    // becomes 70000, and so does 699.998. The lists are sorted because the order of the records
    // may differ between the two texts. The whole matrix is compared, so a flight that had turned
    // would be noticed as well as one that had moved.
    auto origins = [](const std::string& text) {
        std::vector<std::vector<long>> out;
        for (size_t p = text.find("Xform="); p != std::string::npos; p = text.find("Xform=", p + 1)) {
            float m[16] = {};
            std::sscanf(text.c_str() + p + 6, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2],
                        &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11], &m[12], &m[13], &m[14],
                        &m[15]);
            std::vector<long> rounded;
            for (float v : m)
                rounded.push_back(std::lround(v * 100.0f));
            out.push_back(rounded);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(origins(second), origins(first));
    ExpectFuzzSeed("scene_open", "patios.qdt", WithoutDefaults(first));
}

// The records cover missing keys, values that are no numbers, huge and tiny values, broken
// outlines and broken links. Two things are asked at once: what is built must be finite, and what
// is stored must stay as the file had it, so mending happens in the Usable getters and the
// building, not in the stored fields.
TEST_F(PatioFilesTest, DamagedRecordsOpenWithFiniteGeometryAndKeepTheirValues)
{
    const float nan = std::nanf("");
    // Patios are numbered 1 to 6 and stairs from 10, so no two records share a number. Flights 10
    // and 11 name points 1000 and 1001 of patio 1, flight 12 names point 1002 of patio 2, flight
    // 13 names a point that patio 1 lacks, and 77 is the number of no record.
    const std::string objects =
        // No keys at all: the texture's default, the tile of 36, a slab of no thickness.
        PatioRecord(1, "", PatioRectangle(300, 300, 200, 200)) +
        // Numbers that are none or huge.
        PatioRecord(2, "Elevation=nan\nHeight=1e30\nMatSize=nan\nMatAngle=1e30\n", PatioRectangle(700, 300, 200, 200)) +
        PatioRecord(3, "Elevation=1e30\nHeight=nan\nMatSize=1e-30\nMatAngle=nan\n",
                    PatioRectangle(1100, 300, 200, 200)) +
        // Every point repeated, a point that is no number, a point far out, too few points.
        PatioRecord(4, "Height=2\n", {{300, 0, 900}, {300, 0, 900}, {300, 0, 900}, {300, 0, 900}}) +
        PatioRecord(5, "Height=2\n", {{700, 0, 900}, {nan, 0, 900}, {900, 0, 900}, {900, 0, 1100}, {700, 0, 1e30f}}) +
        PatioRecord(6, "Height=2\n", {{1100, 0, 900}, {1300, 0, 900}}) +
        // Stairs without rise or run, with heights and widths none or huge, on the first patio's first edge.
        StairsRecord(10, "Width=36\nAutoHeight=0\nHeight=36\n", 1, 1000, "0.5") +
        StairsRecord(11, "Width=nan\nRise=-3\nRun=0\nAutoHeight=1\nHeight=nan\n", 1, 1001, "nan") +
        StairsRecord(12, "Width=1e30\nRise=1e-30\nRun=1e30\nAutoHeight=0\nHeight=1e30\n", 2, 1002, "1e30") +
        // Stairs naming a point their patio lacks, and stairs whose patio was not in the file: both go to the nearest
        // edge from where they stood.
        StairsRecord(13,
                     "Xform=1,0,0,0,0,1,0,0,0,0,1,0,350,0,290,1\nWidth=36\nRise=7\nRun=7\nAutoHeight=0\nHeight=36\n", 1,
                     4242, "0.5") +
        StairsRecord(14,
                     "Xform=1,0,0,0,0,1,0,0,0,0,1,0,400,0,290,1\nWidth=36\nRise=7\nRun=7\nAutoHeight=0\nHeight=36\n",
                     77, 1000, "0.5");
    const std::string file = "FileVersion=202\n[SceneObjects]=0\n" + objects;
    LogCapture log;
    ASSERT_TRUE(Open(file));
    const std::vector<Patio*> patios = Patios();
    ASSERT_EQ(patios.size(), 6u);
    for (Patio* patio : patios) {
        EXPECT_TRUE(FiniteModel(patio->GetModel()))
            << patio->GetShape()->GetPoint(0).x << " " << patio->GetShape()->GetPoint(0).z;
        EXPECT_TRUE(std::isfinite(patio->GetTopHeight()));
    }
    // Finds a patio by its first point instead of its place in the list. The test for z = 300
    // leaves out patios 4 to 6, which begin at z = 900 and partly share the same x. The exact
    // comparison holds because 300, 700 and 1100 are written and read without rounding.
    auto byX = [&](float x) -> Patio* {
        for (Patio* patio : patios)
            if (patio->GetShape()->GetNumPoints() > 0 && patio->GetShape()->GetPoint(0).x == x &&
                patio->GetShape()->GetPoint(0).z == 300.0f)
                return patio;
        return nullptr;
    };
    Patio* bare = byX(300);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetTextureName(), Patio::kDefaultTexture);
    EXPECT_EQ(bare->GetMatSize(), 0.0f) << "the stored value stays";
    EXPECT_EQ(bare->UsableMatSize(), 36.0f) << "a missing tile size builds with 36";
    Patio* none = byX(700);
    ASSERT_NE(none, nullptr);
    // A value that is no number is not equal even to itself, so it needs isnan; the huge height
    // can be compared directly.
    EXPECT_TRUE(std::isnan(none->GetElevation()));
    EXPECT_EQ(none->GetHeight(), 1e30f);
    const std::vector<PatioStairs*> stairs = Stairs();
    ASSERT_EQ(stairs.size(), 5u);
    for (PatioStairs* flight : stairs) {
        EXPECT_TRUE(flight->HasPatio());
        EXPECT_TRUE(FiniteModel(flight->GetModel()));
        // Flight 12 asks for a height of 1e30 with a rise of 1e-30. Their quotient of 1e60 fits
        // neither a float nor an int, so the count has to be limited before it is used to build
        // treads.
        EXPECT_LE(flight->GetStepCount(), PatioStairs::kMaxTreads);
        EXPECT_GE(flight->GetStepCount(), 1);
        EXPECT_TRUE(std::isfinite(flight->GetBuiltHeight()));
    }
    // A rise and a run of 0 or below build with 7, and the record keeps what it held.
    auto withRise = [&](float rise) -> PatioStairs* {
        // The rises in the file are 0, -3, 1e-30, 7 and 7. The tiny one is not zero as a float, so
        // a search for 0 finds flight 10 alone; for a rise of 7 the first of two would come back,
        // which is why those are counted in a loop below.
        for (PatioStairs* flight : stairs)
            if (flight->GetRise() == rise || (std::isnan(rise) && std::isnan(flight->GetRise())))
                return flight;
        return nullptr;
    };
    PatioStairs* missing = withRise(0.0f);
    ASSERT_NE(missing, nullptr);
    // On the bare patio's slab of no thickness: risers of 6 and one more tread.
    EXPECT_EQ(missing->GetStepCount(), 6);
    EXPECT_NEAR(missing->GetRiser(), 6.0f, 1e-4f);
    PatioStairs* negative = withRise(-3.0f);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(negative->UsableRise(), 7.0f);
    EXPECT_EQ(negative->UsableRun(), 7.0f);
    EXPECT_EQ(negative->GetRun(), 0.0f);
    // The stairs without their edge or their patio stand on the nearest edge from where they stood.
    int snapped = 0;
    for (PatioStairs* flight : stairs)
        if (flight->GetRise() == 7.0f) {
            // The flights stood at (350, 290) and (400, 290), ten in front of the bare patio's
            // edge at z = 300. Snapping moves them in z and leaves x. Either x is accepted for
            // either flight, since the order of the list is not relied on.
            const Matrix m = flight->GetTransform();
            EXPECT_NEAR(m._43, 300.0f, 0.5f);
            EXPECT_TRUE(std::fabs(m._41 - 350.0f) < 0.5f || std::fabs(m._41 - 400.0f) < 0.5f) << m._41;
            EXPECT_EQ(flight->GetPatio(), bare);
            ++snapped;
        }
    EXPECT_EQ(snapped, 2);
    // Saved again, the stored values stay as read.
    const std::string again = Saved();
    EXPECT_NE(again.find("Elevation=nan"), std::string::npos);
    EXPECT_NE(again.find("Rise=-3.000000"), std::string::npos);
    // Drawn, nothing ends the program.
    ViewMatrix camera;
    camera.LookAt(Vec3(800, 800, -400), Vec3(800, 0, 600), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
    for (Patio* patio : patios)
        patio->Draw(context);
    for (PatioStairs* flight : stairs)
        flight->Draw(context);
    // The flush comes after all the draws, so that items still waiting in the context are also
    // drawn within the test.
    context.FlushRenderItems();
    ExpectFuzzSeed("scene_open", "patios_hostile.qdt", file);
}

TEST_F(PatioFilesTest, TheClassDefaultsHoldTheAddPanelsRowsAndValues)
{
    std::vector<int32_t> ids;
    for (const Prop& p : Patio::DefaultProps())
        ids.push_back(p.id);
    // Makes sure that end() - 8 lies within the list and that at least one row comes before the
    // patio's own eight.
    ASSERT_GE(ids.size(), 9u);
    EXPECT_EQ(std::vector<int32_t>(ids.end() - 8, ids.end()), (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9, 10}));
    const PropList& add = Patio::DefaultProps();
    // The fallback given to each getter differs from the expected value, so a row missing from the
    // defaults fails the check instead of passing by chance.
    EXPECT_EQ(add.GetString(Patio::kPropTexture, ""), "data\\region\\brick15.jpg");
    EXPECT_EQ(add.GetFloat(Patio::kPropMatSize, 0.0f), 36.0f);
    EXPECT_EQ(add.GetFloat(Patio::kPropHeight, 0.0f), 2.0f);
    EXPECT_EQ(add.GetFloat(Patio::kPropSharpness, 0.0f), 100.0f);
    EXPECT_EQ(add[add.Find(Patio::kPropTexture)].extra, "Patio");
    const PropList& stairs = PatioStairs::DefaultProps();
    EXPECT_EQ(stairs.GetFloat(PatioStairs::kPropWidth, 0.0f), 36.0f);
    EXPECT_EQ(stairs.GetFloat(PatioStairs::kPropRise, 0.0f), 7.0f);
    EXPECT_EQ(stairs.GetFloat(PatioStairs::kPropRun, 0.0f), 7.0f);
    EXPECT_EQ(stairs.GetInt(PatioStairs::kPropAutoHeight, 0), 1);
    EXPECT_EQ(stairs.GetFloat(PatioStairs::kPropHeight, 0.0f), 36.0f);
}

// Copying a patio copies its stairs: the pasted stairs stand on the pasted patio, each patio holding its own.
TEST_F(PatioFilesTest, CopyingAPatioCopiesItsStairs)
{
    MemoryClipboard clipboard;
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), 0.0f, 6.0f);
    MakeStairs(Vec3(1120, 0, 990));
    // The patio alone is selected. The stairs have to come along because they depend on it, not
    // because they were chosen.
    scene->Select({patio});
    ASSERT_TRUE(scene->Copy());
    scene->Paste();
    Settle();
    const std::vector<Patio*> patios = Patios();
    const std::vector<PatioStairs*> stairs = Stairs();
    ASSERT_EQ(patios.size(), 2u);
    ASSERT_EQ(stairs.size(), 2u);
    EXPECT_NE(stairs[0]->GetHost(), stairs[1]->GetHost());
    for (PatioStairs* flight : stairs) {
        ASSERT_TRUE(flight->HasPatio());
        EXPECT_EQ(flight->GetPatio()->GetStairs().size(), 1u);
        // Five treads is what a height of 36 with a rise of 7 gives on a slab of 6, so the pasted
        // flight must have kept its own numbers and found the slab's thickness.
        EXPECT_EQ(flight->GetStepCount(), 5);
    }
}

// A point inserted on the edge under the stairs, or another point deleted, keeps the stairs where they stand.
TEST_F(PatioFilesTest, PointEditsKeepTheStairsInTheirPlace)
{
    Patio* patio = MakePatio(PatioRectangle(1000, 1000, 240, 120), 0.0f, 6.0f);
    PatioStairs* flight = MakeStairs(Vec3(1060, 0, 990));
    // A copy of the matrix, so the edits below cannot change what they are compared with.
    const Matrix before = flight->GetTransform();
    ShapePoint point;
    point.position = Vec3(1180, 0, 1000);
    point.id = 5000;
    point.sharpness = 1.0f;
    // The edge ran from x = 1000 to 1240, with the stairs at 1060, a fraction of 60 / 240 = 0.25.
    // The new point at 1180 shortens it to 180, so the fraction must become 60 / 180 = 0.333; the
    // old one would put the stairs at 1045.
    patio->InsertPoint(1, point, true);
    Settle();
    Matrix after = flight->GetTransform();
    EXPECT_NEAR(after._41, before._41, 1e-2f);
    EXPECT_NEAR(after._43, before._43, 1e-2f);
    // With the new point counted, index 3 is the far corner (1240, 1120). The stairs' edge keeps
    // both its ends, so neither its point ID nor its fraction has a reason to change.
    patio->DeletePoint(3, true);
    Settle();
    after = flight->GetTransform();
    EXPECT_NEAR(after._41, before._41, 1e-2f);
    EXPECT_NEAR(after._43, before._43, 1e-2f);
    EXPECT_TRUE(flight->HasPatio());
}
