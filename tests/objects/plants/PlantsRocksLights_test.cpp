// Plants (growth from age, catalog entry and the landscape's growth period), rocks (texture on every mesh, scale kept
// across models, volume priced), landscape lights (lamp and tint at dusk in the walkthrough, what they stand on) and
// the water of placed models' marker parts (grid size, ripples, drops, water picks), with damaged records of each.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneLightmapHost.h"
#include "app/document/Settings.h"
#include "app/document/TestRowFactories.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "core/io/ResourceInfo.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/effects/EffectList.h"
#include "engine/effects/LightEffect.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/LightingJob.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "engine/water/WaterRippleEmitter.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/ModelLights.h"
#include "objects/plants/models/Rock.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/FuzzSeed.h"
#include "tests/app/document/HeadlessStart.h"
#include "tests/app/document/SceneTestSupport.h"

namespace {

// Stand-ins for classes of the table that stand under placed things: each a flat box 20 high.
class StandInPond : public TestObject
{
public:
    explicit StandInPond(const ObjectHandle& handle) : TestObject(handle) {}
    // The class id is the one ponds carry, so rules that ask an object for its class treat this
    // box as a pond.
    TEST_CLASS(StandInPond, TestObject, ClassIds::Pond);
};

// Tells streams apart from ponds: plants are expected to stand on this box at 20, while placed
// models over it stay on the ground at 0.
class StandInStream : public TestObject
{
public:
    explicit StandInStream(const ObjectHandle& handle) : TestObject(handle) {}
    TEST_CLASS(StandInStream, TestObject, ClassIds::Stream);
};

// Follows the same rule as the stream: it carries plants but no placed models.
class StandInWaterfall : public TestObject
{
public:
    explicit StandInWaterfall(const ObjectHandle& handle) : TestObject(handle) {}
    TEST_CLASS(StandInWaterfall, TestObject, ClassIds::Waterfall);
};

// A retaining wall, which carries lights, whereas a pond does not.
class StandInWall : public TestObject
{
public:
    explicit StandInWall(const ObjectHandle& handle) : TestObject(handle) {}
    TEST_CLASS(StandInWall, TestObject, ClassIds::RetWall);
};

// A flat rectangle facing up at height y (a pool's water, a lamp marker when flipped).
Mesh* FlatMesh(float x0, float z0, float x1, float z1, float y, bool down = false)
{
    const Vec3 n(0, down ? -1.0f : 1.0f, 0);
    // The corners run so that the cross product of the first two edges of triangle 0, 1, 2 points
    // up: (0, 0, dz) x (dx, 0, dz) gives a positive y. This holds while x0 < x1 and z0 < z1.
    const MeshVertex v[4] = {
        {Vec3(x0, y, z0), n, 0, 0}, {Vec3(x0, y, z1), n, 0, 1}, {Vec3(x1, y, z1), n, 1, 1}, {Vec3(x1, y, z0), n, 1, 0}};
    const uint16_t up[6] = {0, 1, 2, 0, 2, 3};
    // Swapping the last two indices of each triangle turns the winding round, so that it agrees
    // with the normal that points down. A marker facing down needs both.
    const uint16_t flipped[6] = {0, 2, 1, 0, 3, 2};
    // Four vertices and six indices are the two triangles of the rectangle. The null is cast to a
    // name pointer, so the material has a colour but no texture.
    return new Mesh(v, down ? flipped : up, 0, 4, 6,
                    Material(Color4(0xFF808080u), static_cast<const char*>(nullptr), 0, 0), false);
}

// A box from lo to hi as one mesh of six faces.
Mesh* SolidMesh(const Vec3& lo, const Vec3& hi)
{
    std::vector<MeshVertex> v;
    std::vector<uint16_t> idx;
    // Corners 0 to 3 lie at lo.z and 4 to 7 at hi.z, both rings in the same order, so corner i + 4
    // is straight behind corner i. The face table below depends on this numbering.
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    // The corners of each face are ordered so that the cross product below points out of the box.
    // For 0, 1, 2 it is (0, h, 0) x (w, h, 0) = (0, 0, -hw), away from the box at lo.z. With lo
    // above hi on one axis the normals would turn inward.
    for (const auto& f :
         {std::array<int, 4>{0, 1, 2, 3}, std::array<int, 4>{7, 6, 5, 4}, std::array<int, 4>{4, 5, 1, 0},
          std::array<int, 4>{3, 2, 6, 7}, std::array<int, 4>{1, 5, 6, 2}, std::array<int, 4>{4, 0, 3, 7}}) {
        // Faces share no vertices, since each needs its own normal. A box therefore has 24
        // vertices and 36 indices, and the third face starts at base 8. The light test relies on
        // these 24 when it compares vertex colours.
        const auto b = static_cast<uint16_t>(v.size());
        const Vec3 n = (c[f[1]] - c[f[0]]).Cross(c[f[2]] - c[f[0]]).Normalized();
        for (int i : f)
            v.emplace_back(c[i], n, 0.0f, 0.0f);
        for (int k : {0, 1, 2, 0, 2, 3})
            idx.push_back(static_cast<uint16_t>(b + k));
    }
    return new Mesh(v.data(), idx.data(), 0, static_cast<int32_t>(v.size()), static_cast<int32_t>(idx.size()),
                    Material(Color4(0xFF806040u), static_cast<const char*>(nullptr), 0, 0), false);
}

// One named part of a generated model.
struct PartOfModel
{
    // The node name matters to the code under test: names such as fx_pool or Glass01 decide what a
    // part does.
    std::string name;
    Mesh* mesh; // null: a node without meshes
};

// Builds a model in memory and registers it under the given name, so that a later Init with the
// same path finds it without a file. The parts become direct children of one root node.
void MakeModel(const std::string& name, const std::vector<PartOfModel>& parts)
{
    // The model has to exist first, because each node is constructed with a pointer to it. The
    // root is handed over last, when its children are complete.
    Model* model = Resources::CreateModel(name);
    auto root = std::make_unique<ModelNode>("root", model);
    for (const PartOfModel& part : parts) {
        auto* node = new ModelNode(part.name, model);
        if (part.mesh)
            node->AddMesh(part.mesh);
        root->AddChild(node);
    }
    model->SetRootNode(std::move(root));
}

// The items the objects put on the material list, as the scene would get them.
class PriceRecorder : public SceneHost
{
public:
    struct Item
    {
        std::string category;
        std::string item;
        float quantity = 0.0f;
        // Starts at -1, so an entry that was never filled in differs from unit kind 0, which
        // plants use.
        int32_t unitKind = -1;
    };
    // Replaces the scene's own handling of the list: entries are kept in the order of the calls
    // and nothing is merged or priced.
    void AddMaterialItem(const std::string& category, const std::string& item, float quantity,
                         int32_t unitKind) override
    {
        items.push_back(Item{category, item, quantity, unitKind});
    }
    std::vector<Item> items;
};

// Runs the object's price listing with a recorder in the place of the scene host and returns what
// was recorded. The recorder is declared before the install, so it outlives it and the host is
// never left pointing at a dead object.
std::vector<PriceRecorder::Item> PricesOf(Object& object)
{
    PriceRecorder recorder;
    ScopedInstall<SceneHost> install(&recorder);
    object.AddToMaterialList();
    return recorder.items;
}

int CountEffects(Scene& scene, int classId)
{
    int count = 0;
    EffectList& list = scene.GetEffects();
    // Slots may be null and are skipped. The condition yields 0 or 1, which is added to the count.
    for (int i = 0; i < list.GetCount(); ++i)
        count += list.GetAt(i) && list.GetAt(i)->IsKindOf(classId);
    return count;
}

// Holds a headless application with a small plant catalog and three generated plant models. Tests
// place objects through the Add helpers, change settings or properties, and read back sizes,
// records or effects. The part effect tests build on the same fixture.
class PlantsRocksLightsTest : public SceneFixture
{
protected:
    // Runs once for each suite that uses it. PartEffectsTest inherits it, so the registrations are
    // repeated when both suites run in one process.
    static void SetUpTestSuite()
    {
        SceneFixture::SetUpTestSuite();
        StandInPond::Register();
        StandInStream::Register();
        StandInWaterfall::Register();
        StandInWall::Register();
    }
    void SetUp() override
    {
        SceneFixture::SetUp();
        StartHeadless(capture, dataFiles, memoryDevice, landscapeSettings, settingsStore);
        // A fatal assertion inside StartHeadless leaves only that function, so its failure has to
        // be asked for here before the members it fills are used.
        if (HasFatalFailure())
            return;
        // The scene read its effects before the data folder was there.
        ASSERT_TRUE(scene->GetEffectLibrary().Load());
        auto info = std::make_unique<ResourceInfo>();
        // Columns are separated by tabs and the mature age is in years. The row of stubplant gives
        // 10 years and a height of 240; badplant has words where numbers belong. Giving
        // unlisted.ism no row is deliberate: the tests use it as the plant without an entry.
        info->ReadText("File\tCategories\tBotanical name\tZones\tMature age\tMature height\r\n"
                       "stubplant.ism\t\"Trees\"\tPicea stubbia\t\"1,2,3,4,5,6,7,8,9,10,11\"\t10\t240\r\n"
                       "badplant.ism\t\"Shrubs\"\tNumerus nullus\t\"5\"\tyoung\ttall\r\n",
                       "data\\tree\\tree.inf");
        app.SetResourceInfo(std::move(info));
        scene->NewDocument();
        scene->Update();
        // A plant model 60 high (20 wide, 10 deep) under the folder the stub entry describes.
        MakeModel("data\\tree\\stubplant.ism", {{"trunk", SolidMesh(Vec3(-10, 0, -5), Vec3(10, 60, 5))}});
        // The same box as stubplant, so differences between the two in the growth test come from
        // their catalog rows.
        MakeModel("data\\tree\\badplant.ism", {{"trunk", SolidMesh(Vec3(-10, 0, -5), Vec3(10, 60, 5))}});
        // 50 high instead of 60, so its own height cannot be mistaken for that of the listed
        // plant.
        MakeModel("data\\tree\\unlisted.ism", {{"trunk", SolidMesh(Vec3(-10, 0, -5), Vec3(10, 50, 5))}});
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped early, so members may still be null here; resetting a null
        // pointer does nothing. The scene belongs to the base fixture and is therefore used before
        // the base TearDown.
        scene->SetLiveviewRunning(false);
        RenderList::Get().Clear();
        app.ResetForTests();
        app.SetResourceInfo(nullptr);
        landscapeSettings.reset();
        memoryDevice.reset();
        Resources::Get().DeleteRegistries();
        dataFiles.reset();
        // The log capture is the last of these members to go, so messages logged by the steps
        // above are still caught.
        capture.reset();
        SceneFixture::TearDown();
    }

