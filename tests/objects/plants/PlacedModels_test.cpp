// Placed models and standing pictures: the accessory's placement (its matrix, sizes, angles and the ground under it),
// the custom materials of its parts and their packed and stored forms, the column's panel rows, the picture's
// proportions, footprint and facing turn, damaged records, and landscapes holding each class that save, open and
// draw.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/TestRowFactories.h"
#include "app/document/objects/ScenePickIndex.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/CustomMaterialList.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"

namespace {

// Turns degrees into radians. The accessory's angles are given in degrees, while the turn handed
// to a picture's Init is in radians.
constexpr float kRadians = std::numbers::pi_v<float> / 180.0f;

// The six faces of a box as one mesh.
Mesh* BoxMesh(const Vec3& lo, const Vec3& hi, const Material& material)
{
    // Corners 0 to 3 lie on the lo.z side and 4 to 7 on the hi.z side, both in the same order
    // round the rectangle, so corner i + 4 is corner i moved along z.
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    // The corners of a face are ordered so that the cross product below points out of the box. For
    // the first face it is (0, 1, 0) x (1, 1, 0) = (0, 0, -1), away from the box on its lo.z side.
    // Reversing a row would turn that face's normal inward.
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {3, 2, 6, 7}, {1, 5, 6, 2}, {4, 0, 3, 7}};
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (const auto& face : faces) {
        // Taken before the face's four corners are added, so it is the index of the first of them.
        // The faces share no vertices because each needs its own normal: a box has 24 vertices and
        // 36 indices, and the second face uses 4, 5, 6 and 4, 6, 7.
        const auto base = static_cast<uint16_t>(vertices.size());
        const Vec3 normal = (c[face[1]] - c[face[0]]).Cross(c[face[2]] - c[face[0]]).Normalized();
        for (int i : face)
            vertices.emplace_back(c[i], normal, 0.0f, 0.0f);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }
    return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                    static_cast<int32_t>(indices.size()), material, false);
}

Material Plain(uint32_t color)
{
    return Material(Color4(color), static_cast<const char*>(nullptr), 0, 0);
}

// Gives the tests models of known extent, centre and mesh count, a ground of known slope, and the
// saved text of a landscape in a form that can be compared. New leaves an object outside the
// scene, so that a test can load a record into it first; AddAccessory also places it and adds it.
class PlacedModelsTest : public HeadlessTerrainFixture
{
protected:
    // A generated model of one box from lo to hi under the name.
    static void MakeBoxModel(const std::string& name, const Vec3& lo, const Vec3& hi)
    {
        // The model is registered under the name, so an object that later asks for that name gets
        // this box without a file on disk. It has to be made before the object is initialised or
        // loaded.
        Model* model = Resources::CreateModel(name);
        auto root = std::make_unique<ModelNode>("box", model);
        root->AddMesh(BoxMesh(lo, hi, Plain(0xFF806040u)));
        model->SetRootNode(std::move(root));
    }
    // The box model of extent 10 x 20 x 30 whose centre is off the origin.
    // Made in memory under names of the data folder, as a landscape names its models.
    static constexpr const char* kBox = "data\\test\\testbox.ism";
    static constexpr const char* kWideBox = "data\\test\\widebox.ism";
    // The box's centre is (10, 7, 17). Being off the origin, it tells a turn about the model's
    // centre from a turn about its origin.
    void MakeBox() { MakeBoxModel(kBox, Vec3(5, -3, 2), Vec3(15, 17, 32)); }

    template <class T>
    T* New()
    {
        // Only Accessory, Column and Picture may be asked for: another type would fall through to
        // the Picture id and be cast to a class it is not. Lights are made through
        // app.CreateObject directly.
        int id = ClassIds::Picture;
        if constexpr (std::is_same_v<T, Accessory>)
            id = ClassIds::Accessory;
        else if constexpr (std::is_same_v<T, Column>)
            id = ClassIds::Column;
        return static_cast<T*>(app.CreateObject(id));
    }
    // The size left at zero means the model's own extent, so a box added with the defaults stands
    // unscaled.
    Accessory* AddAccessory(const std::string& path, const Vec3& position, const Vec3& size = Vec3(),
                            const Vec3& angles = Vec3(), float elevation = 0.0f, bool align = false)
    {
        auto* accessory = New<Accessory>();
        accessory->Init(path, position, size, angles, elevation, align, true);
        scene->AddObject(accessory, true);
        return accessory;
    }
    // Sets the ground to rise along x by the slope angle (degrees) and tells the terrain.
    void Tilt(float degrees)
    {
        // Heights are whole sixteenths of a unit: at 10 degrees the ground 1200 units along x is
        // 211.6 units high, stored as about 3386. The slope replaces the old heights and does not
        // add to them, so Tilt(0) makes the ground flat again. For an object that already stands,
        // the tests then raise scene->terrainChanged and update it.
        int16_t* heights = terrain->GetHeights();
        const float rise = std::tan(degrees * kRadians);
        for (int z = 0; z < terrain->GetHeight(); ++z)
            for (int x = 0; x < terrain->GetWidth(); ++x)
                heights[z * terrain->GetWidth() + x] =
                    static_cast<int16_t>(std::lround(16.0f * rise * static_cast<float>(x) * terrain->GetCellSize()));
    }
    // The text is what the object itself reads, starting at its own Index and Magic lines. In a
    // landscape file the class line and the object's handle come before it, as in the file of
    // HostileRecordsOpenWithTheirDefaults.
    static void LoadInto(Object& object, const std::string& text)
    {
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream stream(&data);
        object.Load(stream);
    }
    // The landscape's object records without their handles, in order of their text: objects of one priority band
    // come back in another order, under new handles.
    static std::vector<std::string> Records(const std::vector<uint8_t>& file)
    {
        // The file must hold both markers and end each line up to the second with a newline, since
        // the walk below goes from newline to newline.
        const std::string text(file.begin(), file.end());
        const size_t begin = text.find("[SceneObjects]");
        const size_t end = text.find("FilterCount=");
        std::vector<std::string> records;
        std::string record;
        size_t line = begin;
        int lineInRecord = 0;
        while (line < end) {
            const size_t next = text.find('\n', line) + 1;
            const std::string current = text.substr(line, next - line);
            if (current.rfind("[Class]=", 0) == 0) {
                if (!record.empty())
                    records.push_back(record);
                record = current;
                lineInRecord = 0;
            } else if (++lineInRecord > 2) {
                record += current;
            }
            line = next;
        }
        // A record is stored when the next class line turns up, so the last one has to be added
        // here. A landscape without objects would give one empty string.
        records.push_back(record);
        std::sort(records.begin(), records.end());
        return records;
    }
    // The file without the default property sets the tests registered so far.
    static std::string WithoutDefaults(const std::vector<uint8_t>& file)
    {
        // The default sets depend on which tests ran earlier in the same process. Cutting them out
        // keeps the seed the same whichever tests ran before. The "[ViewSettings" line stays, and
        // a text that lacks either marker comes back whole.
        std::string text(file.begin(), file.end());
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
};

// Records the material-list items the objects add.
class MaterialRecorder : public SceneHost
{
public:
    void AddMaterialItem(const std::string& category, const std::string& item, float quantity,
                         int32_t unitKind) override
    {
        // std::to_string writes a float with six decimals, so a quantity of 1 is recorded as
        // "1.000000".
        items.push_back(category + "|" + item + "|" + std::to_string(quantity) + "|" + std::to_string(unitKind));
    }
    std::vector<std::string> items;
};

} // namespace

// ---- Accessory placement

