// The lightmap bake through the running program: the host installed by the start-up, the progress dialog over the
// main frame (the range, Cancel during the caster pass, no Cancel without a flag, the frame enabled again, paints
// while the bake runs) and a small scene of a box on a plane with one lamp, baked and logged.

#include "app/shell/AppLightmapHost.h"

#include <algorithm>
#include <fstream>
#include <chrono>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/dialogs/ProgressBar.h"
#include "app/dialogs/ProgressDlg.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/shell/AppWin.h"
#include "core/base/ClassTable.h"
#include "core/io/ResourceRegistry.h"
#include "engine/effects/LightEffect.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/app/shell/StartupFixture.h"
#include "tests/app/shell/TestLitObject.h"

namespace {

// The progress dialog shown now, or null.
ProgressDlg* ShownProgressDlg()
{
    // Qt lists hidden windows here too, so the visibility check keeps out a dialog that exists but
    // is not on the screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<ProgressDlg*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Counts the paint events of the window it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on to the window, so the frame still paints itself
        // while it is being counted.
        return false;
    }
};

// A quad from (x0, y, z0) to (x1, y, z1) facing up, one texture repeat.
void AddQuad(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& a, const Vec3& b,
             const Vec3& c, const Vec3& d, const Vec3& normal)
{
    // Taken before the four corners go in, so the indices point at this quad even when the lists
    // already hold others. For the second quad base is 4 and the triangles become 4, 5, 6 and 4,
    // 6, 7, sharing the diagonal from a to c.
    const auto base = static_cast<uint16_t>(vertices.size());
    vertices.emplace_back(a, normal, 0.0f, 0.0f);
    vertices.emplace_back(b, normal, 1.0f, 0.0f);
    vertices.emplace_back(c, normal, 1.0f, 1.0f);
    vertices.emplace_back(d, normal, 0.0f, 1.0f);
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(static_cast<uint16_t>(base + i));
}

// Indices are 16 bits wide, so one mesh can address at most 65536 vertices. The caller gets a raw
// pointer and has to hand it on, as ModelOf does with AddMesh.
Mesh* MakeMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices)
{
    return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                    static_cast<int32_t>(indices.size()), Material(), false);
}

// The ground: a square of side 2 x half at height 0.
Mesh* PlaneMesh(float half)
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    AddQuad(vertices, indices, Vec3(-half, 0, -half), Vec3(half, 0, -half), Vec3(half, 0, half), Vec3(-half, 0, half),
            Vec3(0, 1, 0));
    return MakeMesh(vertices, indices);
}

// A box standing on the ground, from (-half, 0, -half) to (half, height, half); each face its own quad.
Mesh* BoxMesh(float half, float height)
{
    // Six separate quads give 24 vertices and 12 triangles. Corners are repeated for each face
    // because a vertex carries one normal, and sharing them would lose the flat faces.
    std::vector<MeshVertex> v;
    std::vector<uint16_t> i;
    const float h = half;
    const float t = height;
    AddQuad(v, i, Vec3(-h, t, -h), Vec3(-h, t, h), Vec3(h, t, h), Vec3(h, t, -h), Vec3(0, 1, 0));
    AddQuad(v, i, Vec3(-h, 0, -h), Vec3(h, 0, -h), Vec3(h, 0, h), Vec3(-h, 0, h), Vec3(0, -1, 0));
    AddQuad(v, i, Vec3(-h, 0, -h), Vec3(-h, t, -h), Vec3(h, t, -h), Vec3(h, 0, -h), Vec3(0, 0, -1));
    AddQuad(v, i, Vec3(h, 0, h), Vec3(h, t, h), Vec3(-h, t, h), Vec3(-h, 0, h), Vec3(0, 0, 1));
    AddQuad(v, i, Vec3(-h, 0, h), Vec3(-h, t, h), Vec3(-h, t, -h), Vec3(-h, 0, -h), Vec3(-1, 0, 0));
    AddQuad(v, i, Vec3(h, 0, -h), Vec3(h, t, -h), Vec3(h, t, h), Vec3(h, 0, h), Vec3(1, 0, 0));
    return MakeMesh(v, i);
}

// Wraps one mesh in a model with a single root node. The node keeps the address given by
// model.get(), which stays the same when the unique_ptr is returned and moved into an object.
std::unique_ptr<Model> ModelOf(const char* name, Mesh* mesh)
{
    auto model = std::make_unique<Model>(name);
    model->MakeEmpty();
    auto root = std::make_unique<ModelNode>(name, model.get());
    root->AddMesh(mesh);
    model->SetRootNode(std::move(root));
    return model;
}