    // Makes an object by class id without adding it to the scene. The cast gives null if the id
    // yields another type, and callers use the result unchecked, so T and classId must match. An
    // object that never joins the scene has to be deleted through app.DeleteObject.
    template <class T>
    T* Create(int classId)
    {
        return dynamic_cast<T*>(app.CreateObject(classId));
    }
    // Places a plant the way the tests need it: Init gives it model and position before it joins
    // the scene. The returned pointer is for inspection while the scene holds the plant.
    Plant* AddPlant(const std::string& model, const Vec3& at = Vec3(500, 0, 500))
    {
        auto* plant = Create<Plant>(ClassIds::Plant);
        plant->Init(model, at, 0.0f);
        scene->AddObject(plant, true);
        return plant;
    }
    // The counterpart for ordinary placed models. The default point lies away from that of
    // AddPlant, so the two do not overlap by accident.
    Accessory* AddModel(const std::string& model, const Vec3& at = Vec3(600, 0, 600))
    {
        auto* accessory = Create<Accessory>(ClassIds::Accessory);
        accessory->Init(model, at, Vec3(), Vec3(), 0.0f, false, true);
        scene->AddObject(accessory, true);
        return accessory;
    }
    // A flat stand-in of the class, its top at 20, over the square around the point.
    template <class T>
    T* AddStandIn(const Vec3& at)
    {
        // The object is already in the scene when its box is set, so BoundsChanged has to come
        // after the new bounds. Around (1000, 0, 1000) the box spans 950 to 1050 in x and z and 0
        // to 20 in y.
        T* object = Add<T>("under");
        object->bounds = Box(Vec3(at.x - 50, 0, at.z - 50), Vec3(at.x + 50, 20, at.z + 50));
        object->pickBounded = true;
        object->BoundsChanged();
        return object;
    }
    void SetTimeOfDay(const std::string& name)
    {
        // Finds the preset by its name, since its index is not fixed here. An unknown name leaves
        // the old preset in force and fails the assertion below, which ends this helper but not
        // the test that called it.
        for (int32_t i = 0; i < Settings::kPresetCount; ++i)
            if (landscapeSettings->GetPreset(i).name == name)
                landscapeSettings->SetTimeOfDay(i);
        ASSERT_EQ(landscapeSettings->GetTimeOfDayPreset().name, name);
    }
    // Loads the object from the text of its record alone, without the [Class] line that a
    // landscape file puts in front.
    static void Read(Object& object, const std::string& text)
    {
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream stream(&data);
        object.Load(stream);
    }
    // The counterpart of Read: the text begins directly with the object's first key, which lets
    // tests check how a record starts.
    static std::string Written(Object& object)
    {
        ByteSink sink;
        PropertyStream stream(&sink);
        object.Save(stream);
        return std::string(sink.bytes.begin(), sink.bytes.end());
    }
    // The object records of a landscape without their handle lines, sorted: an opened landscape holds its objects
    // in another order, under other handles.
    static std::vector<std::string> RecordsOf(const std::vector<uint8_t>& file)
    {
        std::vector<std::string> records;
        std::string text(file.begin(), file.end());
        // Drops what follows the object records. If the key is not in the text, find gives npos
        // and the whole text is kept.
        text = text.substr(0, text.find("FilterCount="));
        for (size_t at = text.find("[Class]="); at != std::string::npos;) {
            // The search starts one character further on, or it would find the current record
            // again. At the last record next is npos, which makes the record reach to the end of
            // the text and then ends the loop.
            const size_t next = text.find("[Class]=", at + 1);
            std::string record = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const size_t header = record.find('\n');
            // Finds the end of the second line after the class line: the inner find ends the first
            // of them, the outer one the second. Joining the text up to header with the text after
            // handle cuts exactly those two lines out.
            const size_t handle = record.find('\n', record.find('\n', header + 1) + 1);
            records.push_back(record.substr(0, header + 1) + record.substr(handle + 1));
            at = next;
        }
        // Sorting makes the order irrelevant but keeps duplicates, so two equal plants still have
        // to appear twice on both sides.
        std::sort(records.begin(), records.end());
        return records;
    }
    // Copies the vertex colours out while the buffer is locked. A mesh without colours gives an
    // empty vector, which is how the light test recognises an untinted mesh.
    static std::vector<uint32_t> ColorsOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.Colors, D3DLOCK_READONLY);
        const auto* colors = lock.As<uint32_t>();
        return colors ? std::vector<uint32_t>(colors, colors + lock.CountOf<uint32_t>()) : std::vector<uint32_t>();
    }

    // StartHeadless fills these pointers. TearDown resets them by hand, because they have to go at
    // set points between the scene's steps and not in the order of their declaration.
    std::unique_ptr<LogCapture> capture;
    std::unique_ptr<DataFileSystem> dataFiles;
    std::unique_ptr<HeadlessDevice> memoryDevice;
    MemorySettingsStore settingsStore;
    std::unique_ptr<Settings> landscapeSettings;
};