TEST_F(PlacedModelsTest, TheRootMatrixIsTheScaledTurnedAndRaisedProduct)
{
    MakeBox();
    struct Case
    {
        Vec3 size;
        Vec3 angles;
        float elevation;
    } cases[] = {{Vec3(10, 20, 30), Vec3(0, 0, 0), 0.0f},
                 {Vec3(20, 20, 60), Vec3(0, 45, 0), 12.0f},
                 {Vec3(5, 40, 30), Vec3(15, -120, 8), -3.0f},
                 {Vec3(100, 7, 3), Vec3(-30, 170, -20), 50.0f}};
    for (const Case& c : cases) {
        Accessory* accessory = AddAccessory(kBox, Vec3(600, 99, 700), c.size, c.angles, c.elevation);
        // The scale is the wanted size over the model's extent of 10 x 20 x 30: a size of (20, 20,
        // 60) gives (2, 1, 2), and the centre then lies at (20, 7, 34).
        const Vec3 s(c.size.x / 10.0f, c.size.y / 20.0f, c.size.z / 30.0f);
        const Vec3 t(10.0f * s.x, 7.0f * s.y, 17.0f * s.z);
        Matrix scale, toCentre, rz, rx, ry, back, place;
        scale.ScaleBy(s);
        toCentre.SetTranslation(Vec3() - t);
        rz.RotateZ(c.angles.z * kRadians);
        rx.RotateX(-c.angles.x * kRadians);
        ry.RotateY(c.angles.y * kRadians);
        back.SetTranslation(t);
        place.SetTranslation(Vec3(600, c.elevation, 700));
        // Read from left to right, the model is scaled, moved so that its scaled centre is at the
        // origin, turned about z, then x, then y, moved back and put in its place. The angle about
        // x enters with its sign turned. The height is the ground's, 0 here, plus the elevation;
        // the 99 given as the position's y does not count.
        const Matrix expected = scale * toCentre * rz * rx * ry * back * place;
        EXPECT_TRUE(accessory->GetTransform().NearlyEqual(expected, 1e-5f)) << c.size.x << " " << c.angles.y;
        // The model's root node must carry the very same matrix, with no tolerance, or the model
        // would be drawn apart from where the object says it stands.
        EXPECT_EQ(accessory->GetTransform(), accessory->GetModel()->GetRootNode()->matrix);
    }
}

TEST_F(PlacedModelsTest, SizesTakeTheExtentAndKeepTheirBounds)
{
    MakeBox();
    MakeBoxModel("thinbox", Vec3(0, 0, 0), Vec3(40, 0.25f, 12));
    Accessory* box = AddAccessory(kBox, Vec3(500, 0, 500));
    EXPECT_EQ(box->GetSizeValue(), Vec3(10, 20, 30));
    EXPECT_EQ(box->GetModelExtent(), Vec3(10, 20, 30));
    Accessory* thin = AddAccessory("thinbox", Vec3(600, 0, 600));
    EXPECT_EQ(thin->GetModelExtent(), Vec3(40, 1, 12)) << "an extent below 1 counts as 1";

    // With even scaling a width of 6000 would make the depth 18000. The depth is held at 5952, a
    // factor of 198.4 on its 30 units, and the other sides follow with the same factor: width
    // 1984, height 3968.
    box->SetPropertyText(Accessory::kPropWidth, "6000", nullptr);
    EXPECT_FLOAT_EQ(box->GetSizeValue().z, 5952.0f) << "the depth reaches the limit first";
    EXPECT_NEAR(box->GetSizeValue().x / box->GetSizeValue().z, 10.0f / 30.0f, 1e-5f);
    EXPECT_NEAR(box->GetSizeValue().y / box->GetSizeValue().z, 20.0f / 30.0f, 1e-5f);

    box->SetPropertyText(Accessory::kPropAspect, "0", nullptr);
    box->SetPropertyText(Accessory::kPropWidth, "6000", nullptr);
    EXPECT_FLOAT_EQ(box->GetSizeValue().x, 6000.0f) << "without Scale evenly the value stays as given";

    // The factors, 1 plus the last argument, apply to the model's extent and not to the size set
    // before. The width 10 * 0.01 is raised to the smallest size, 3, the height 20 * 1001 is cut
    // to 5952, and the depth is 30 again although even scaling had made it 5952.
    box->Scale(Matrix(), Vec3(500, 0, 500), Vec3(500, 0, 500), Vec3(1, 1, 1), Vec3(-0.99f, 1000.0f, 0.0f));
    EXPECT_FLOAT_EQ(box->GetSizeValue().x, 3.0f);
    EXPECT_FLOAT_EQ(box->GetSizeValue().y, 5952.0f);
    EXPECT_FLOAT_EQ(box->GetSizeValue().z, 30.0f);

    // Angles are kept within half a turn either way: 200 becomes 200 - 360 = -160.
    box->SetPropertyText(Accessory::kPropAngleY, "200", nullptr);
    EXPECT_NEAR(box->GetAngles().y, -160.0f, 1e-3f);
    std::string text;
    box->GetPropertyText(Accessory::kPropAngleY, text, nullptr);
    EXPECT_EQ(text.substr(0, 8), "-160.000");
}

TEST_F(PlacedModelsTest, AlignedModelsTiltWithTheGroundAndStandOnIt)
{
    // Wide enough that the ground's sixteenths of a unit do not show in its slope.
    MakeBoxModel("widebox", Vec3(-60, 0, -60), Vec3(60, 20, 60));
    Accessory* level = AddAccessory("widebox", Vec3(1200, 0, 1200), Vec3(), Vec3(), 0.0f, true);
    EXPECT_NEAR(level->GetAngles().x, 0.0f, 1e-4f);
    EXPECT_NEAR(level->GetAngles().z, 0.0f, 1e-4f);

    Tilt(10.0f);
    scene->terrainChanged = true;
    level->Update();
    // Ground that rises along x tilts the model about z only, so the angle about x stays near 0.
    // The sign of the tilt is left open here.
    EXPECT_NEAR(std::fabs(level->GetAngles().z), 10.0f, 0.1f);
    EXPECT_NEAR(level->GetAngles().x, 0.0f, 0.1f);
    const float ground = std::tan(10.0f * kRadians) * 1200.0f;
    EXPECT_NEAR(level->GetTransform()._42, ground, 1.0f) << "the model stands on the raised ground";
    EXPECT_EQ(level->GetStandOn(), ObjectHandle(terrain));

    // Switching the alignment off takes back the tilt it had given, so the model stands upright
    // even though the ground still slopes.
    level->SetPropertyText(Accessory::kPropAlign, "0", nullptr);
    EXPECT_EQ(level->GetAngles().x, 0.0f);
    EXPECT_EQ(level->GetAngles().z, 0.0f);
}

TEST_F(PlacedModelsTest, ATerrainChangeReplacesTheModelInTheSameFrame)
{
    MakeBox();
    Accessory* accessory = AddAccessory(kBox, Vec3(1200, 0, 1200));
    EXPECT_NEAR(accessory->GetTransform()._42, 0.0f, 1e-3f);
    Tilt(10.0f);
    scene->terrainChanged = true;
    // Only the object's own Update runs, once, so the new height has to be in its matrix when that
    // call returns. This model is not aligned: standing on the ground does not depend on the
    // alignment.
    accessory->Update();
    EXPECT_NEAR(accessory->GetTransform()._42, std::tan(10.0f * kRadians) * 1200.0f, 3.0f);
}