// Copies the whole vertex buffer into out so that it can be read after the unlock. A null buffer,
// a failed GetDesc or a failed Lock gives false and leaves out as it was; the null test must come
// first because the other two use the pointer.
bool ReadBuffer(GfxVertexBuffer* buffer, std::vector<uint8_t>& out)
{
    GfxVertexBufferDesc desc{};
    void* data = nullptr;
    if (!buffer || GfxFailed(buffer->GetDesc(&desc)) || GfxFailed(buffer->Lock(0, 0, &data, 0)))
        return false;
    out.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + desc.Size);
    buffer->Unlock();
    return true;
}

// Starts the whole program for each test, so that the bake runs with the real main frame, scene
// and host. The class of the lit test object is registered once for the suite, before a test can
// create one through AddLit.
class AppLightmapHostTest : public StartupFixture
{
public:
    static void SetUpTestSuite()
    {
        StartupFixture::SetUpTestSuite();
        TestLitObject::Register();
    }

protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the program is started.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(app.InitInstance());
        scene = Scene::Get();
        ASSERT_NE(scene, nullptr);
        frame = AppWin::Get();
        ASSERT_NE(frame, nullptr);
        Pump();
    }

    // Creates the object by its class id and gives it its model before the scene takes it in. A
    // null model will do for tests that feed the builder by hand through onPass.
    TestLitObject* AddLit(std::unique_ptr<Model> model)
    {
        auto* object = static_cast<TestLitObject*>(app.CreateObject(TestLitObject::classId));
        object->model = std::move(model);
        scene->AddObject(object, true);
        return object;
    }

    // Log lines that start with prefix.
    std::vector<std::string> LogLinesStarting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        // Searching backwards from position 0 can only match at the start of the line, so a prefix
        // found further along does not count.
        for (const std::string& line : LogLines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }

    // Textures whose name holds the lightmap sheets' mark.
    static int SheetTextures()
    {
        int count = 0;
        ResourceRegistry* textures = Resources::Get().GetRegistry(Resources::RegistryKind::Textures);
        // A missing registry gives a count of 0, and empty slots are passed over.
        for (std::size_t i = 0; textures && i < textures->SlotCount(); ++i) {
            Resource* resource = textures->At(i);
            if (resource && resource->GetName().find("$LMapSheet") != std::string::npos)
                ++count;
        }
        return count;
    }

    // Both are borrowed from the running program and set in SetUp after InitInstance; the fixture
    // does not delete them.
    Scene* scene = nullptr;
    AppWin* frame = nullptr;
};

TEST_F(AppLightmapHostTest, TheStartUpInstallsTheHostAndTheTeardownTakesItOut)
{
    EXPECT_NE(dynamic_cast<AppLightmapHost*>(&LightmapHost::Get()), nullptr);
    app.Teardown();
    // Get() still returns a host after the teardown, so the test asks for its type and not for
    // null.
    EXPECT_EQ(dynamic_cast<SceneLightmapHost*>(&LightmapHost::Get()), nullptr);
}

// The inner block sets how long the first progress object lives: its end must close the dialog and
// enable the frame again. The second half passes a flag, which is what makes the Cancel button
// appear.
TEST_F(AppLightmapHostTest, WithoutAFlagTheDialogHasNoCancelAndTheFrameIsDisabledWhileItLives)
{
    {
        std::unique_ptr<LightmapProgress> progress = LightmapHost::Get().CreateProgress("Rendering preview", nullptr);
        ProgressDlg* dialog = ShownProgressDlg();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Rendering preview");
        // A child widget counts as visible only when its parents are, and the dialog is known to
        // be shown here, so false means that the button itself is hidden.
        EXPECT_FALSE(dialog->CancelButton()->isVisible());
        EXPECT_FALSE(frame->isEnabled());
        progress->SetRange(100);
        progress->SetPos(40);
        EXPECT_EQ(dialog->Bar()->GetHigh(), 100);
        EXPECT_EQ(dialog->Bar()->GetPos(), 40);
    }
    EXPECT_EQ(ShownProgressDlg(), nullptr);
    EXPECT_TRUE(frame->isEnabled());

    // Starts as true so that the check below proves that CreateProgress clears the flag; a stale
    // true would otherwise cancel the new run at once.
    bool cancelled = true;
    std::unique_ptr<LightmapProgress> progress = LightmapHost::Get().CreateProgress("Baking", &cancelled);
    EXPECT_FALSE(cancelled);
    ASSERT_NE(ShownProgressDlg(), nullptr);
    EXPECT_TRUE(ShownProgressDlg()->CancelButton()->isVisible());
}