// ---- Plants

TEST_F(PlantsRocksLightsTest, PlantsGrowByTheirAgeTheirEntryAndTheGrowthPeriod)
{
    // Ages are in months, so the catalog's 10 years are 120. The starting age follows from the
    // model's height: 60 / 240 * 120 = 30. Growth is added to it: 240 * (30 + 60) / 120 = 180.
    // With 600 months it would be 1260, which is held at 1.5 * 240 = 360.
    const struct
    {
        const char* model;
        int growth;
        float startingAge;
        float matureAge;
        float matureHeight;
        float height;
    } cases[] = {
        // Listed: 10 years and 240 high; the model's 60 gives 30 months.
        {"data\\tree\\stubplant.ism", 0, 30.0f, 120.0f, 240.0f, 60.0f},
        {"data\\tree\\stubplant.ism", 60, 30.0f, 120.0f, 240.0f, 180.0f},
        // Capped at one and a half times the mature height.
        {"data\\tree\\stubplant.ism", 600, 30.0f, 120.0f, 240.0f, 360.0f},
        // A negative period never shrinks a tall plant below 12.
        {"data\\tree\\stubplant.ism", -1000, 30.0f, 120.0f, 240.0f, 12.0f},
        // Not listed: 30 years and its own height.
        {"data\\tree\\unlisted.ism", 0, 360.0f, 360.0f, 50.0f, 50.0f},
        // Columns that are no numbers read 0 and are raised to 3.
        {"data\\tree\\badplant.ism", 0, 3.0f, 3.0f, 3.0f, 3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " growth " + std::to_string(c.growth));
        // The growth of the previous case is taken back before the next plant is made, so each
        // plant starts under the same conditions and the period acts through Rebuild alone.
        landscapeSettings->plantGrowth = 0;
        // The plants may share the default point, because plants do not stand on one another.
        Plant* plant = AddPlant(c.model);
        landscapeSettings->plantGrowth = c.growth;
        plant->Rebuild();
        // Still the age from before the growth period: the period changes the current height, not
        // the stored starting age.
        EXPECT_FLOAT_EQ(plant->GetStartingAge(), c.startingAge);
        EXPECT_FLOAT_EQ(plant->GetMatureAge(), c.matureAge);
        EXPECT_FLOAT_EQ(plant->GetMatureHeight(), c.matureHeight);
        EXPECT_NEAR(plant->CurrentHeight(), c.height, 1e-3f);
    }
}

TEST_F(PlantsRocksLightsTest, APlantsPanelAgeModelAndPriceReadAsDesigned)
{
    Plant* plant = AddPlant("data\\tree\\stubplant.ism");
    // Five years entered store 60 months and read back as 5.
    plant->SetPropertyText(Plant::kPropAge, "5", nullptr);
    EXPECT_FLOAT_EQ(plant->GetStartingAge(), 60.0f);
    std::string text;
    plant->GetPropertyText(Plant::kPropAge, text, nullptr);
    EXPECT_EQ(text, "5");
    // The starting age is the record's first key.
    EXPECT_EQ(Written(*plant).rfind("StartingAge=60.000000\n", 0), 0u) << Written(*plant);

    PropList list;
    plant->GetProps(list);
    std::vector<int> ids;
    for (const Prop& prop : list)
        ids.push_back(prop.id);
    // The order counts as well as the content, as it is the order of the rows in the panel.
    EXPECT_EQ(ids, (std::vector<int>{16, 3, 4, 6, 12, 18, 19, 17, 24, 25, 23, 22, 21, 20}));
    // The entry lists the zones 1 to 11, which the panel shows as one word instead of the numbers.
    EXPECT_EQ(list.GetString(Plant::kPropZones, "?"), "all");
    // The shown name joins the model's file name without its ending and the botanical name of the
    // entry.
    EXPECT_EQ(list.GetString(Plant::kPropName, "?"), "stubplant,Picea stubbia");

    // The model change carries the age in its blob, so undo gives it back.
    PropBlob blob;
    plant->GetPropertyText(Accessory::kPropModel, text, &blob);
    // Without a blob the age is worked out anew for the new model. It has no entry, so it counts
    // as fully grown at 30 years, or 360 months.
    plant->SetPropertyText(Accessory::kPropModel, "data\\tree\\unlisted.ism", nullptr);
    EXPECT_FLOAT_EQ(plant->GetStartingAge(), 360.0f);
    // The blob is what matters here: worked out from the height alone, stubplant would get 30
    // months again. The 60 shows that the age entered by the user came back.
    plant->SetPropertyText(Accessory::kPropModel, text, &blob);
    EXPECT_FLOAT_EQ(plant->GetStartingAge(), 60.0f);

    // Scaling to twice the height makes the plant older by the growth rule, in whole months.
    plant->SetPropertyText(Plant::kPropAge, "2.5", nullptr);
    // 2.5 years are 30 months, so the height before scaling is 60.
    const float before = plant->CurrentHeight();
    const Vec3 factors = plant->GetSize();
    // With the plant's own size passed in as the change, the height is expected to double from 60
    // to 120. The growth rule then gives 120 / 240 * 120 = 60 months.
    plant->Scale(Matrix(), plant->GetPosition(), plant->GetPosition(), factors, Vec3(1, 1, 1));
    EXPECT_FLOAT_EQ(plant->GetStartingAge(), 60.0f);
    EXPECT_NEAR(plant->CurrentHeight(), 2.0f * before, 1e-2f);

    const auto items = PricesOf(*plant);
    // Fatal, because the checks below index the first entry.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].category, "Landscaping");
    EXPECT_EQ(items[0].item, "Plant (stubplant)");
    EXPECT_FLOAT_EQ(items[0].quantity, 1.0f);
    EXPECT_EQ(items[0].unitKind, 0);
}