// The accessory's box is its model's corners under the matrix it stands by, to the bit, whether a frame after a
// terrain change places it where it already stood or on ground that rose under it.
TEST_F(PlacedModelsTest, TheBoxIsTheModelsCornersUnderItsMatrixWhetherPlacedAgainOrMoved)
{
    MakeBox();
    const auto cornersUnder = [](const Matrix& m) {
        const Vec3 lo(5, -3, 2), hi(15, 17, 32);
        Box box;
        // The three low bits of i choose between lo and hi for x, y and z: i = 5 is the corner
        // (hi.x, lo.y, hi.z).
        for (int i = 0; i < 8; ++i)
            box.Extend(Vec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z).TransformCoord(m));
        return box;
    };
    // Compares bytes, so a box reached by another order of calculation, off by a last digit,
    // counts as different. A comparison with a tolerance would let that pass.
    const auto sameBits = [](const Box& a, const Box& b) { return std::memcmp(&a, &b, sizeof(Box)) == 0; };
    Accessory* accessory = AddAccessory(kBox, Vec3(1200, 0, 1200), Vec3(20, 10, 45), Vec3(0, 30, 0), 2.0f);
    const Box placed = accessory->GetBounds();
    EXPECT_TRUE(sameBits(placed, cornersUnder(accessory->GetTransform())));

    // The flag alone, on ground that has not moved, sends the object through its placement again.
    // The result must not drift from the first one.
    scene->terrainChanged = true;
    accessory->Update();
    EXPECT_TRUE(sameBits(accessory->GetBounds(), placed)) << "placed again where it stood";

    Tilt(10.0f);
    scene->terrainChanged = true;
    accessory->Update();
    EXPECT_GT(accessory->GetBounds().min.y, placed.min.y + 100.0f) << "the ground rose under it";
    EXPECT_TRUE(sameBits(accessory->GetBounds(), cornersUnder(accessory->GetTransform())));

    const Box raised = accessory->GetBounds();
    accessory->Update();
    EXPECT_TRUE(sameBits(accessory->GetBounds(), raised));
    // A turn changes the box without any change of the ground, so a box kept from the last
    // placement would be caught here.
    accessory->SetPropertyText(Accessory::kPropAngleY, "75", nullptr);
    EXPECT_FALSE(sameBits(accessory->GetBounds(), raised)) << "turned";
    EXPECT_TRUE(sameBits(accessory->GetBounds(), cornersUnder(accessory->GetTransform())));
}

// A light just read stands where an accessory of its record stands, to the bit; placed again on ground that rose
// under it, it stands where a light read on that ground stands, its model a fresh copy, no longer stale.
TEST_F(PlacedModelsTest, ALightStandsAsReadOnTheGroundItFinds)
{
    MakeBox();
    const auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // One text is loaded into both a light and an accessory, so a difference in where they stand
    // comes from the classes and not from their data.
    const auto record = [](int align, const char* angles) {
        return std::string("Index=-1\nMagic=0\nPath=") + kBox +
               "\nElevation=2\nPos=1200,0,1300\nSize=20,10,45\nAngles=" + angles +
               "\nAlignToTerrain=" + std::to_string(align) + "\nAspect=0\nColor=16769216\n";
    };
    const auto expectSamePlace = [&](Accessory& placed, Accessory& read) {
        EXPECT_TRUE(sameBits(placed.GetTransform(), read.GetTransform()));
        EXPECT_TRUE(sameBits(placed.GetBounds(), read.GetBounds()));
        EXPECT_TRUE(sameBits(placed.GetAngles(), read.GetAngles()));
        EXPECT_EQ(placed.GetStandOn(), read.GetStandOn());
        EXPECT_EQ(placed.GetStandOn(), ObjectHandle(terrain));
    };
    const auto readLight = [&](const std::string& text) {
        auto* light = static_cast<Light*>(app.CreateObject(ClassIds::Light));
        LoadInto(*light, text);
        scene->AddObject(light, true);
        return light;
    };
    for (const int align : {0, 1}) {
        for (const char* angles : {"0,0,0", "4,30,-7"}) {
            SCOPED_TRACE(std::string("align ") + std::to_string(align) + ", angles " + angles);
            // The round before left the ground sloping, so it is made flat again before the light
            // and the accessory are read.
            Tilt(0.0f);
            Light* light = readLight(record(align, angles));
            auto* accessory = New<Accessory>();
            LoadInto(*accessory, record(align, angles));
            scene->AddObject(accessory, true);
            expectSamePlace(*light, *accessory);
            // Its first frame in the scene refreshes its model where it stands.
            light->Update();
            EXPECT_FALSE(light->IsModelStale());
            expectSamePlace(*light, *accessory);
            const float before = light->GetBounds().min.y;

            Tilt(10.0f);
            scene->terrainChanged = true;
            light->Update();
            // The flag was raised by hand and only the light was updated, so it is lowered by hand
            // too. Otherwise the last Update of the round would still see changed ground instead
            // of an ordinary frame.
            scene->terrainChanged = false;
            EXPECT_FALSE(light->IsModelStale());
            EXPECT_GT(light->GetBounds().min.y, before + 100.0f) << "the ground rose under it";
            // This light has never stood on the flat ground. If the moved light kept anything of
            // its old place, such as an earlier tilt, the two would differ.
            Light* read = readLight(record(align, angles));
            expectSamePlace(*light, *read);

            // A frame that does not change the ground leaves it where it stands.
            const Matrix placed = light->GetTransform();
            light->Update();
            EXPECT_TRUE(sameBits(light->GetTransform(), placed));
            for (Object* object : std::initializer_list<Object*>{light, accessory, read})
                scene->DeleteObject(object, true);
        }
    }
}

TEST_F(PlacedModelsTest, OldLandscapesTurnChairsAndNewOnesDoNot)
{
    const std::string record = "Index=-1\nMagic=0\nPath=data\\accessory\\chair1.ism\nAngles=0,10,0\n";
    for (uint32_t version : {105u, 200u}) {
        // The version has to be set before the record is read, since loading decides by it. In a
        // landscape of version 105 the chair's 10 degrees become 10 + 90 = 100; in version 200
        // they stay 10.
        scene->SetFileVersion(version);
        auto* accessory = New<Accessory>();
        LoadInto(*accessory, record);
        EXPECT_FLOAT_EQ(accessory->GetAngles().y, version == 105 ? 100.0f : 10.0f) << version;
    }
}

TEST_F(PlacedModelsTest, WalkthroughFadingFollowsTheModelsSize)
{
    // FadeAt takes the largest side and the squared distance. A model of 10 units is whole up to
    // 360 and gone at 720, falling evenly between: at 361 it is 1 - 1/360 = 0.99722, at 540 one
    // half. One of 30 units fades from 720 to 960, so 840 is its middle. One of 80 units is still
    // whole at 5000.
    struct Case
    {
        float largest;
        float distance;
        float fade;
    } cases[] = {{10, 359, 1}, {10, 361, 0.99722f}, {10, 540, 0.5f}, {10, 719, 0}, {10, 721, 0},
                 {30, 719, 1}, {30, 840, 0.5f},     {30, 959, 0},    {30, 961, 0}, {80, 5000, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(Accessory::FadeAt(c.largest, c.distance * c.distance), c.fade, 1e-3f)
            << c.largest << " " << c.distance;
}

TEST_F(PlacedModelsTest, AZeroSizeLoadsAndIsNeverHit)
{
    MakeBox();
    auto* accessory = New<Accessory>();
    LoadInto(*accessory, std::string("Index=-1\nMagic=0\nPath=") + kBox + "\nPos=300,0,300\nSize=10,0,30\n");
    scene->AddObject(accessory, true);
    for (int purpose : {RayQuery::kPurposeGeneral, RayQuery::kPurposeGround}) {
        // The ray goes straight down through the middle of the footprint: the position (300, 300)
        // plus the box's centre (10, 17). A model of normal height would be hit there. A height of
        // 0 gives a matrix that has no inverse, so the hit test has to do without one.
        RayQuery query(Vec3(310, 500, 317), Vec3(310, -500, 317), RayQuery::kEverything, {}, {}, nullptr, purpose);
        accessory->HitTest(query);
        EXPECT_NE(query.hitObject, accessory);
    }
}

// ---- Custom materials

TEST_F(PlacedModelsTest, TheWalkDescribesDrawnMeshesInOrder)
{
    Model* model = Resources::CreateModel("walk");
    auto root = std::make_unique<ModelNode>("root", model);
    root->AddMesh(BoxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1), Plain(0xFF102030u)));
    root->AddMesh(BoxMesh(Vec3(0, 0, 0), Vec3(2, 2, 2), Plain(0xFF405060u)));
    auto* child = new ModelNode("child", model);
    child->AddMesh(BoxMesh(Vec3(0, 0, 0), Vec3(3, 3, 3), Plain(0xFF708090u)));
    root->AddChild(child);
    auto* hidden = new ModelNode("fx_marker", model);
    auto* grandchild = new ModelNode("under", model);
    grandchild->AddMesh(BoxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1), Plain(0xFFFFFFFFu)));
    hidden->AddChild(grandchild);
    root->AddChild(hidden);
    auto* last = new ModelNode("last", model);
    last->AddMesh(BoxMesh(Vec3(0, 0, 0), Vec3(1, 1, 1), Plain(0xFF0000FFu)));
    root->AddChild(last);
    model->SetRootNode(std::move(root));

    CustomMaterialList list;
    list.Snapshot(*model);
    ASSERT_EQ(list.GetCount(), 4);
    // Parts are numbered from 1 in the order of the walk, meshes from 0 within their part. The
    // node fx_marker takes number 3 but gives no record, and the node under it gets neither record
    // nor number, so "last" is part 4. Five meshes thus give four records.
    const int expected[4][2] = {{1, 0}, {1, 1}, {2, 0}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.records[static_cast<size_t>(i)].partNumber, expected[i][0]) << i;
        EXPECT_EQ(list.records[static_cast<size_t>(i)].meshIndex, expected[i][1]) << i;
    }
    EXPECT_EQ(list.records[0].color, 0xFF102030u);
    EXPECT_EQ(list.records[0].useColor, 1);
    EXPECT_TRUE(list.Matches(*model));
    // The argument is the position of a record, not a part number: record 3 belongs to part 4,
    // which is "last". Position 4 is past the end and gives null.
    EXPECT_EQ(list.FindPart(3, *model), model->FindNode("last"));
    EXPECT_EQ(list.FindPart(4, *model), nullptr);

    list.records[3].color = 0xFF00FF00u;
    EXPECT_TRUE(list.Apply(*model));
    EXPECT_EQ(model->FindNode("last")->meshes[0]->Material.Color.Float4ToColor(), 0xFF00FF00u);
    // The model still has its four drawn meshes but the list now holds three records, so neither
    // applying nor matching may succeed.
    list.records.pop_back();
    EXPECT_FALSE(list.Apply(*model)) << "a mesh without its record stops the walk";
    EXPECT_FALSE(list.Matches(*model));
}