// The object has no geometry. Its onPass callback reports counts in passes 0 and 1, then queues a
// click on Cancel in pass 2 and feeds casters, so the stop happens inside a single
// AddShadowCasters call. The callback only records values, and most of the checks follow once
// BuildLightmaps has returned.
TEST_F(AppLightmapHostTest, CancelDuringTheCasterPassEndsTheBakeWithoutSheetOrLogAndEnablesTheFrame)
{
    Settings::Get()->shadowQuality = 2;
    TestLitObject* object = AddLit(nullptr);
    // The start values of -1 cannot pass the checks below, so a callback that never reaches pass 2
    // shows up as a failure.
    int range = -1;
    bool disabledDuringBake = false;
    bool enabledAfterCancel = false;
    int castersBeforeStop = -1;
    std::vector<int> passes;
    std::string caption;
    object->onPass = [&](LightmapBuilder& builder) {
        passes.push_back(builder.GetPass());
        if (builder.GetPass() == 0)
            builder.AddExpected(0, 0, 50);
        if (builder.GetPass() == 1)
            builder.AddExpected(10, 1000, 0);
        if (builder.GetPass() != 2)
            return;
        ProgressDlg* dialog = ShownProgressDlg();
        // A fatal assertion in a lambda leaves only the lambda; the bake and the rest of the test
        // go on.
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle().toStdString();
        range = dialog->Bar()->GetHigh();
        disabledDuringBake = !frame->isEnabled();
        // The user's click waits in the queue until the bake lets the interface in.
        QMetaObject::invokeMethod(dialog->CancelButton(), "click", Qt::QueuedConnection);
        std::vector<Vec3> points;
        std::vector<uint16_t> indices;
        for (int i = 0; i < 50; ++i) {
            // Each triangle brings its own three points, so the call below passes 150 points and
            // 50 triangles. Its last argument counts triangles, not the 150 indices.
            const auto base = static_cast<uint16_t>(points.size());
            points.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
            points.emplace_back(static_cast<float>(i) + 1.0f, 0.0f, 0.0f);
            points.emplace_back(static_cast<float>(i), 1.0f, 0.0f);
            indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)});
        }
        builder.AddShadowCasters(points.data(), static_cast<int32_t>(points.size()), indices.data(), 50);
        castersBeforeStop = builder.GetCasters();
        // Read while the bake is still inside pass 2 and the dialog still exists, so a true value
        // comes from the cancel and not from the clean-up at the end.
        enabledAfterCancel = frame->isEnabled();
    };
    // Compared as a difference, because the registry may already hold sheets before this bake.
    const int sheetsBefore = SheetTextures();

    EXPECT_FALSE(scene->BuildLightmaps());
    EXPECT_EQ(caption, "Calculating shadows & lighting...");
    // The range is built from the counts reported in passes 0 and 1, but it is not their plain
    // sum, which would be 50 + 10 + 1000 = 1060. A change to how the builder weighs its work
    // changes this number.
    EXPECT_EQ(range, 6050);
    EXPECT_TRUE(disabledDuringBake);
    EXPECT_TRUE(enabledAfterCancel) << "Cancel enables the frame at once";
    EXPECT_GT(castersBeforeStop, 0);
    EXPECT_LT(castersBeforeStop, 50) << "the caster intake stops at the cancel";
    EXPECT_EQ(passes, (std::vector<int>{0, 1, 2})) << "no lighting pass after a cancel";
    EXPECT_EQ(SheetTextures(), sheetsBefore);
    EXPECT_TRUE(LogLinesStarting("Lightmap build time").empty());
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find(" lit verts (expected="), std::string::npos) << line;
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(ShownProgressDlg(), nullptr);
}