TEST_F(PlantsRocksLightsTest, AGlobalChangeRegrowsEveryPlant)
{
    std::vector<Plant*> plants;
    for (int i = 0; i < 3; ++i)
        plants.push_back(AddPlant("data\\tree\\stubplant.ism", Vec3(300.0f + 100.0f * static_cast<float>(i), 0, 300)));
    // The period changes after the plants are placed, and nothing rebuilds them by hand. The
    // global notice alone has to bring each from 60 to 180.
    landscapeSettings->plantGrowth = 60;
    scene->NotifyGlobalChange();
    for (Plant* plant : plants)
        EXPECT_NEAR(plant->CurrentHeight(), 180.0f, 1e-3f);
}

TEST_F(PlantsRocksLightsTest, PlantsStandOnWaterWherePlacedModelsStandOnPondsOnly)
{
    // The last two columns are the expected heights of the underside: 20 is the top of the box, 0
    // the ground.
    const struct
    {
        const char* what;
        int stands; // 0 pond, 1 stream, 2 waterfall
        float plant;
        float model;
    } cases[] = {{"pond", 0, 20.0f, 20.0f}, {"stream", 1, 20.0f, 0.0f}, {"waterfall", 2, 20.0f, 0.0f}};
    // Its base is at y 0, so the lower edge of its bounds is directly the height it stands at.
    MakeModel("data\\accessory\\block.ism", {{"block", SolidMesh(Vec3(-5, 0, -5), Vec3(5, 10, 5))}});
    // Steps of 300 keep the boxes, each 100 wide, clear of one another, so each case sees one kind
    // of ground.
    float x = 200.0f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 at(x, 0, 1000);
        x += 300.0f;
        if (c.stands == 0)
            AddStandIn<StandInPond>(at);
        else if (c.stands == 1)
            AddStandIn<StandInStream>(at);
        else
            AddStandIn<StandInWaterfall>(at);
        scene->Update();
        // The plant is placed first, at the same point as the model. If plants carried things, the
        // model would land on the plant's top at 80 rather than on the water or the ground.
        EXPECT_NEAR(AddPlant("data\\tree\\stubplant.ism", at)->GetBounds().min.y, c.plant, 1e-3f);
        EXPECT_NEAR(AddModel("data\\accessory\\block.ism", at)->GetBounds().min.y, c.model, 1e-3f);
    }
    // Nothing stands on a plant: a model and another plant over one land on the ground.
    const Vec3 open(1500, 0, 1500);
    AddPlant("data\\tree\\stubplant.ism", open);
    scene->Update();
    EXPECT_NEAR(AddModel("data\\accessory\\block.ism", open)->GetBounds().min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(AddPlant("data\\tree\\stubplant.ism", open)->GetBounds().min.y, 0.0f, 1e-3f);
}