TEST_F(PlacedModelsTest, ThePackedFormHoldsTheListAndTheSize)
{
    CustomMaterialList list;
    list.name = "data\\accessory\\bench1.ism";
    list.records = {{1, 0, 1, 0xFF808080u, "data\\accessory\\wood.jpg"}, {2, 1, -1, 0, ""}};
    const std::vector<uint8_t> blob = list.ToBlob(Vec3(1, 2, 3));
    // The packed form is a 260-byte name, a 4-byte count, 276 bytes for each record and 12 bytes
    // for the size. Two records make 264 + 552 + 12 = 828, which is 276 * 3.
    ASSERT_EQ(blob.size(), 276u * 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data())), list.name);
    int32_t count = 0;
    std::memcpy(&count, blob.data() + 260, 4);
    EXPECT_EQ(count, 2);
    int32_t fields[4];
    // The second record starts at 264 + 276. A record begins with four 4-byte fields, part, mesh,
    // use of colour and colour, and its texture name fills the remaining 260 bytes.
    std::memcpy(fields, blob.data() + 264 + 276, 16);
    EXPECT_EQ(fields[0], 2);
    EXPECT_EQ(fields[1], 1);
    EXPECT_EQ(fields[2], -1);
    uint32_t color = 0;
    std::memcpy(&color, blob.data() + 264 + 12, 4);
    EXPECT_EQ(color, 0xFF808080u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.data() + 264 + 16)), "data\\accessory\\wood.jpg");
    float size[3];
    // The size follows the last record, at 264 + 276 * 2 = 816, and so moves with the number of
    // records.
    std::memcpy(size, blob.data() + 264 + 276 * 2, 12);
    EXPECT_EQ(Vec3(size[0], size[1], size[2]), Vec3(1, 2, 3));

    CustomMaterialList back;
    Vec3 readSize;
    EXPECT_TRUE(back.FromBlob(blob.data(), blob.size(), readSize));
    EXPECT_EQ(back, list);
    EXPECT_EQ(readSize, Vec3(1, 2, 3));

    const std::vector<uint8_t> onlySize = CustomMaterialList().ToBlob(Vec3(4, 5, 6));
    ASSERT_EQ(onlySize.size(), 12u);
    // False means that no list was read. The size has still been taken from the twelve bytes, so a
    // caller must not read false as "nothing changed".
    EXPECT_FALSE(back.FromBlob(onlySize.data(), onlySize.size(), readSize));
    EXPECT_EQ(readSize, Vec3(4, 5, 6));
    EXPECT_EQ(back, list) << "twelve bytes change only the size";
}

TEST_F(PlacedModelsTest, DamagedBlobsAreRefusedAndLongNamesCut)
{
    CustomMaterialList list;
    list.name = std::string(400, 'n');
    list.records = {{1, 0, 0, 0, std::string(300, 't')}};
    const std::vector<uint8_t> blob = list.ToBlob(Vec3(1, 1, 1));
    ASSERT_EQ(blob.size(), 276u * 2);
    CustomMaterialList back;
    Vec3 size;
    ASSERT_TRUE(back.FromBlob(blob.data(), blob.size(), size));
    // A name field has 260 bytes but takes at most 258 characters, so a cut name still ends in a
    // zero byte.
    EXPECT_EQ(back.name, std::string(258, 'n'));
    EXPECT_EQ(back.records[0].texture, std::string(258, 't'));

    // The good blob has 552 bytes and one record. The cases are a blob one byte short, a count of
    // 2 that would need 828 bytes, a count whose product with 276 does not fit in 32 bits, a
    // negative count, a blob shorter than the 264 bytes before the records, and 13 bytes, one more
    // than a bare size.
    struct Case
    {
        size_t length;
        int32_t count;
    } cases[] = {{blob.size() - 1, 1}, {blob.size(), 2}, {blob.size(), 2000000000},
                 {blob.size(), -1},    {100, 1},         {13, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> damaged(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(c.length));
        if (damaged.size() >= 264)
            std::memcpy(damaged.data() + 260, &c.count, 4);
        // The target starts out filled, so the comparison below shows that a refused blob leaves
        // the old list whole and not half overwritten.
        CustomMaterialList target = list;
        EXPECT_FALSE(target.FromBlob(damaged.data(), damaged.size(), size)) << c.length << " " << c.count;
        EXPECT_EQ(target, list);
    }
}

TEST_F(PlacedModelsTest, StoredListsKeepTheirColoursAndDropTemporaryTextures)
{
    CustomMaterialList list;
    list.name = "m.ism";
    // The marker of a temporary texture is written in mixed case here, so it has to be recognised
    // whatever its case. The second record's ordinary path must come through unchanged.
    list.records = {{1, 0, 1, 0xFF808080u, "data\\x\\$TeMp$_FF808080"}, {1, 1, 0, 0, "data\\wood.jpg"}};
    ByteSink sink;
    PropertyStream out(&sink);
    list.Save(out);
    const std::string text(sink.bytes.begin(), sink.bytes.end());
    // The colour 0xFF808080 is written as an unsigned number. Written as a signed one it would be
    // negative.
    EXPECT_NE(text.find("Color=4286611584\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Texture=\n"), std::string::npos) << text;
    MemoryDataStream data;
    data.SetData(text.data(), static_cast<uint32_t>(text.size()));
    PropertyStream in(&data);
    CustomMaterialList back;
    back.Load(in);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.records[0].color, 0xFF808080u);
    EXPECT_EQ(back.records[0].texture, "");
    EXPECT_EQ(back.records[1].texture, "data\\wood.jpg");
}

TEST_F(PlacedModelsTest, HostileCountsReadOnlyTheRecordsThatAreThere)
{
    // Each text holds one record, followed by a line that starts no other. Reading stops there, so
    // counts of 2000000000 and 3 both give one record, and -1 gives none.
    for (const char* count : {"2000000000", "-1", "3"}) {
        const std::string text = std::string("Path=m.ism\nCount=") + count +
                                 "\nPartNumber=1\nMeshIndex=0\nUseColor=1\nColor=5\nTexture=\nNext=1\n";
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream in(&data);
        CustomMaterialList list;
        list.Load(in);
        EXPECT_EQ(list.GetCount(), std::string(count) == "-1" ? 0 : 1) << count;
    }
}