TEST_F(AppLightmapHostTest, TheFrameKeepsPaintingWhileTheBakeRuns)
{
    Settings::Get()->shadowQuality = 2;
    // The main frame, painted once it is on the screen.
    PaintCounter window;
    frame->installEventFilter(&window);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A window gets its first paint only some time after it is shown, so this asks and pumps for
    // at most ten seconds. Without a first paint the later count of 0 would say nothing about the
    // bake.
    while (window.paints == 0 && std::chrono::steady_clock::now() < deadline) {
        frame->update();
        Pump(20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(window.paints, 0) << "the frame is never painted";
    int paintsDuringBake = 0;
    TestLitObject* object = AddLit(nullptr);
    object->onPass = [&](LightmapBuilder& builder) {
        // Matches the 200 calls with one triangle each made in pass 2.
        if (builder.GetPass() == 0)
            builder.AddExpected(0, 0, 200);
        if (builder.GetPass() != 2)
            return;
        // Earlier paints are subtracted, so only those that arrive between the first and the last
        // caster count. update() merely schedules a paint; it gets delivered only if
        // AddShadowCasters lets events through.
        const int before = window.paints;
        std::vector<Vec3> points;
        std::vector<uint16_t> indices;
        for (int i = 0; i < 200; ++i) {
            // A paint asked for now and then, as the window system does.
            if (i % 20 == 0)
                frame->update();
            // Lays the triangles out in rows of 17, so i = 20 lands at (3, 0, 1) and the last one,
            // 199, at (12, 0, 11).
            const Vec3 p(static_cast<float>(i % 17), 0.0f, static_cast<float>(i / 17));
            points = {p, p + Vec3(1, 0, 0), p + Vec3(0, 1, 0)};
            indices = {0, 1, 2};
            builder.AddShadowCasters(points.data(), 3, indices.data(), 1);
        }
        paintsDuringBake = window.paints - before;
    };
    EXPECT_TRUE(scene->BuildLightmaps());
    frame->removeEventFilter(&window);
    EXPECT_GT(paintsDuringBake, 0);
}

// Bakes with a builder made here instead of through the scene, so that its lights, sheets and
// texels can be read afterwards. The ground's new lightmap coordinates then lead from a place on
// the ground to its texel, and three such places are compared. The log is checked last.
TEST_F(AppLightmapHostTest, ABoxOnAPlaneWithALampBakesDarkerUnderTheBoxAndLogsBothLines)
{
    TestLitObject* ground = AddLit(ModelOf("test_ground", PlaneMesh(20.0f)));
    AddLit(ModelOf("test_box", BoxMesh(4.0f, 8.0f)));
    auto* lamp = static_cast<LightEffect*>(app.CreateObject(ClassIds::LightEffect));
    lamp->lightType = LightEffect::kPoint;
    // The lamp hangs 3 above the ground, within its far distance of 6, so it reaches a circle of
    // about 5.2 around (14, -14). The nearest side of the box is some 14 away and the open spot at
    // (-12, -12) about 26, so neither gets light from it.
    lamp->position = Vec3(14, 3, -14);
    lamp->Color = Vec3(1.0f, 0.9f, 0.5f);
    lamp->NearDist = 2.0f;
    lamp->FarDist = 6.0f;
    scene->AttachEffect(lamp, ObjectHandle());

    // The squares add up to 0.04 + 1 + 0.01 = 1.05, so dividing by its root makes the direction
    // one unit long.
    const Vec3 sun = Vec3(0.2f, -1.0f, 0.1f) * (1.0f / std::sqrt(1.05f));
    LightmapBuilder builder(2, sun, Vec3(0.4f, 0.4f, 0.4f), Vec3(0.9f, 0.9f, 0.9f));
    ASSERT_TRUE(builder.Build("Calculating shadows & lighting...", nullptr));
    ASSERT_EQ(builder.GetLights().size(), 1u);
    ASSERT_EQ(builder.GetSheets().size(), 1u);

    // The ground's lightmap coordinates, read back with its positions.
    std::vector<Mesh*> groundMeshes;
    ground->model->GetRootNode()->CollectMeshes(groundMeshes);
    ASSERT_EQ(groundMeshes.size(), 1u);
    Mesh* plane = groundMeshes[0];
    std::vector<uint8_t> positions;
    std::vector<uint8_t> uvs;
    ASSERT_TRUE(ReadBuffer(plane->VertexBuffer.Get(), positions));
    ASSERT_TRUE(ReadBuffer(plane->LightmapUVs.Get(), uvs));
    // Four vertices with two floats of 4 bytes each, 32 bytes in all. The casts below rely on this
    // layout.
    ASSERT_EQ(uvs.size(), 8u * 4u);
    const auto* vertices = reinterpret_cast<const MeshVertex*>(positions.data());
    const auto* lightmap = reinterpret_cast<const float*>(uvs.data());
    // The corners (-20, -20), (20, -20) and (-20, 20) fix the chart.
    auto corner = [&](float x, float z, float& u, float& v) {
        // Finds a corner by its position, so the test does not depend on the vertex order in the
        // buffer. Comparing floats exactly works because 20 and -20 have exact values and the mesh
        // was built from the same numbers.
        for (int i = 0; i < 4; ++i) {
            if (vertices[i].position.x == x && vertices[i].position.z == z) {
                u = lightmap[2 * i];
                v = lightmap[2 * i + 1];
                return true;
            }
        }
        return false;
    };
    // Filled only when corner() succeeds; the assertions end the test before an unset value could
    // be used.
    float u0, v0, u1, v1, u2, v2;
    ASSERT_TRUE(corner(-20, -20, u0, v0));
    ASSERT_TRUE(corner(20, -20, u1, v1));
    ASSERT_TRUE(corner(-20, 20, u2, v2));
    const uint32_t* texels = builder.GetSheetTexels();
    auto texelAt = [&](float x, float z) {
        // s and t run from 0 to 1 across the ground and are carried over along the two chart
        // edges, so a turned, mirrored or scaled chart works as well. The point (-12, -12) gives s
        // = t = 0.2, and (14, -14) gives s = 0.85 and t = 0.15.
        const float s = (x + 20.0f) / 40.0f;
        const float t = (z + 20.0f) / 40.0f;
        const float u = u0 + s * (u1 - u0) + t * (u2 - u0);
        const float v = v0 + s * (v1 - v0) + t * (v2 - v0);
        // The cast picks the texel that contains the point, and the clamp keeps a coordinate on
        // the sheet's edge from giving an index past 511.
        const int tx = std::clamp(static_cast<int>(u * LightmapBuilder::kSheetSize), 0, 511);
        const int ty = std::clamp(static_cast<int>(v * LightmapBuilder::kSheetSize), 0, 511);
        return texels[ty * LightmapBuilder::kSheetSize + tx];
    };
    // Adds red, green and blue and leaves out alpha, so 0xFF102030 gives 16 + 32 + 48 = 96.
    auto brightness = [](uint32_t argb) { return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF); };
    const uint32_t under = texelAt(0.0f, 0.0f);
    // The box covers -4 to 4, and with a height of 8 the slanted sun moves its shadow by at most
    // 1.6 in x and 0.8 in z, so this spot stays in full sun.
    const uint32_t open = texelAt(-12.0f, -12.0f);
    // Checked before the brightness, since a texel that was never lit could also look dark and
    // pass the comparison.
    EXPECT_EQ(under >> 24, 0xFFu) << "a lit texel";
    EXPECT_EQ(open >> 24, 0xFFu);
    EXPECT_LT(brightness(under), brightness(open)) << std::hex << under << " under the box, " << open << " outside";
    EXPECT_GT(brightness(texelAt(14.0f, -14.0f)), brightness(open)) << "the lamp's pool of light";

    const std::vector<std::string> times = LogLinesStarting("Lightmap build time: ");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_TRUE(
        std::regex_match(times[0], std::regex(R"(Lightmap build time: \d+ seconds \(prep = \d+, lighting = \d+\))")))
        << times[0];
    std::smatch counts;
    bool found = false;
    for (const std::string& line : LogLines()) {
        // The whole line has to match. The odd groups hold what was counted and the even ones what
        // was expected; they point into line, so they may be used only inside this loop.
        if (std::regex_match(line, counts,
                             std::regex(R"((\d+) lit verts \(expected=(\d+)\), (\d+) lit tris \(expected=(\d+)\), )"
                                        R"((\d+) shadow casters \(expected=(\d+)\))"))) {
            found = true;
            EXPECT_EQ(counts[1], counts[2]);
            EXPECT_EQ(counts[3], counts[4]);
            EXPECT_EQ(counts[5], counts[6]);
            EXPECT_EQ(std::stoi(counts[1]), 14) << "the plane's 2 and the box's 12 triangles";
            EXPECT_EQ(std::stoi(counts[5]), 14);
        }
    }
    // Without this the test would pass when no such line was logged, because the checks in the
    // loop would not run.
    EXPECT_TRUE(found);
}

// Quality 0 counts as success, not as failure: BuildLightmaps returns true without calling the
// object for a single pass and without logging a time.
TEST_F(AppLightmapHostTest, ShadowQualityZeroSkipsTheBake)
{
    Settings::Get()->shadowQuality = 0;
    TestLitObject* object = AddLit(nullptr);
    int passes = 0;
    object->onPass = [&](LightmapBuilder&) { ++passes; };
    EXPECT_TRUE(scene->BuildLightmaps());
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(LogLinesStarting("Lightmap build time").empty());
}

} // namespace