TEST_F(PlantsRocksLightsTest, ModelsHearOfManyPondsAtOnceAsOfEachAlone)
{
    // Ponds added and removed in batches of more than the scene tells one by one: the models over the ponds added
    // rise onto them, one whose pond went away from under it without a word falls when that pond is removed, and
    // those over no changed pond stay where they are.
    MakeModel("data\\accessory\\block.ism", {{"block", SolidMesh(Vec3(-5, 0, -5), Vec3(5, 10, 5))}});
    // This pond exists before the batch and carries the model called left. It serves later as the
    // pond that moves away unannounced.
    auto* under = AddStandIn<StandInPond>(Vec3(1100, 0, 300));
    scene->Update();
    Accessory* rising = AddModel("data\\accessory\\block.ism", Vec3(300, 0, 300));
    Accessory* apart = AddModel("data\\accessory\\block.ism", Vec3(700, 0, 300));
    Accessory* left = AddModel("data\\accessory\\block.ism", Vec3(1100, 0, 300));
    scene->Update();
    ASSERT_NEAR(left->GetBounds().min.y, 20.0f, 1e-3f);
    // The model remembers the handle of what it stands on. The last part of the test depends on
    // this.
    ASSERT_EQ(left->GetStandOn(), ObjectHandle(under));

    std::vector<StandInPond*> ponds;
    // The first pond goes under the rising model. The others form two rows of twenty at z 1500 and
    // 1900, 60 apart and 40 wide, so they neither overlap nor reach a model at z 300. Pond 21, for
    // example, lies at x 160, z 1900.
    for (int i = 0; i < 40; ++i) {
        const Vec3 at = i == 0 ? Vec3(300, 0, 300)
                               : Vec3(100.0f + 60.0f * static_cast<float>(i % 20), 0,
                                      1500.0f + 400.0f * static_cast<float>(i / 20));
        auto* pond = Make<StandInPond>("pond");
        pond->bounds = Box(Vec3(at.x - 20, 0, at.z - 20), Vec3(at.x + 20, 20, at.z + 20));
        pond->pickBounded = true;
        // The pond is not in the scene yet, so its bounds are only noted; the models hear of it
        // through AddObject and the next Update.
        pond->NoteBoundsChanged();
        scene->AddObject(pond);
        ponds.push_back(pond);
    }
    // The whole batch is handled here, and the heights are checked only afterwards.
    scene->Update();
    EXPECT_NEAR(rising->GetBounds().min.y, 20.0f, 1e-3f);
    EXPECT_NEAR(apart->GetBounds().min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(left->GetBounds().min.y, 20.0f, 1e-3f);

    // The pond is moved far off with NoteBoundsChanged, which does not tell the models, so left
    // stays at 20 over nothing.
    under->bounds = Box(Vec3(2000, 0, 2000), Vec3(2040, 20, 2040));
    under->NoteBoundsChanged();
    EXPECT_NEAR(left->GetBounds().min.y, 20.0f, 1e-3f) << "nobody told the models";
    for (StandInPond* pond : ponds)
        scene->RemoveObject(pond);
    // Removed in the same batch as the forty others. Its box is no longer under left, so a search
    // by position would miss that model; it must be found by the pond it remembers.
    scene->RemoveObject(under);
    scene->Update();
    EXPECT_NEAR(rising->GetBounds().min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(apart->GetBounds().min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(left->GetBounds().min.y, 0.0f, 1e-3f) << "the pond it stood on was removed";
}

// A plant whose model is gone opens on the default model and keeps its age; one whose catalog entry is gone grows
// with 30 years and its own height and keeps its age too.
TEST_F(PlantsRocksLightsTest, APlantWithoutItsModelOrItsEntryKeepsItsStartingAge)
{
    const struct
    {
        const char* path;
        float matureAge;
    } cases[] = {{"data\\tree\\gone.ism", 360.0f}, {"data\\tree\\unlisted.ism", 360.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto* plant = Create<Plant>(ClassIds::Plant);
        Read(*plant,
             std::string("StartingAge=50.000000\nIndex=-1\nMagic=0\nPath=") + c.path +
                 "\nElevation=0.000000\nPos=700,0,700\nSize=20,50,10\nAngles=0,0,0\nAlignToTerrain=0\nAspect=1\n");
        // Holds for the path that does not exist too, since the default model takes its place.
        ASSERT_NE(plant->GetModel(), nullptr);
        // The stored 50 must win: worked out from its height of 50, the unlisted plant would get
        // 360 months.
        EXPECT_FLOAT_EQ(plant->GetStartingAge(), 50.0f);
        EXPECT_FLOAT_EQ(plant->GetMatureAge(), c.matureAge);
        EXPECT_FALSE(plant->HasPlantInfo());
        PropList list;
        plant->GetProps(list);
        // The question mark is the fallback for a row that is not there, so an empty string shows
        // that the row exists and has no text.
        EXPECT_EQ(list.GetString(Plant::kPropZones, "?"), "");
        // The plant was never added to the scene, so the test has to delete it itself.
        app.DeleteObject(plant);
    }
    EXPECT_GE(capture->Count("gone.ism"), 1) << capture->Text();
}

// ---- Rocks

TEST_F(PlantsRocksLightsTest, ARockShowsItsTextureOnEveryMeshKeepsItsScaleAndIsPricedByVolume)
{
    // Together the two boxes measure 12 x 12 x 18, which the sizes below refer to. Two meshes are
    // needed to show that the texture reaches more than the first.
    MakeModel("data\\rock\\model\\stub2.ism",
              {{"a", SolidMesh(Vec3(0, 0, 0), Vec3(12, 6, 18))}, {"b", SolidMesh(Vec3(0, 6, 0), Vec3(6, 12, 9))}});
    MakeModel("data\\rock\\model\\stub3.ism", {{"a", SolidMesh(Vec3(0, 0, 0), Vec3(10, 10, 10))}});
    auto* rock = Create<Rock>(ClassIds::Rock);
    rock->Init("data\\rock\\model\\stub2.ism", Vec3(400, 0, 400), 0.0f, Rock::kDefaultTexture);
    scene->AddObject(rock, true);
    // The aspect is locked at this point, so doubling the width from 12 to 24 takes the height
    // from 12 to 24 as well.
    rock->SetPropertyText(Accessory::kPropWidth, "24", nullptr);
    EXPECT_NEAR(rock->GetSizeValue().y, 24.0f, 1e-3f);
    // The lock has to be off for the next size, which is not a multiple of the model's own.
    rock->SetPropertyText(Accessory::kPropAspect, "0", nullptr);
    rock->SetSize(Vec3(24, 12, 36), true);

    // The quantity is the product of the three sizes: 24 * 12 * 36 = 10368.
    const auto items = PricesOf(*rock);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].item, "Rock (stub2)");
    EXPECT_FLOAT_EQ(items[0].quantity, 10368.0f);
    EXPECT_EQ(items[0].unitKind, 6);

    rock->SetPropertyText(Rock::kPropTexture, "data\\rock\\rock32.jpg", nullptr);
    // One name per mesh in the order the model collects them, and an empty name for a mesh without
    // a texture, so a mesh left out shows up in the comparison.
    auto textures = [](Rock& r) {
        std::vector<std::string> names;
        std::vector<Mesh*> meshes;
        r.GetModel()->CollectMeshes(meshes);
        for (Mesh* mesh : meshes)
            names.push_back(mesh->Material.Texture ? mesh->Material.Texture->GetName() : "");
        return names;
    };
    EXPECT_EQ(textures(*rock), (std::vector<std::string>{"data\\rock\\rock32.jpg", "data\\rock\\rock32.jpg"}));
    // A second rock is filled from the first one's record to show that the texture survives saving
    // and is put on the meshes again when loading.
    auto* again = Create<Rock>(ClassIds::Rock);
    Read(*again, Written(*rock));
    EXPECT_EQ(again->GetRockTextureName(), "data\\rock\\rock32.jpg");
    EXPECT_EQ(textures(*again), textures(*rock));
    EXPECT_EQ(Written(*again).rfind("RockTex=data\\rock\\rock32.jpg\n", 0), 0u);
    app.DeleteObject(again);

    // Twice its own size on one model, twice its own on the next.
    rock->SetPropertyText(Accessory::kPropAspect, "1", nullptr);
    rock->SetSize(Vec3(24, 24, 36), true);
    // The scale is carried over, not the size: 24 x 24 x 36 is twice stub2's 12 x 12 x 18, so the
    // 10 x 10 x 10 of stub3 becomes 20 on each side.
    rock->SetPropertyText(Accessory::kPropModel, "data\\rock\\model\\stub3.ism", nullptr);
    EXPECT_NEAR(rock->GetSizeValue().x, 20.0f, 1e-3f);
    EXPECT_NEAR(rock->GetSizeValue().y, 20.0f, 1e-3f);
    EXPECT_NEAR(rock->GetSizeValue().z, 20.0f, 1e-3f);
    // The new model has a single mesh, and it must show the rock's chosen texture, not one of its
    // own.
    EXPECT_EQ(textures(*rock), (std::vector<std::string>{"data\\rock\\rock32.jpg"}));
}

// ---- Lights

TEST_F(PlantsRocksLightsTest, ALightGlowsAndLightsTheWalkthroughOnlyWithoutDaylight)
{
    // The three parts play different roles: the post is tinted weakly, the glass strongly, and the
    // flat marker at height 33 places the lamp and is not an ordinary solid.
    MakeModel("data\\light\\stublight.ism", {{"post", SolidMesh(Vec3(-1, 0, -1), Vec3(1, 30, 1))},
                                             {"Glass01", SolidMesh(Vec3(-3, 30, -3), Vec3(3, 36, 3))},
                                             {"fx_garden_light_point", FlatMesh(-1, -1, 1, 1, 33, true)}});
    const struct
    {
        const char* time;
        bool lit;
    } cases[] = {{"noon", false}, {"sunset", true}, {"evening", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Set before the light is made, so the whole case runs under one preset.
        SetTimeOfDay(c.time);
        auto* light = Create<Light>(ClassIds::Light);
        light->Init("data\\light\\stublight.ism", Vec3(400, 0, 400), 0.0f, 0xC0C0C0u);
        scene->AddObject(light, true);
        scene->Update();
        scene->SetLiveviewRunning(true);
        light->BeginLiveview();
        // Fatal, because the lamp is fetched by index below. Fetching at index 0 works because it
        // is the one effect in the scene.
        ASSERT_EQ(CountEffects(*scene, ClassIds::LightEffect), c.lit ? 1 : 0);
        if (c.lit) {
            auto* lamp = dynamic_cast<LightEffect*>(scene->GetEffects().GetAt(0));
            ASSERT_NE(lamp, nullptr);
            EXPECT_NEAR(lamp->position.x, 400.0f, 1e-3f);
            // The lamp sits at the marker's place in the scene: 400 from the light's position plus
            // the marker's centre at 0, and the marker's height of 33.
            EXPECT_NEAR(lamp->position.y, 33.0f, 1e-3f);
            // The red byte 0xC0 is 192, scaled to the range 0 to 1.
            EXPECT_NEAR(lamp->Color.x, 192.0f / 255.0f, 1e-6f);
            EXPECT_EQ(lamp->owner, light->handle);
            // The marker's downward normal becomes the direction of the lamp.
            EXPECT_NEAR(lamp->direction.y, -1.0f, 1e-6f);
            // The lightmap side has to find the same lamp object, and no second one.
            SceneLightmapHost bake;
            std::vector<LightEffect*> collected;
            bake.CollectSceneLights(collected);
            EXPECT_EQ(collected, std::vector<LightEffect*>{lamp});
            // A refresh in the walkthrough (the light moved) keeps one lamp.
            light->RefreshModel();
            EXPECT_EQ(CountEffects(*scene, ClassIds::LightEffect), 1);
        }
        LightingJob last(3);
        light->ComputeLighting(last);
        ModelNode* glass = light->GetModel()->GetRootNode()->FindNode("Glass01");
        ModelNode* post = light->GetModel()->GetRootNode()->FindNode("post");
        const std::vector<uint32_t> glassColors = ColorsOf(*glass->meshes[0]);
        const std::vector<uint32_t> postColors = ColorsOf(*post->meshes[0]);
        // Lit: every vertex of the glass at half the colour, the rest at a quarter; in daylight untouched.
        EXPECT_EQ(glassColors, std::vector<uint32_t>(c.lit ? 24u : 0u, 0xFF606060u));
        // From 0xC0 a quarter is 0x30 and a half 0x60, with full alpha. The 24 are the vertices of
        // one SolidMesh box; by day no colours are expected at all.
        EXPECT_EQ(postColors, std::vector<uint32_t>(c.lit ? 24u : 0u, 0xFF303030u));
        // The walkthrough's end takes the lamp and the tint.
        scene->SetLiveviewRunning(false);
        scene->RemoveEffectsOf(nullptr);
        light->EndLiveview();
        // The node is looked up again instead of reusing glass, so the check does not depend on
        // the model having kept its nodes.
        EXPECT_EQ(ColorsOf(*light->GetModel()->GetRootNode()->FindNode("Glass01")->meshes[0]).size(), 0u);
        // The light has to go before the next case, which counts one lamp in the whole scene and
        // takes it from index 0.
        scene->DeleteObject(light, true);
        scene->Update();
    }
}

TEST_F(PlantsRocksLightsTest, ALightsRowsDefaultsAndDetailAsDesigned)
{
    MakeModel("data\\light\\plain.ism", {{"post", SolidMesh(Vec3(-1, 0, -1), Vec3(1, 30, 1))}});
    auto* light = Create<Light>(ClassIds::Light);
    light->Init("data\\light\\plain.ism", Vec3(400, 0, 400), 0.0f, 0xC0C0C0u);
    scene->AddObject(light, true);
    // The refresh is repeated to show that the detail texture is still in place when the model is
    // set up a second time.
    for (int refresh = 0; refresh < 2; ++refresh) {
        light->RefreshModel();
        std::vector<Mesh*> meshes;
        light->GetModel()->CollectMeshes(meshes);
        for (Mesh* mesh : meshes) {
            ASSERT_NE(mesh->Material.NearDetailTexture, nullptr);
            EXPECT_EQ(mesh->Material.NearDetailTexture->GetName(), "data\\default\\default_lmap.jpg");
        }
    }
    Light::InitClass();
    const PropList* defaults = &Light::DefaultProps();
    std::vector<int> ids;
    for (const Prop& prop : *defaults)
        ids.push_back(prop.id);
    EXPECT_EQ(ids, (std::vector<int>{16, 3, 4, 6, 17}));
    // 12632256 is 0xC0C0C0 written as a decimal number: 192 * 65536 + 192 * 256 + 192.
    EXPECT_EQ(defaults->GetString(17, ""), "12632256");
    EXPECT_EQ(defaults->GetString(4, ""), "data\\light\\Garden Light1.ism");
    PropList list;
    light->GetProps(list);
    ids.clear();
    for (const Prop& prop : list)
        ids.push_back(prop.id);
    // Has to be fatal: the next line steps on from the found position and must not start at the
    // end.
    ASSERT_NE(std::find(ids.begin(), ids.end(), 17), ids.end());
    EXPECT_EQ(*(std::find(ids.begin(), ids.end(), 17) + 1), Accessory::kPropAdvanced);
    // Lights do without the alignment and materials rows of other placed models.
    EXPECT_EQ(std::find(ids.begin(), ids.end(), Accessory::kPropAlign), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), Accessory::kPropMaterials), ids.end());

    // Colours read as decimal numbers modulo 2^32.
    for (const auto& [text, color] : std::vector<std::pair<std::string, uint32_t>>{
             {"12632256", 0xC0C0C0u}, {"4294967297", 1u}, {"-1", 0xFFFFFFFFu}, {"blue", 0u}, {"", 0u}})
        EXPECT_EQ(Light::ParseColor(text), color) << text;

    // It stands on a retaining wall, not on a pond.
    AddStandIn<StandInWall>(Vec3(1000, 0, 1000));
    AddStandIn<StandInPond>(Vec3(1400, 0, 1000));
    scene->Update();
    // The second value is the expected underside: 20 on top of the wall, 0 on the ground although
    // a pond's top is at 20 there.
    for (const auto& [x, bottom] : std::vector<std::pair<float, float>>{{1000.0f, 20.0f}, {1400.0f, 0.0f}}) {
        auto* standing = Create<Light>(ClassIds::Light);
        standing->Init("data\\light\\plain.ism", Vec3(x, 0, 1000), 0.0f, 0);
        scene->AddObject(standing, true);
        EXPECT_NEAR(standing->GetBounds().min.y, bottom, 1e-3f) << x;
    }
}

// ---- Part effects

class PartEffectsTest : public PlantsRocksLightsTest
{
protected:
    // A bird bath: a basin, a pool 30 x 30 at height 20 and a ripple part at its centre.
    Accessory* AddBirdBath(const Vec3& at, bool withPool = true, bool withRipple = true)
    {
        // The flags go into the name, as in bathpr for both parts and bathr for the ripple alone,
        // so baths with different parts are registered as different models.
        const std::string name = std::string("data\\accessory\\bath") + (withPool ? "p" : "") + (withRipple ? "r" : "");
        std::vector<PartOfModel> parts{{"basin", SolidMesh(Vec3(-16, 0, -16), Vec3(16, 19, 16))}};
        if (withPool)
            parts.push_back({"fx_pool", FlatMesh(-15, -15, 15, 15, 20)});
        // The ripple part lies at 20.1, just above the pool at 20, and is far smaller than it, so
        // its place falls well inside the water.
        if (withRipple)
            parts.push_back({"fx_rip", FlatMesh(-1, -1, 1, 1, 20.1f)});
        MakeModel(name, parts);
        return AddModel(name, at);
    }
};

TEST_F(PartEffectsTest, PoolGridsFollowThePartsSizeWithinTheirBounds)
{
    // One cell covers 2 units, and each side is held between 32 and 128 cells. So 40 gives 20 and
    // is raised to 32, 300 gives 150 and is cut to 128, and 100 gives 50 unchanged. Both sides are
    // worked out separately.
    const struct
    {
        float width;
        float depth;
        int cols;
        int rows;
    } cases[] = {{40, 300, 32, 128}, {100, 100, 50, 50}, {2, 2, 32, 32}, {1000, 64, 128, 32}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.depth));
        // A new name for each case, so no case picks up the pool model of another.
        const std::string name = "data\\accessory\\pool" + std::to_string(made++) + ".ism";
        MakeModel(name, {{"fx_pool", FlatMesh(0, 0, c.width, c.depth, 5)}});
        Accessory* model = AddModel(name);
        model->CreatePartEffects();
        ASSERT_EQ(model->GetPartEffects().GetCount(), 1);
        EXPECT_EQ(model->GetPartEffects()[0].GetCols(), c.cols);
        EXPECT_EQ(model->GetPartEffects()[0].GetRows(), c.rows);
        EXPECT_FLOAT_EQ(model->GetPartEffects()[0].Material.Color.a, 0.9f);
    }
}