TEST_F(PlacedModelsTest, ReleasedLightingLeavesEveryMeshInItsUnlitMode)
{
    // After a walk every mesh draws as before it: a mesh the lightmaps never reached (a tree's leaves) must not be
    // left in a lightmapped mode, which has no coordinates to draw with.
    MakeBox();
    Accessory* accessory = AddAccessory(kBox, Vec3(300, 0, 300));
    Mesh* mesh = accessory->GetModel()->GetRootNode()->meshes[0];
    const int32_t unlit = mesh->Material.RenderMode;
    // The first release comes before any lightmap mode was set, so releasing must be harmless on a
    // mesh that is already unlit. The second, after UseLightmapModes, checks the way back.
    accessory->ReleaseLighting();
    EXPECT_EQ(mesh->Material.RenderMode, unlit) << "a mesh without lightmap stays unlit";
    accessory->GetModel()->UseLightmapModes();
    ASSERT_NE(mesh->Material.RenderMode, unlit);
    accessory->ReleaseLighting();
    EXPECT_EQ(mesh->Material.RenderMode, unlit) << "a lightmapped mesh goes back to its unlit mode";
    EXPECT_EQ(mesh->Material.LightmapTexture, nullptr);
}

TEST_F(PlacedModelsTest, AnObjectsListFollowsItsModel)
{
    MakeBox();
    MakeBoxModel("otherbox", Vec3(0, 0, 0), Vec3(5, 5, 5));
    Accessory* accessory = AddAccessory(kBox, Vec3(300, 0, 300));
    CustomMaterialList list;
    accessory->GetCustomMaterials(list);
    ASSERT_EQ(list.GetCount(), 1);
    list.records[0].useColor = 1;
    list.records[0].color = 0xFF00FF00u;
    accessory->SetCustomMaterials(list);
    Mesh* mesh = accessory->GetModel()->GetRootNode()->meshes[0];
    EXPECT_EQ(mesh->Material.Color.Float4ToColor(), 0xFF00FF00u);
    // The model registered under the name is shared by the objects that use it. A colour written
    // into it would show on the others as well.
    EXPECT_EQ(Resources::GetModel(kBox)->GetRootNode()->meshes[0]->Material.Color.Float4ToColor(), 0xFF806040u)
        << "the change stays with the object's own copy";

    CustomMaterialList foreign = list;
    // The other box also has one part with one mesh, so the list would fit it in form. The name
    // alone marks it as another model's list.
    foreign.name = "otherbox";
    foreign.records[0].color = 0xFFFF0000u;
    accessory->SetCustomMaterials(foreign);
    EXPECT_EQ(accessory->GetMaterials().records[0].color, 0xFF00FF00u) << "another model's list changes nothing";

    // Setting the same path again has to put the list's colours back on the model, which is why
    // the mesh is looked up anew and not through the pointer taken above.
    accessory->SetModel(kBox);
    EXPECT_EQ(accessory->GetMaterials().GetCount(), 1) << "the same model keeps the list";
    EXPECT_EQ(accessory->GetModel()->GetRootNode()->meshes[0]->Material.Color.Float4ToColor(), 0xFF00FF00u);
    accessory->SetModel("otherbox");
    EXPECT_TRUE(accessory->GetMaterials().IsEmpty()) << "another model clears it";
}

TEST_F(PlacedModelsTest, AStoredListThatDoesNotFitIsClearedOnLoad)
{
    MakeBox();
    auto* accessory = New<Accessory>();
    // The box has a single part, number 1. A record for part 2 fits nothing, so the whole list is
    // dropped; the second object differs only in that number and keeps its list. The colour
    // 4278190335 is 0xFF0000FF.
    LoadInto(*accessory, std::string("Index=-1\nMagic=0\nPath=") + kBox + "\nCustMats=1\nPath=" + kBox +
                             "\nCount=1\nPartNumber=2\nMeshIndex=0\nUseColor=1\nColor=4278190335\nTexture=\n");
    EXPECT_TRUE(accessory->GetMaterials().IsEmpty());
    auto* fitting = New<Accessory>();
    LoadInto(*fitting, std::string("Index=-1\nMagic=0\nPath=") + kBox + "\nCustMats=1\nPath=" + kBox +
                           "\nCount=1\nPartNumber=1\nMeshIndex=0\nUseColor=1\nColor=4278190335\nTexture=\n");
    EXPECT_EQ(fitting->GetMaterials().GetCount(), 1);
    EXPECT_EQ(fitting->GetModel()->GetRootNode()->meshes[0]->Material.Color.Float4ToColor(), 0xFF0000FFu);
}

TEST_F(PlacedModelsTest, ThePackedModelPropertyCarriesTheListAndTheSize)
{
    MakeBox();
    Accessory* accessory = AddAccessory(kBox, Vec3(300, 0, 300));
    CustomMaterialList list;
    accessory->GetCustomMaterials(list);
    list.records[0].color = 0xFF123456u;
    list.records[0].useColor = 1;
    const std::vector<uint8_t> bytes = list.ToBlob(Vec3(20, 40, 60));
    const PropBlob blob(bytes.data(), bytes.size());
    // The path and the blob arrive in one call. The list can only be matched once the model is
    // known, and the size from the blob replaces the model's own extent. Reading the property back
    // has to give the same bytes.
    accessory->SetPropertyText(Accessory::kPropModel, kBox, &blob);
    EXPECT_EQ(accessory->GetSizeValue(), Vec3(20, 40, 60));
    EXPECT_EQ(accessory->GetMaterials().records[0].color, 0xFF123456u);
    std::string text;
    PropBlob back;
    accessory->GetPropertyText(Accessory::kPropModel, text, &back);
    EXPECT_EQ(back, blob);

    // A blob of three floats is the form an empty list packs to: it sets the size and says nothing
    // about materials.
    const float twelve[3] = {7, 8, 9};
    const PropBlob sizeOnly(twelve, sizeof twelve);
    accessory->SetPropertyText(Accessory::kPropModel, kBox, &sizeOnly);
    EXPECT_EQ(accessory->GetSizeValue(), Vec3(7, 8, 9));
    EXPECT_EQ(accessory->GetMaterials().GetCount(), 1) << "the same model keeps its list";
}

// ---- Column

TEST_F(PlacedModelsTest, TheColumnsRowsHaveNoAlignmentAndANarrowerSlider)
{
    Column::InitClass();
    const PropList* defaults = &Column::DefaultProps();
    std::vector<int> ids;
    for (const Prop& prop : *defaults)
        ids.push_back(prop.id);
    // The ids are compared as a list, so the order of the rows counts as well as which rows there
    // are.
    EXPECT_EQ(ids, (std::vector<int>{16, 3, 4, 6}));
    EXPECT_EQ(defaults->GetString(4, ""), "data\\column\\column6.ism");

    MakeBoxModel(kWideBox, Vec3(-60, 0, -60), Vec3(60, 20, 60));
    auto* column = New<Column>();
    // The panel offers a column no alignment row, but a stored record can still carry
    // AlignToTerrain=1, and it has to keep its effect.
    LoadInto(*column,
             std::string("Index=-1\nMagic=0\nPath=") + kWideBox + "\nPos=1200,0,1200\nAlignToTerrain=1\nAspect=1\n");
    scene->AddObject(column, true);
    Tilt(10.0f);
    scene->terrainChanged = true;
    column->Update();
    EXPECT_NEAR(std::fabs(column->GetAngles().z), 10.0f, 0.1f) << "a loaded alignment still tilts";
    PropList rows;
    column->GetProps(rows);
    EXPECT_EQ(rows.Find(5), -1);
    EXPECT_EQ(rows[0].id, 16);
    const Prop& width = rows[rows.Find(8)];
    int32_t unit = 0, decimals = 0;
    float min = 0, max = 0, sliderMin = 0, sliderMax = 0;
    std::string label;
    width.ParseFloatParams(unit, decimals, min, max, sliderMin, sliderMax, label);
    // The slider ends at 360 while the value itself may go up to 5952, so a larger width can still
    // be typed, as the last lines do.
    EXPECT_EQ(sliderMax, 360.0f);
    EXPECT_EQ(max, 5952.0f);
    column->SetPropertyText(Accessory::kPropAspect, "0", nullptr);
    column->SetPropertyText(Accessory::kPropWidth, "5952", nullptr);
    EXPECT_EQ(column->GetSizeValue().x, 5952.0f);
}