TEST_F(PartEffectsTest, MarkerNamesAreReadByTheirFirstLettersInAnyCase)
{
    // The marker is matched by its beginning and without regard to case, so a longer name still
    // counts. One letter too few, no fx_ in front or a node without meshes gives no pool.
    const struct
    {
        const char* name;
        bool mesh;
        int pools;
    } cases[] = {{"fx_pool", true, 1}, {"FX_POOL", true, 1},  {"Fx_Pool_basin", true, 1},
                 {"fx_poo", true, 0},  {"fx_pool", false, 0}, {"pool", true, 0}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mesh ? "" : " without meshes"));
        const std::string name = "data\\accessory\\marker" + std::to_string(made++) + ".ism";
        MakeModel(name, {{"base", SolidMesh(Vec3(0, 0, 0), Vec3(4, 4, 4))},
                         {c.name, c.mesh ? FlatMesh(0, 0, 20, 20, 5) : nullptr}});
        Accessory* model = AddModel(name);
        model->BeginLiveview();
        EXPECT_EQ(model->GetPartEffects().GetCount(), c.pools);
        // Ending the walkthrough must leave no water behind, including in the cases that had none
        // to begin with.
        model->EndLiveview();
        EXPECT_EQ(model->GetPartEffects().GetCount(), 0);
    }
}

TEST_F(PartEffectsTest, ARipplePartRipplesItsOwnPoolOnly)
{
    scene->SetLiveviewRunning(true);
    Accessory* bath = AddBirdBath(Vec3(400, 0, 400));
    // A ripple part without a pool has no water to act on, so the count below stays at one for the
    // two baths.
    Accessory* dry = AddBirdBath(Vec3(800, 0, 400), false, true);
    bath->BeginLiveview();
    dry->BeginLiveview();
    ASSERT_EQ(CountEffects(*scene, ClassIds::WaterRippleEmitter), 1);
    auto* emitter = dynamic_cast<WaterRippleEmitter*>(scene->GetEffects().GetAt(0));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->owner, bath->handle);
    EXPECT_EQ(emitter->Target, bath->handle);
    EXPECT_FLOAT_EQ(emitter->Strength, 0.05f);
    EXPECT_FLOAT_EQ(emitter->Interval, 1.0f / 3.0f);
    // The emitter refers to the pool inside the bath's own list, so it must not outlive that list.
    EXPECT_EQ(emitter->surface, &bath->GetPartEffects()[0]);

    // Ripples through the target: on its water an emitter, off it none.
    EXPECT_NE(AddWaterRipple(Vec3(405, 20, 398), 0.1f, 1.0f, bath, bath), nullptr);
    // The pool reaches 15 to each side of x 400, so 405 is on the water and 430 is beside it.
    EXPECT_EQ(AddWaterRipple(Vec3(430, 20, 400), 0.1f, 1.0f, bath, bath), nullptr);
    EXPECT_EQ(AddWaterRipple(Vec3(800, 20, 400), 0.1f, 1.0f, dry, dry), nullptr);
    // The bath's own emitter plus the one successful call; the two refused calls leave nothing in
    // the scene.
    EXPECT_EQ(CountEffects(*scene, ClassIds::WaterRippleEmitter), 2);

    // A drop lands on the first water under the point only.
    PartWaterSurface& pool = bath->GetPartEffects()[0];
    const int32_t cell = pool.CellUnder(Vec3(402, 20, 402));
    // A negative result would mean no cell, and the value is used as an index below.
    ASSERT_GE(cell, 0);
    EXPECT_TRUE(bath->UpdatePartEffects(Vec3(402, 20, 402), 0.25f));
    // The water was at rest and nothing has moved it on since, so the velocity of the cell is the
    // drop's strength alone, pointing down.
    EXPECT_FLOAT_EQ(pool.GetCells()[static_cast<size_t>(cell)].v, -0.25f);
    EXPECT_FALSE(bath->UpdatePartEffects(Vec3(900, 20, 900), 0.25f));

    // A model change and the walkthrough's end take the water and its ripples.
    bath->SetModel(bath->GetModelName());
    // From here on pool and emitter refer to things that are gone and must not be used.
    EXPECT_EQ(bath->GetPartEffects().GetCount(), 0);
    EXPECT_EQ(CountEffects(*scene, ClassIds::WaterRippleEmitter), 0);
    bath->BeginLiveview();
    // Just the bath's own emitter returns; the one added by hand above is not brought back.
    EXPECT_EQ(CountEffects(*scene, ClassIds::WaterRippleEmitter), 1);
    bath->EndLiveview();
    EXPECT_EQ(CountEffects(*scene, ClassIds::WaterRippleEmitter), 0);
}

TEST_F(PartEffectsTest, WaterIsPickedOnlyByQueriesAskingForWater)
{
    Accessory* bath = AddBirdBath(Vec3(400, 0, 400), true, false);
    bath->BeginLiveview();
    // The pick box covers the water (reaching 20, above the basin's 19).
    EXPECT_GE(bath->GetBounds().max.y, 20.0f);
    // The water lies one unit above the basin, so the height of the hit tells which of the two was
    // found.
    const struct
    {
        uint32_t flags;
        float height;
        int water;
    } cases[] = {{RayQuery::kObjects, 19.0f, 0}, {RayQuery::kObjects | RayQuery::kWater, 20.0f, 1}};
    for (const auto& c : cases) {
        // The ray runs straight down through a point inside both the basin and the pool, so it
        // meets the water first if it looks for it.
        RayQuery query(Vec3(403, 100, 403), Vec3(403, -100, 403), c.flags);
        bath->HitTest(query);
        ASSERT_TRUE(query.HasHit());
        EXPECT_NEAR(query.hitPoint.y, c.height, 1e-3f);
        EXPECT_EQ(query.hitData, c.water);
        EXPECT_EQ(query.hitObject, bath);
        // Water must report part -1. For the basin the value is compared with itself, so any part
        // number is accepted.
        EXPECT_EQ(query.hitPart, c.water ? -1 : query.hitPart);
    }
}

// ---- Landscapes and damaged records