TEST_F(PlacedModelsTest, TheMaterialListNamesEachModelAndPicture)
{
    MakeBox();
    MaterialRecorder recorder;
    auto* column = New<Column>();
    column->Init("data\\column\\column6.ism", Vec3(100, 0, 100), Vec3(), Vec3(), 0, false, true);
    auto* accessory = New<Accessory>();
    accessory->Init("data\\accessory\\bench1.ism", Vec3(200, 0, 100), Vec3(), Vec3(), 0, false, true);
    auto* picture = New<Picture>();
    picture->Init("data\\picture\\tree43.tga", Vec3(300, 0, 100), 36, 36, 0, 0, false, false, 0);
    ScopedInstall<SceneHost> install(&recorder);
    column->AddToMaterialList();
    accessory->AddToMaterialList();
    picture->AddToMaterialList();
    ASSERT_EQ(recorder.items.size(), 3u);
    // The name in brackets is the model's or picture's file name without folder and extension.
    // Columns and pictures go under Building, accessories under Landscaping. The objects were
    // never added to the scene and report themselves all the same.
    EXPECT_EQ(recorder.items[0], "Building|Column (column6)|1.000000|0");
    EXPECT_EQ(recorder.items[1], "Landscaping|Accessory (bench1)|1.000000|0");
    EXPECT_EQ(recorder.items[2], "Building|Picture (tree43)|1.000000|0");
}

// ---- Picture

TEST_F(PlacedModelsTest, APictureKeepsTheImagesProportions)
{
    Texture* wide = Resources::CreateTexture("wide512x256", 512, 256, 1, D3DFMT_A8R8G8B8);
    ASSERT_NE(wide, nullptr);
    auto* picture = New<Picture>();
    // The image is twice as wide as high. With proportions kept, the width of 36 rules and the
    // height given as 36 becomes 18; setting the height to 20 afterwards makes the width 40.
    picture->Init("wide512x256", Vec3(300, 0, 300), 36, 36, 0, 0, true, false, 0);
    EXPECT_FLOAT_EQ(picture->GetWidth(), 36.0f);
    EXPECT_FLOAT_EQ(picture->GetHeight(), 18.0f);
    picture->SetPropertyText(Picture::kPropHeight, "20", nullptr);
    EXPECT_FLOAT_EQ(picture->GetWidth(), 40.0f);

    auto* missing = New<Picture>();
    missing->Init("data\\picture\\nosuchpicture.tga", Vec3(), 36, 36, 0, 0, true, false, 0);
    // The proportion is a divisor when the height is worked out, so a picture whose image cannot
    // be found still needs one above zero.
    EXPECT_GT(missing->GetTextureAspect(), 0.0f);
    EXPECT_TRUE(std::isfinite(missing->GetHeight()));
}

TEST_F(PlacedModelsTest, SeenFromAboveAnUprightPictureIsItsFootprint)
{
    auto* picture = New<Picture>();
    picture->Init(Picture::kDefaultTexture, Vec3(500, 0, 500), 40, 60, 0, 0, false, false, 0);
    scene->AddObject(picture, true);
    shell.topDown = true;
    const Box box = picture->GetBounds();
    EXPECT_NEAR(box.max.x - box.min.x, 40.0f, 1e-3f);
    EXPECT_NEAR(box.max.z - box.min.z, 12.0f, 1e-3f);
    // The footprint is 40 x 12 round (500, 500), which reaches 20 units along x and 6 along z. So
    // 519 and 505 lie inside, 521 and 507 outside.
    struct Case
    {
        Vec3 at;
        bool hit;
    } cases[] = {
        {Vec3(500, 0, 500), true}, {Vec3(519, 0, 505), true}, {Vec3(521, 0, 500), false}, {Vec3(500, 0, 507), false}};
    for (const Case& c : cases) {
        RayQuery query(c.at + Vec3(0, 1000, 0), c.at - Vec3(0, 1000, 0), RayQuery::kEverything, {}, {}, nullptr,
                       RayQuery::kPurposeSelection);
        picture->HitTest(query);
        EXPECT_EQ(query.hitObject == picture, c.hit) << c.at.x << " " << c.at.z;
    }
    // Tilted, it is drawn and picked as the image: hit over the image's middle, not on the other side of its foot.
    picture->SetPropertyText(Picture::kPropTilt, "30", nullptr);
    Vec3 middle(0, 0.5f, 0);
    picture->GetTransform().TransformPoints(&middle, 1);
    // The foot is at 500, so 1000 minus a coordinate mirrors the image's middle to the other side
    // of the foot. A footprint centred on the foot would be hit at both points or at neither, the
    // tilted image at one.
    const Vec3 across(1000.0f - middle.x, 0, 1000.0f - middle.z);
    for (const auto& [at, hit] : {std::pair{middle, true}, std::pair{across, false}}) {
        RayQuery query(Vec3(at.x, 1000, at.z), Vec3(at.x, -1000, at.z), RayQuery::kEverything, {}, {}, nullptr,
                       RayQuery::kPurposeSelection);
        picture->HitTest(query);
        EXPECT_EQ(query.hitObject == picture, hit) << at.x << " " << at.z;
    }
}

TEST_F(PlacedModelsTest, AFacingPictureTurnsWithTheViewAndKeepsItsAngle)
{
    auto* picture = New<Picture>();
    picture->Init(Picture::kDefaultTexture, Vec3(500, 0, 500), 40, 60, 0.3f, 0, false, true, 0);
    scene->AddObject(picture, true);
    struct TurningView : CurrentViewSource
    {
        bool GetState(CurrentViewState& out) override
        {
            Matrix::SetLookAt(out.view, eye, Vec3(500, 0, 500), Vec3(0, 1, 0));
            Matrix::SetPerspective(out.projection, 1.0f, 1.0f, 1.0f, 10000.0f);
            out.viewRect = ScreenRect(0, 0, 100, 100);
            out.clientRect = out.viewRect;
            return true;
        }
        Vec3 eye;
    } view;
    ScopedInstall<CurrentViewSource> install(&view);
    // The eye stands on three sides of the picture, so the wanted directions are +z, -x and +x. A
    // picture that turned the wrong way round would fail on one of the last two even if it passed
    // on the first.
    for (const Vec3& eye : {Vec3(500, 100, 100), Vec3(900, 100, 500), Vec3(100, 100, 500)}) {
        view.eye = eye;
        picture->Update();
        // The picture's normal (its local z) points along the view direction, horizontally.
        const Matrix m = picture->GetTransform();
        Vec3 normal(m._31, 0, m._33);
        normal.NormalizeVec3();
        Vec3 look = Vec3(500, 0, 500) - eye;
        look.y = 0;
        look.NormalizeVec3();
        EXPECT_NEAR(normal.x, look.x, 1e-4f) << eye.x << " " << eye.z;
        EXPECT_NEAR(normal.z, look.z, 1e-4f) << eye.x << " " << eye.z;
        // Facing turns only the matrix. The angle of the object stays 0.3, so looking at the
        // landscape from another side does not change what the object holds.
        EXPECT_FLOAT_EQ(picture->GetAngle(), 0.3f);
    }
}

// ---- Landscapes

TEST_F(PlacedModelsTest, LandscapesWithEveryClassSaveOpenSaveEqualAndDraw)
{
    auto* plain = New<Accessory>();
    plain->Init("data\\accessory\\bench1.ism", Vec3(400, 0, 400), Vec3(), Vec3(0, 30, 0), 2, false, true);
    scene->AddObject(plain, true);
    auto* custom = New<Accessory>();
    custom->Init("data\\accessory\\bridge1.ism", Vec3(700, 0, 400), Vec3(), Vec3(), 0, true, true);
    CustomMaterialList list;
    custom->GetCustomMaterials(list);
    ASSERT_GT(list.GetCount(), 0);
    list.records[0].useColor = 1;
    list.records[0].color = 0xFFC04020u;
    custom->SetCustomMaterials(list);
    scene->AddObject(custom, true);
    auto* column = New<Column>();
    column->Init(Column::kDefaultModel, Vec3(400, 0, 700), Vec3(), Vec3(), 0, false, true);
    scene->AddObject(column, true);
    auto* upright = New<Picture>();
    // The height is passed as 0 with proportions kept, so it has to come from the image's
    // proportion and the width of 60.
    upright->Init(Picture::kDefaultTexture, Vec3(700, 0, 700), 60, 0, 0.5f, 0, true, false, 0);
    scene->AddObject(upright, true);
    auto* tilted = New<Picture>();
    tilted->Init("data\\picture\\person1.tga", Vec3(800, 0, 700), 20, 40, 0, 3, false, true, 30);
    scene->AddObject(tilted, true);
    scene->Update();

    const std::vector<uint8_t> first = scene->SaveToMemory();
    const std::string text(first.begin(), first.end());
    EXPECT_NE(text.find("CustMats=1"), std::string::npos);
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "models.qdt"));
    scene->Update();
    const std::vector<uint8_t> second = scene->SaveToMemory();
    // The records are compared without handles and sorted, since opening gives new handles and may
    // change the order. Comparing the two files byte for byte would fail on that alone.
    EXPECT_EQ(Records(second), Records(first));
    EXPECT_EQ(Records(first).size(), 7u) << "the terrain, the sky and five placed objects";
    ExpectFuzzSeed("scene_open", "placed_models.qdt", WithoutDefaults(first));

    int accessories = 0, columns = 0, pictures = 0;
    for (Object* object : Contents()) {
        accessories += object->GetClassId() == ClassIds::Accessory;
        columns += object->GetClassId() == ClassIds::Column;
        pictures += object->GetClassId() == ClassIds::Picture;
    }
    EXPECT_EQ(accessories, 2);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(pictures, 2);

    // Each draws its triangles in a perspective frame.
    ViewMatrix camera;
    camera.LookAt(Vec3(550, 300, -200), Vec3(550, 0, 550), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    for (Object* object : Contents()) {
        // A column counts as a kind of accessory, so this test lets all five placed objects
        // through and leaves out the terrain and the sky. The counts above compare the exact class
        // id instead.
        if (!object->IsKindOf(ClassIds::Accessory) && !object->IsKindOf(ClassIds::Picture))
            continue;
        // Clearing the recorded calls for each object keeps one that draws nothing from passing on
        // the draws of the one before.
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
        object->Draw(context);
        // The items the object left in the context have to be flushed before the calls are
        // counted, or their draws would be missing from the count.
        context.FlushRenderItems();
        size_t draws = 0;
        for (const DeviceCall& call : device->Calls())
            draws += call.name.find("DrawIndexed") != std::string::npos;
        EXPECT_GT(draws, 0u) << object->GetClassName();
    }
}

// Damaged records of every class open with their defaults, pick and draw without ending the program.
TEST_F(PlacedModelsTest, HostileRecordsOpenWithTheirDefaults)
{
    // The records cover a nan, an infinity, zero and negative sizes, angles too large to mean
    // anything, counts far beyond or below the records that follow, a part the list cannot place,
    // a colour wider than 32 bits, and a last picture that ends right after its handle.
    const std::string file = "FileVersion=202\n[SceneObjects]=0\n"
                             "[Class]=Accessory\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nPath=data\\accessory\\none.ism\n"
                             "Elevation=nan\nPos=400,0,400\nSize=0,0,5\nAngles=1e30,-1e30,7\nAlignToTerrain=1\n"
                             "Aspect=1\nCustMats=1\nPath=x\nCount=2000000000\nPartNumber=1\n"
                             "[Class]=Accessory\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nPath=\nCustMats=1\nCount=-1\n"
                             "[Class]=Column\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\nPath=data\\column\\column6.ism\n"
                             "Size=-5,0,1e38\nCustMats=1\nPath=data\\column\\column6.ism\nCount=3\n"
                             "PartNumber=9\nMeshIndex=-4\nUseColor=77\nColor=99999999999\nTexture=$temp$\n"
                             "[Class]=Picture\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nTexture=data\\picture\\none.tga\n"
                             "Pos=500,0,500\nWidth=0\nHeight=-3\nAngle=inf\nAspect=1\nFacing=1\nTilt=400\n"
                             "[Class]=Picture\nIndex=5\nMagic=5\n";
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "hostile.qdt"));
    scene->Update();
    ViewMatrix camera;
    camera.LookAt(Vec3(450, 300, 0), Vec3(450, 0, 450), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
    int placed = 0;
    for (Object* object : Contents()) {
        if (!object->IsKindOf(ClassIds::Accessory) && !object->IsKindOf(ClassIds::Picture))
            continue;
        ++placed;
        DrawContext context(camera, projection, ScreenRect(0, 0, 1024, 768));
        object->Draw(context);
        context.FlushRenderItems();
        for (int purpose : {RayQuery::kPurposeSelection, RayQuery::kPurposeGround}) {
            RayQuery query(Vec3(400, 1000, 400), Vec3(400, -1000, 400), RayQuery::kEverything, {}, {}, nullptr,
                           purpose);
            object->HitTest(query);
        }
        if (auto* accessory = dynamic_cast<Accessory*>(object)) {
            // One record asks for 2000000000 materials and has data for one. The bound shows that
            // a stored count does not decide how long the list gets.
            EXPECT_LE(accessory->GetMaterials().GetCount(), 3);
        }
    }
    // Two accessories, a column and two pictures: a damaged record still gives its object and is
    // not left out.
    EXPECT_EQ(placed, 5);
    ExpectFuzzSeed("scene_open", "placed_models_hostile.qdt", file);
}

// The Test menu's rows: one object per bundled file of each folder, made by the makers the library registered; the
// landscape saves and opens with the same records.
TEST_F(PlacedModelsTest, TheTestRowsFillALandscapeWithEveryBundledFile)
{
    const struct
    {
        const char* className;
        const char* folder;
        const char* extension;
        size_t least;
    } rows[] = {
        {"Accessory", "accessory", ".ism", 6}, {"Column", "column", ".ism", 3}, {"Picture", "picture", ".tga", 3}};
    size_t made = 0;
    float z = 100.0f;
    for (const auto& row : rows) {
        const TestRowFactories::Factory* make = TestRowFactories::Find(row.className);
        ASSERT_NE(make, nullptr) << row.className;
        std::vector<std::string> files;
        // The folder is looked up relative to the working directory, which therefore has to hold
        // the data folder. The names handed to the maker are put together with backslashes, as a
        // landscape stores them.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path("data") / row.folder))
            if (entry.path().extension() == row.extension)
                files.push_back(std::string("data\\") + row.folder + "\\" + entry.path().filename().string());
        // A directory is walked in no fixed order. Sorting gives each file the same place on every
        // run.
        std::sort(files.begin(), files.end());
        EXPECT_GE(files.size(), row.least) << row.folder;
        float x = 100.0f;
        for (const std::string& file : files) {
            Object* object = (*make)(file, Vec3(x, 0, z));
            ASSERT_NE(object, nullptr) << file;
            EXPECT_STREQ(object->GetClassName(), row.className);
            scene->AddObject(object, true);
            x += 240.0f;
            ++made;
        }
        z += 240.0f;
    }
    scene->Update();
    // Checked after the update, when the objects have been made and added, so a missing model or a
    // missing texture of one shows up in the log by now.
    EXPECT_EQ(log->CountLinesWith("not found"), 0) << "every bundled file and the textures it names are there";
    const std::vector<uint8_t> first = scene->SaveToMemory();
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "rows.qdt"));
    scene->Update();
    EXPECT_EQ(Records(scene->SaveToMemory()), Records(first));
    EXPECT_EQ(Records(first).size(), made + 2);
}