TEST_F(PlantsRocksLightsTest, LandscapesOfPlantsRocksAndLightsSaveOpenAndSaveAlike)
{
    SetTimeOfDay("noon");
    // Seven years are 84 months, an age that could not be worked out from the model's height, so
    // it has to come from the record.
    AddPlant("data\\tree\\stubplant.ism", Vec3(300, 0, 300))->SetPropertyText(Plant::kPropAge, "7", nullptr);
    AddPlant(Plant::kDefaultModel, Vec3(500, 0, 300));
    auto* rock = Create<Rock>(ClassIds::Rock);
    rock->Init(Rock::kDefaultModel, Vec3(300, 0, 500), 0.0f, "data\\rock\\rock31.jpg");
    scene->AddObject(rock, true);
    auto* light = Create<Light>(ClassIds::Light);
    light->Init(Light::kDefaultModel, Vec3(500, 0, 500), 2.0f, 0xFFE0C0u);
    scene->AddObject(light, true);
    scene->Update();
    const std::vector<uint8_t> first = scene->SaveToMemory();
    // Opening replaces what the scene held, so the rock and light pointers are not used after
    // this.
    ASSERT_TRUE(scene->OpenFromMemory(first.data(), first.size(), "garden.qdt"));
    scene->Update();
    const std::vector<uint8_t> second = scene->SaveToMemory();
    std::string text(first.begin(), first.end());
    // Compares the object records alone, independent of their order.
    EXPECT_EQ(RecordsOf(second), RecordsOf(first));
    const size_t begin = text.find("[DefaultProps]");
    const size_t end = text.find("[ViewSettings");
    // The default properties are cut out of the seed text when both marks are found. The
    // comparison above is already done and does not see this change.
    if (begin != std::string::npos && end != std::string::npos)
        text.erase(begin, end - begin);
    // The same plant as a record of the older class name.
    const size_t plantRecord = text.find("[Class]=Plant");
    ASSERT_NE(plantRecord, std::string::npos);
    // 13 is the length of [Class]=Plant, so exactly the class line's text is exchanged and the
    // rest of the record stays as saved.
    text.replace(plantRecord, 13, "[Class]=Tree");
    ExpectFuzzSeed("scene_open", "plants_rocks_lights.qdt", text);
}

TEST_F(PlantsRocksLightsTest, HostileRecordsOpenWithTheirDefaults)
{
    const std::string file =
        "FileVersion=202\n[SceneObjects]=0\n"
        // Without its starting age, and a model that is not there.
        "[Class]=Plant\nIndex=1\nMagic=1\nIndex=-1\nMagic=0\nPath=data\\tree\\none.ism\nPos=300,0,300\n"
        // An age that is no number, a size beyond every limit.
        "[Class]=Tree\nStartingAge=nan\nIndex=2\nMagic=2\nIndex=-1\nMagic=0\nPath=data\\tree\\stubplant.ism\n"
        "Elevation=0\nPos=400,0,300\nSize=1e38,-5,0\n"
        "[Class]=Plant\nStartingAge=-1e30\nIndex=3\nMagic=3\nIndex=-1\nMagic=0\nPath=data\\tree\\badplant.ism\n"
        // A rock without its texture, another with a texture that is not there.
        "[Class]=Rock\nIndex=4\nMagic=4\nIndex=-1\nMagic=0\nPath=data\\rock\\model\\rock2.ism\nPos=300,0,400\n"
        "[Class]=Rock\nRockTex=data\\rock\\none.jpg\nIndex=5\nMagic=5\nIndex=-1\nMagic=0\nPath=\n"
        // Colours beyond 32 bits, negative and no number.
        "[Class]=Light\nIndex=6\nMagic=6\nIndex=-1\nMagic=0\nPath=data\\light\\none.ism\nElevation=0\n"
        "Pos=500,0,500\nSize=0,0,0\nAngles=0,0,0\nAlignToTerrain=0\nAspect=1\nColor=99999999999\n"
        "[Class]=Light\nIndex=7\nMagic=7\nIndex=-1\nMagic=0\nColor=-5\n"
        "[Class]=Light\nIndex=8\nMagic=8\nIndex=-1\nMagic=0\nColor=lamp\n";
    const std::vector<uint8_t> bytes(file.begin(), file.end());
    ASSERT_TRUE(scene->OpenFromMemory(bytes.data(), bytes.size(), "hostile.qdt"));
    scene->Update();
    int plants = 0, rocks = 0, lights = 0;
    for (Object* object : Contents()) {
        if (auto* plant = dynamic_cast<Plant*>(object)) {
            ++plants;
            // Rules out the age given as nan, which would pass through later arithmetic unnoticed.
            EXPECT_TRUE(std::isfinite(plant->GetStartingAge()));
            EXPECT_GE(plant->CurrentAge(), 3.0f);
            EXPECT_GE(plant->CurrentHeight(), 3.0f);
            // The factor leaves a tenth of a percent for rounding; the size of 1e38 has to be
            // brought down to the limit.
            EXPECT_LE(plant->GetSizeValue().y, Plant::kMaxSize * 1.001f);
        } else if (auto* rock = dynamic_cast<Rock*>(object)) {
            ++rocks;
            // The rocks without a usable texture of their own must still show one.
            EXPECT_NE(rock->GetRockTexture(), nullptr);
        } else if (dynamic_cast<Light*>(object)) {
            ++lights;
        } else {
            // Leaves out the other objects of the scene, so the picks and the walkthrough below
            // run on the three tested kinds alone.
            continue;
        }
        // The results of the picks are not checked. The point is that objects made from such
        // records get through both kinds of query, then through the start and end of a
        // walkthrough.
        for (int purpose : {RayQuery::kPurposeSelection, RayQuery::kPurposeGround}) {
            RayQuery query(Vec3(400, 1000, 400), Vec3(400, -1000, 400), RayQuery::kEverything, {}, {}, nullptr,
                           purpose);
            object->HitTest(query);
        }
        object->BeginLiveview();
        object->EndLiveview();
    }
    // The record of class Tree counts here as well, since it opens as a Plant.
    EXPECT_EQ(plants, 3);
    EXPECT_EQ(rocks, 2);
    EXPECT_EQ(lights, 3);
    // The derived age of the first plant and the stored colours.
    std::vector<uint32_t> colors;
    for (Object* object : Contents())
        if (auto* light = dynamic_cast<Light*>(object))
            colors.push_back(light->GetColor());
    // Sorted, because the order of the opened objects is not part of the check.
    std::sort(colors.begin(), colors.end());
    // Colours are taken modulo 2^32: 99999999999 - 23 * 4294967296 = 1215752191, and -5 wraps to
    // 0xFFFFFFFB. The word lamp is no number and reads 0.
    EXPECT_EQ(colors, (std::vector<uint32_t>{0u, 1215752191u, 0xFFFFFFFBu}));
    ExpectFuzzSeed("scene_open", "plants_rocks_lights_hostile.qdt", file);
}

// The Test menu's rows of plants, trees, shrubs, rocks and lights fill a landscape with every bundled file.
TEST_F(PlantsRocksLightsTest, TheTestRowsMakeEveryBundledPlantRockAndLight)
{
    const struct
    {
        const char* className;
        const char* file;
    } rows[] = {{"Plant", "data\\plant\\Hosta.ism"},
                {"Plant", "data\\plant2\\Cattail.ism"},
                {"Plant", "data\\tree\\Blue Colorado Spruce.ism"},
                {"Plant", "data\\shrub\\Boxwood.ism"},
                {"Rock", "data\\rock\\model\\rock3.ism"},
                {"Light", "data\\light\\Path Light1.ism"}};
    // Each object gets its own place, 150 further along x.
    float x = 100.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        // The factory is looked up by class name and may be null for an unknown one, hence the
        // fatal check before the call.
        const TestRowFactories::Factory* make = TestRowFactories::Find(row.className);
        ASSERT_NE(make, nullptr);
        Object* object = (*make)(row.file, Vec3(x, 0, 100));
        x += 150.0f;
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassName(), std::string(row.className));
        auto* placed = dynamic_cast<Accessory*>(object);
        ASSERT_NE(placed, nullptr);
        // The name must still be the requested file; a default model put in its place would show
        // up here.
        EXPECT_EQ(placed->GetModelName(), row.file);
        scene->AddObject(object, true);
    }
}

} // namespace