// A selected accessory is picked anywhere inside its screen rectangle, as the selection tool asks: past the corners
// of its box's outline and between its parts. Selected after the scene's pick index was built, it is found there by
// the scene's pick as by asking every object; unselected, nothing is found there.
TEST_F(PlacedModelsTest, ASelectedAccessoryIsPickedInsideItsScreenRectangleBeyondItsBox)
{
    MakeBox();
    // Enough placed models (far off) that the scene's pick goes through its index.
    for (int i = 0; i < 2 * ScenePickIndex::kMinIndexedObjects; ++i)
        AddAccessory(kBox,
                     Vec3(200.0f + 60.0f * static_cast<float>(i % 8), 0, 2200.0f + 60.0f * static_cast<float>(i / 8)));
    Accessory* bridge = AddAccessory("data\\accessory\\bridge1.ism", Vec3(1344, 0, 1344));
    scene->Update();
    // An oblique view down on the bridge from a corner.
    struct Lens : CurrentViewSource
    {
        bool GetState(CurrentViewState& out) override
        {
            Matrix::SetLookAt(out.view, eye, Vec3(1344, 20, 1344), Vec3(0, 1, 0));
            Matrix::SetPerspective(out.projection, 0.8f, 4.0f / 3.0f, 6.0f, 40000.0f);
            out.viewRect = ScreenRect(0, 0, 400, 300);
            out.clientRect = out.viewRect;
            return true;
        }
        Vec3 eye{1344 - 160, 140, 1344 - 220};
    } lens;
    ScopedInstall<CurrentViewSource> install(&lens);
    CurrentViewState state;
    ASSERT_TRUE(lens.GetState(state));
    Matrix inverse = state.view * state.projection;
    ASSERT_TRUE(inverse.TryInvert());
    // Every object the selection's query meets along the pixel's ray, through the scene's pick or every object.
    auto picked = [&](const ScreenPoint& pixel, bool indexed) {
        Vec3 far;
        UnprojectScreenPoint(far, inverse, pixel, state.viewRect);
        // The ray starts 7 units in front of the eye, just beyond the near plane at 6, and not at
        // the eye itself.
        const Vec3 start = lens.eye + (far - lens.eye).Normalized() * 7.0f;
        std::vector<const Control*> hits;
        // The callback notes the object and then sets the distance back to "no hit". Without that,
        // a near hit would hide the objects behind it, and the two ways of picking could agree on
        // the nearest one while differing in the rest.
        RayQuery query(
            start, far, RayQuery::kAllButTerrain | RayQuery::kWater, {},
            [&hits](RayQuery& q) {
                hits.push_back(q.hitObject);
                q.hitDistance = RayQuery::kNoHit;
            },
            nullptr, RayQuery::kPurposeSelection);
        if (indexed)
            scene->Pick(query);
        else
            scene->GetObjects().PickEveryObject(query);
        // The two ways may meet the objects in another order, or one object more than once.
        // Sorting and dropping repeats leaves plain sets of objects to compare.
        std::sort(hits.begin(), hits.end());
        hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
        return hits;
    };
    // Hover picks before the selection build the index.
    for (int i = 0; i < 3; ++i)
        picked(ScreenPoint(200, 150), true);
    // The selection comes after the index was built on purpose of the case: the bridge can now be
    // hit outside the box it was indexed by, and the index has to take account of that.
    bridge->SetSelected(true);
    ScreenRect rect;
    ASSERT_TRUE(bridge->GetScreenRect(rect));
    ASSERT_GT(rect.Width(), 20) << "the bridge is small on the screen";
    int beyondBox = 0;
    for (int y = rect.top; y < rect.bottom; y += 2)
        for (int x = rect.left; x < rect.right; x += 2) {
            const ScreenPoint pixel(x, y);
            Vec3 far;
            UnprojectScreenPoint(far, inverse, pixel, state.viewRect);
            const Vec3 dir = far - lens.eye;
            // Pixels whose ray crosses the bridge's box are passed over, because there the box
            // alone would lead to the bridge. What remains tests the screen rectangle.
            if (IntersectRayBox(bridge->GetBounds(), lens.eye, dir.Normalized(), dir.Length()))
                continue;
            ++beyondBox;
            const std::vector<const Control*> every = picked(pixel, false);
            EXPECT_EQ(picked(pixel, true), every) << x << "," << y;
            EXPECT_NE(std::find(every.begin(), every.end(), bridge), every.end()) << x << "," << y;
            // Stops at the first pixel that fails, so one fault does not print a message for each
            // of the many pixels left.
            if (HasFailure())
                return;
        }
    EXPECT_GT(beyondBox, 20) << "the rectangle's corners lie beyond the box's outline";
    // Unselected, the bridge is not found beyond its box.
    bridge->SetSelected(false);
    // The rectangle was taken while the bridge was selected, so its corner is a place where only
    // the selection made the bridge pickable.
    const std::vector<const Control*> corner = picked(ScreenPoint(rect.left + 1, rect.top + 1), true);
    EXPECT_EQ(std::find(corner.begin(), corner.end(), bridge), corner.end());
}

// Over a thousand placed models and pictures, the pick index answers the same hits as asking every object.
TEST_F(PlacedModelsTest, ThePickIndexGivesTheSameHitsAsAskingEveryObject)
{
    MakeBox();
    std::mt19937 random(44);
    std::uniform_real_distribution<float> across(0.0f, 2400.0f);
    std::uniform_real_distribution<float> turn(-180.0f, 180.0f);
    std::uniform_real_distribution<float> scale(0.5f, 6.0f);
    std::vector<Object*> order;
    for (int i = 0; i < 1000; ++i) {
        const Vec3 at(across(random), 0, across(random));
        // Every fifth object is a picture, 200 against 800 accessories. Of the pictures, those
        // with an odd i stand upright and those with an even i are tilted by 40, which makes 100
        // of each.
        if (i % 5 == 4) {
            auto* picture = New<Picture>();
            picture->Init(Picture::kDefaultTexture, at, 20 * scale(random), 30 * scale(random), turn(random) * kRadians,
                          0, false, false, i % 2 ? 0.0f : 40.0f);
            order.push_back(picture);
        } else {
            auto* accessory = New<Accessory>();
            accessory->Init(kBox, at, Vec3(10, 20, 30) * scale(random), Vec3(turn(random) / 4, turn(random), 0), 0,
                            false, true);
            order.push_back(accessory);
        }
    }
    ScenePickIndex index;
    // The index answers with positions in this vector, so the order must not change between
    // building it and asking it. The objects are not in the scene, and the scene's own index plays
    // no part.
    index.Build(order);
    EXPECT_EQ(index.GetIndexedCount(), 1000);
    std::vector<uint32_t> positions;
    int hits = 0;
    // The same index serves both views. An upright picture is picked by its footprint from above
    // and by its image otherwise, so what the index holds for it has to cover both.
    for (bool topDown : {false, true}) {
        shell.topDown = topDown;
        for (int i = 0; i < 2000; ++i) {
            // Rays start between 10 and 610 units up and end 20 below the ground, so they slant
            // down through the field of objects.
            const Vec3 start(across(random), 10.0f + across(random) / 4, across(random));
            const Vec3 end(across(random), -20.0f, across(random));
            const int purpose = i % 2 ? RayQuery::kPurposeSelection : RayQuery::kPurposeGeneral;
            RayQuery all(start, end, RayQuery::kEverything, {}, {}, nullptr, purpose);
            for (Object* object : order)
                object->HitTest(all);
            RayQuery indexed(start, end, RayQuery::kEverything, {}, {}, nullptr, purpose);
            ASSERT_TRUE(index.Collect(indexed, positions));
            for (uint32_t position : positions)
                order[position]->HitTest(indexed);
            // Both the object and the distance must be exactly equal. The index may offer objects
            // that are not hit, but leaving out the nearest one would show here.
            ASSERT_EQ(indexed.hitObject, all.hitObject) << i;
            ASSERT_EQ(indexed.hitDistance, all.hitDistance) << i;
            hits += all.hitObject != nullptr;
        }
    }
    EXPECT_GT(hits, 400) << "the rays meet the objects often enough to tell";
}
