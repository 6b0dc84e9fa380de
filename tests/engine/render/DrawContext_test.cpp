/*
 * Checks what a DrawContext sends to the device by comparing the names, order and arguments in a
 * headless device's call log. The fixture starts the device and empties the log, so a test sees
 * only the calls of its own context; tests that look at a later step empty it again. Camera,
 * projection and rectangle are shared constants, and expected matrices are products of them with
 * the local matrix first and the projection last. The mesh tests add a material and made-up buffer
 * pointers. The last test runs without a device and checks the context's own matrices.
 */
#include "engine/render/DrawContext.h"

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/math/Box.h"
#include "core/math/ViewMatrix.h"
#include "engine/resources/CubeTexture.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "tests/engine/DeviceFixture.h"
#include "engine/device/HeadlessDevice.h"
#include "tests/engine/TestRenderHost.h"
#include "tests/engine/TestScreenFont.h"
#include "support/TestClass.h"

namespace {

using testing::ElementsAre;

// A control that notes the setup calls of the meshes attached to it.
class SetupControl : public Control
{
public:
    explicit SetupControl(const ObjectHandle& own) : Control(own) {}
    TEST_CLASS(SetupControl, Control);
    void SetupDraw(DrawContext& context, Material& material) override
    {
        setups.push_back({&context, &material});
        // The call also leaves an entry in the device log, by which the attached-control test
        // places the setup between the render mode and the draw.
        if (CurrentDevice)
            CurrentDevice->SetWaterAlpha(0.5f); // as the fountain sets its own parameters
    }

    // Static, so the list can still be read after the control is deleted. It is shared between
    // tests, so DrawMeshTest::SetUp empties it.
    static inline std::vector<std::pair<DrawContext*, Material*>> setups;
};

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.At(r, c), b.At(r, c), tolerance) << "row " << r << " column " << c;
}

void ExpectVecNear(const std::vector<float>& got, const Vec3& expected, float tolerance = 1e-5f)
{
    // A wrong length stops the helper here, since the reads below would run past the end. ASSERT
    // returns only from the helper, so the calling test goes on.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0], expected.x, tolerance);
    EXPECT_NEAR(got[1], expected.y, tolerance);
    EXPECT_NEAR(got[2], expected.z, tolerance);
}

Matrix Perspective()
{
    Matrix projection;
    // With 90 degrees and an aspect of 1 the side planes are x = ±z and y = ±z, so the box test
    // can be worked out by hand: at z = 20 the view reaches from -20 to 20.
    Matrix::SetPerspective(projection, 1.5707964f, 1.0f, 1.0f, 100.0f);
    return projection;
}

class DrawContextTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // When this fails, the test body is skipped, so tests can use the device without a check.
        ASSERT_TRUE(InitDevice());
        // Starting the device may log calls of its own; without this the full call lists compared
        // below could hold more than the context's calls.
        device->ClearCalls();
    }

    DeviceCall Last(const std::string& name) const
    {
        // Takes the newest call of that name, so earlier ones in the same log do not matter. When
        // there is none, the empty DeviceCall makes the size check in ExpectVecNear or the
        // ElementsAre match of the caller fail.
        const std::vector<DeviceCall> found = device->CallsNamed(name);
        return found.empty() ? DeviceCall{} : found.back();
    }

    // Position and both angles are nonzero, so the view matrix is not the identity, and a product
    // that leaves the camera out or puts it in the wrong place gives other numbers.
    const ViewMatrix camera{Vec3(10.0f, 20.0f, 30.0f), 0.5f, 0.25f};
    const Matrix projection = Perspective();
    const ScreenRect rect{0, 0, 640, 480};
};

TEST_F(DrawContextTest, ConstructionAppliesTheCameraLightAndEnvironment)
{
    DrawContext context(camera, projection, rect);
    // ElementsAre matches the whole log, so an added, missing or moved call fails here.
    EXPECT_THAT(device->CallNames(), ElementsAre("SetDefaultStates", "SetTransforms", "SetEyePos", "SetLightDir",
                                                 "SetLightAmbient", "SetLightDiffuse", "SetEnvironmentMap(Texture)"));

    const DeviceCall transforms = Last("SetTransforms");
    // The five are world, view, projection, world-view and world-view-projection. The world matrix
    // is still the identity, so the fourth equals the view alone; PushedTransformsNestAndPopBack
    // covers the products with a real world matrix.
    ASSERT_EQ(transforms.matrices.size(), 5u);
    ExpectMatrixNear(transforms.matrices[0], Matrix());
    ExpectMatrixNear(transforms.matrices[1], camera.matrix);
    ExpectMatrixNear(transforms.matrices[2], projection);
    ExpectMatrixNear(transforms.matrices[3], camera.matrix);
    ExpectMatrixNear(transforms.matrices[4], camera.matrix * projection);

    ExpectVecNear(Last("SetEyePos").floats, Vec3(10.0f, 20.0f, 30.0f), 1e-4f);
    ExpectVecNear(Last("SetLightDir").floats, Vec3(0.0f, 0.0f, 1.0f));
    ExpectVecNear(Last("SetLightAmbient").floats, Vec3(0.25f, 0.5f, 0.75f));
    ExpectVecNear(Last("SetLightDiffuse").floats, Vec3(1.0f, 0.9f, 0.8f));
    // The environment is set even when there is nothing to bind: a null texture is passed instead
    // of leaving out the call.
    EXPECT_THAT(Last("SetEnvironmentMap(Texture)").objects, ElementsAre(nullptr));
    EXPECT_EQ(context.viewport, rect);
    // The identity at the bottom of the stack counts as a level, so a new context has depth 1.
    EXPECT_EQ(context.GetTransformDepth(), 1);

    // Apply again after another context: the same state once more.
    device->ClearCalls();
    context.Apply();
    EXPECT_EQ(device->CountOf("SetDefaultStates"), 1);
    ExpectMatrixNear(Last("SetTransforms").matrices[4], camera.matrix * projection);
}

TEST_F(DrawContextTest, LightDirectionFollowsTheWalkthroughAndTheBackgroundPicture)
{
    host.sun = Vec3(3.0f, -4.0f, 0.0f);
    // The sun vector has length 5, so its unit direction is (3/5, -4/5, 0). TransformNormal turns
    // it into camera space without the camera's position, which must not shift a direction.
    const Vec3 sunInCamera = Vec3(0.6f, -0.8f, 0.0f).TransformNormal(camera.matrix);
    // The length of (0, -2, 5) is the root of 4 + 25. This direction is compared without the
    // camera matrix, as is the (0, 0, 1) of the plain case, so neither turns with the camera.
    const Vec3 behindPicture = Vec3(0.0f, -2.0f, 5.0f) / std::sqrt(29.0f);
    struct Row
    {
        bool walkthrough;
        bool backPicture;
        Vec3 expected;
    };
    // The last row sets both flags and expects the sun: the walkthrough takes precedence over the
    // background picture.
    const Row rows[] = {
        {false, false, Vec3(0.0f, 0.0f, 1.0f)},
        {false, true, behindPicture},
        {true, false, sunInCamera},
        {true, true, sunInCamera},
    };
    for (const Row& row : rows) {
        // The trace reads as two digits, the walkthrough first: "10" is a walkthrough without a
        // picture.
        SCOPED_TRACE(std::to_string(row.walkthrough) + std::to_string(row.backPicture));
        host.walkthrough = row.walkthrough;
        host.backPicture = row.backPicture;
        device->ClearCalls();
        DrawContext context(camera, projection, rect);
        ExpectVecNear(Last("SetLightDir").floats, row.expected);
    }
}

TEST_F(DrawContextTest, ACubeMapIsTheEnvironmentWhenItHoldsOne)
{
    auto* environment = reinterpret_cast<Texture*>(0x1234); // only handed on
    host.environment = environment;

    CubeTexture cube("data\\sky\\noon_env.dds");
    cube.lastUse = 5; // loaded, but without a cube map
    host.cube = &cube;
    {
        DrawContext context(camera, projection, rect);
        // A cube object alone is not enough. With no D3D cube in it, the context falls back to the
        // host's plain texture.
        EXPECT_EQ(device->CountOf("SetEnvironmentMap(CubeTexture)"), 0);
        EXPECT_THAT(Last("SetEnvironmentMap(Texture)").objects, ElementsAre(environment));
    }

    // Filling the member directly gives the cube a map without a file to load.
    ASSERT_EQ(device->D3DDevice->CreateCubeTexture(8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube.D3DCubeTexture),
              D3D_OK);
    // Differs from the stamp of 5 set above, so the last check shows that building the context
    // renewed it.
    FrameClock::SetFrameStartTime(4321);
    device->ClearCalls();
    DrawContext context(camera, projection, rect);
    EXPECT_THAT(Last("SetEnvironmentMap(CubeTexture)").objects, ElementsAre(&cube));
    EXPECT_EQ(device->CountOf("SetEnvironmentMap(Texture)"), 0);
    EXPECT_EQ(cube.lastUse, 4321u); // stamped: in use this frame
}

TEST_F(DrawContextTest, PushedTransformsNestAndPopBack)
{
    DrawContext context(camera, projection, rect);
    Matrix outer;
    outer.TranslateXYZ(1.0f, 2.0f, 3.0f);
    Matrix local;
    // The rotation matters: two pure translations give the same product in either order and would
    // hide a swapped multiplication.
    local.RotateY(0.3f);
    local.TranslateXYZ(5.0f, 0.0f, 0.0f);

    // With false the matrix is multiplied onto the current top, which is still the identity here.
    context.PushTransform(outer, false);
    ExpectMatrixNear(context.world, outer);
    context.PushTransform(local, false);
    ExpectMatrixNear(context.world, local * outer);
    ExpectMatrixNear(context.worldView, local * outer * camera.matrix);
    ExpectMatrixNear(context.worldViewProj, local * outer * camera.matrix * projection, 1e-4f);
    ExpectMatrixNear(Last("SetTransforms").matrices[0], local * outer);
    context.PopTransform();
    ExpectMatrixNear(context.world, outer);

    // With true the matrix replaces the world instead of being combined with it. It still takes a
    // level of its own, so the pop brings back outer.
    context.PushTransform(local, true);
    ExpectMatrixNear(context.world, local);
    context.PopTransform();
    ExpectMatrixNear(context.world, outer);
    // The last transforms sent before the pop held local, so this shows that a pop updates the
    // device too and not just the context's fields.
    ExpectMatrixNear(Last("SetTransforms").matrices[0], outer);
    context.PopTransform();
    ExpectMatrixNear(context.world, Matrix());

    // An extra pop keeps the identity it started with.
    context.PopTransform();
    EXPECT_EQ(context.GetTransformDepth(), 1);
    ExpectMatrixNear(context.world, Matrix());
}

// Nesting deeper than the stack the context holds in itself goes on and comes back the same way.
TEST_F(DrawContextTest, DeepNestingPopsBackThroughEveryLevel)
{
    DrawContext context(camera, projection, rect);
    constexpr int kLevels = 40;
    // Mirrors the stack inside the context, with the identity at the bottom; its size equals the
    // expected depth at each step.
    std::vector<Matrix> expected{Matrix()};
    for (int i = 1; i <= kLevels; ++i) {
        Matrix step;
        step.TranslateXYZ(static_cast<float>(i), 0.0f, static_cast<float>(-i));
        // Levels 7, 14, 21, 28 and 35 replace the world, so a pop has to restore a saved matrix
        // and cannot undo a multiplication. In x, level 6 holds 1 + 2 + ... + 6 = 21, level 7
        // starts again at 7, and level 8 holds 15.
        context.PushTransform(step, i % 7 == 0);
        expected.push_back(i % 7 == 0 ? step : step * expected.back());
        ASSERT_EQ(context.GetTransformDepth(), i + 1);
        ExpectMatrixNear(context.TopTransform(), expected.back());
    }
    for (int i = kLevels; i >= 1; --i) {
        context.PopTransform();
        expected.pop_back();
        // Popping level i leaves i - 1 pushed matrices and the identity, hence depth i; the last
        // round ends at 1.
        ASSERT_EQ(context.GetTransformDepth(), i);
        ExpectMatrixNear(context.world, expected.back());
        ExpectMatrixNear(context.TopTransform(), expected.back());
    }
}

TEST_F(DrawContextTest, BoxVisibilityTestsEachClipPlane)
{
    // The camera at the origin looks along +z; 90 degrees, near 1, far 100.
    DrawContext context(ViewMatrix(), projection, rect);
    struct Row
    {
        const char* label;
        Box box;
        bool visible;
    };
    // In these rows a box is hidden only when all its corners lie beyond one and the same plane.
    // "Across left and right" has no corner in view, but the corners fall on different sides, so
    // it stays visible. In the last two rows only the far end differs: at z = 60 the view reaches
    // x = -60 and the corner at -50 is inside, while at z = 20 it reaches just -20.
    const Row rows[] = {
        {"in front", Box({-1, -1, 10}, {1, 1, 20}), true},
        {"behind the camera", Box({-1, -1, -20}, {1, 1, -5}), false},
        {"beyond the far plane", Box({-1, -1, 200}, {1, 1, 300}), false},
        {"left of the view", Box({-100, -1, 10}, {-50, 1, 20}), false},
        {"right of the view", Box({50, -1, 10}, {100, 1, 20}), false},
        {"above the view", Box({-1, 50, 10}, {1, 100, 20}), false},
        {"below the view", Box({-1, -100, 10}, {1, -50, 20}), false},
        {"across left and right", Box({-100, -1, 10}, {100, 1, 20}), true},
        {"around the camera", Box({-5, -5, -5}, {5, 5, 5}), true},
        {"left of the near part, inside far away", Box({-100, -1, -20}, {-50, 1, 60}), true},
        {"left of the view in front and behind", Box({-100, -1, -20}, {-50, 1, 20}), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(context.IsBoxVisible(row.box), row.visible) << row.label;

    // Boxes are in the coordinates of the current world matrix.
    Matrix back;
    // The shift by -30 puts the box at z 10 to 20 behind the camera, at -20 to -10, and the one at
    // 40 to 50 in front, at 10 to 20. Each result would be the opposite or prove nothing if the
    // world matrix were ignored.
    back.TranslateXYZ(0.0f, 0.0f, -30.0f);
    context.PushTransform(back, false);
    EXPECT_FALSE(context.IsBoxVisible(Box({-1, -1, 10}, {1, 1, 20})));
    EXPECT_TRUE(context.IsBoxVisible(Box({-1, -1, 40}, {1, 1, 50})));
    context.PopTransform();
}

TEST(ClipOutcodeTest, SetsOneBitPerPlaneAndAccumulates)
{
    struct Row
    {
        ClipPoint point;
        uint32_t code;
    };
    // With w = 1 a point is inside for x and y from -1 to 1 and for z from 0 to 1, so a z of -0.5
    // is already in front of the near plane.
    const Row rows[] = {
        {{0, 0, 0.5f, 1}, 0},
        {{-2, 0, 0.5f, 1}, kClipLeft},
        {{2, 0, 0.5f, 1}, kClipRight},
        {{0, 2, 0.5f, 1}, kClipTop},
        {{0, -2, 0.5f, 1}, kClipBottom},
        {{0, 0, -0.5f, 1}, kClipNear},
        {{0, 0, 2, 1}, kClipFar},
        {{-2, 2, -1, 1}, kClipLeft | kClipTop | kClipNear},
        {{1, -1, 1, 1}, 0}, // on the planes is inside
    };
    for (const Row& row : rows) {
        uint32_t orCodes = 0;
        // Starts with all bits set because each point can only clear bits; from zero it would stay
        // zero. After a single point both accumulators equal that point's code.
        uint32_t andCodes = ~0u;
        EXPECT_EQ(ClipOutcode(row.point, orCodes, andCodes), row.code);
        EXPECT_EQ(orCodes, row.code);
        EXPECT_EQ(andCodes, row.code);
    }
    uint32_t orCodes = 0;
    uint32_t andCodes = ~0u;
    // One point is above and one below, both to the left. The OR collects all three planes, while
    // the AND keeps only the left one, which both points are beyond.
    ClipOutcode({-2, 2, 0.5f, 1}, orCodes, andCodes);
    ClipOutcode({-2, -2, 0.5f, 1}, orCodes, andCodes);
    EXPECT_EQ(orCodes, kClipLeft | kClipTop | kClipBottom);
    EXPECT_EQ(andCodes, kClipLeft);
}

class DrawMeshTest : public DrawContextTest
{
protected:
    void SetUp() override
    {
        DrawContextTest::SetUp();
        SetupControl::setups.clear();
        // With the base texture left null, the lightmap, near detail and far detail are expected
        // in SetTexture1, SetTexture2 and SetTexture3, in that order.
        material.Texture = nullptr;
        AssignResource(material.LightmapTexture, &lightmap);
        AssignResource(material.NearDetailTexture, &nearDetail);
        AssignResource(material.FarDetailTexture, &farDetail);
        material.RenderMode = RenderModeModelLmap;
    }

    // The textures are declared before the material, so they are destroyed after it and its
    // pointers stay valid through its destructor.
    Texture lightmap{"data\\lmap.jpg"};
    Texture nearDetail{"data\\near.jpg"};
    Texture farDetail{"data\\far.jpg"};
    Material material;
    // Made-up addresses, each different so that swapped arguments show up in the log. They may
    // only be passed on and compared, never read through.
    GfxVertexBuffer* vertices = reinterpret_cast<GfxVertexBuffer*>(0x10);
    GfxIndexBuffer* indices = reinterpret_cast<GfxIndexBuffer*>(0x20);
    GfxVertexBuffer* lightmapUVs = reinterpret_cast<GfxVertexBuffer*>(0x30);
    GfxVertexBuffer* colors = reinterpret_cast<GfxVertexBuffer*>(0x40);
};

TEST_F(DrawMeshTest, SetsStreamsMaterialTexturesModeThenDraws)
{
    DrawContext context(camera, projection, rect);
    device->ClearCalls();
    context.DrawMesh(material, vertices, indices, 24, 12, lightmapUVs, nullptr);
    EXPECT_THAT(device->CallNames(),
                ElementsAre("SetColorStream", "SetLightmapStream", "SetVertexStream", "SetIndices", "SetMaterial",
                            "SetTexture1", "SetTexture2", "SetTexture3", "SetRenderMode", "DrawIndexedTriList"));
    const std::vector<DeviceCall>& calls = device->Calls();
    // Without colours the list draw binds null to the colour stream, so colours from an earlier
    // mesh do not stay bound.
    EXPECT_THAT(calls[0].objects, ElementsAre(nullptr));
    EXPECT_THAT(calls[1].objects, ElementsAre(lightmapUVs));
    EXPECT_THAT(calls[2].objects, ElementsAre(vertices));
    EXPECT_THAT(calls[3].objects, ElementsAre(indices));
    EXPECT_THAT(calls[4].objects, ElementsAre(&material));
    EXPECT_THAT(calls[5].objects, ElementsAre(&lightmap));
    EXPECT_THAT(calls[6].objects, ElementsAre(&nearDetail));
    EXPECT_THAT(calls[7].objects, ElementsAre(&farDetail));
    EXPECT_THAT(calls[8].ints, ElementsAre(RenderModeModelLmap));
    EXPECT_THAT(calls[9].ints, ElementsAre(24, 12));

    // With a colour stream the lightmap stream is unbound first.
    device->ClearCalls();
    // Both streams are given, but the colours win: the lightmap stream gets null although
    // lightmapUVs was passed.
    context.DrawMesh(material, vertices, indices, 24, 12, lightmapUVs, colors);
    EXPECT_EQ(device->Calls()[0].name, "SetLightmapStream");
    EXPECT_THAT(device->Calls()[0].objects, ElementsAre(nullptr));
    EXPECT_EQ(device->Calls()[1].name, "SetColorStream");
    EXPECT_THAT(device->Calls()[1].objects, ElementsAre(colors));
}

TEST_F(DrawMeshTest, StripsLeaveStreamsThatAreNotGiven)
{
    DrawContext context(camera, projection, rect);
    device->ClearCalls();
    // Unlike DrawMesh, a null stream here leads to no call at all, so whatever was bound before
    // stays bound.
    context.DrawMeshStrip(material, vertices, indices, 20, 18, nullptr, nullptr);
    EXPECT_THAT(device->CallNames(), ElementsAre("SetVertexStream", "SetIndices", "SetMaterial", "SetTexture1",
                                                 "SetTexture2", "SetTexture3", "SetRenderMode", "DrawIndexedTriStrip"));
    EXPECT_THAT(device->Calls().back().ints, ElementsAre(20, 18));

    device->ClearCalls();
    // When both are given a strip binds both, where DrawMesh would drop the lightmap stream.
    context.DrawMeshStrip(material, vertices, indices, 20, 18, lightmapUVs, colors);
    EXPECT_THAT(device->CallNames(),
                ElementsAre("SetVertexStream", "SetColorStream", "SetLightmapStream", "SetIndices", "SetMaterial",
                            "SetTexture1", "SetTexture2", "SetTexture3", "SetRenderMode", "DrawIndexedTriStrip"));
}

TEST_F(DrawMeshTest, TheAttachedControlSetsUpEachDrawWhileItLives)
{
    Control* control = table.CreateObject(SetupControl::Register());
    ASSERT_NE(control, nullptr);
    // The material refers to the control by handle and not by pointer, which is how a draw can
    // notice later that the control is gone.
    material.SetupObject = control->handle;
    DrawContext context(camera, projection, rect);
    device->ClearCalls();
    context.DrawMesh(material, vertices, indices, 3, 1, nullptr, nullptr);
    ASSERT_EQ(SetupControl::setups.size(), 1u);
    EXPECT_EQ(SetupControl::setups[0].first, &context);
    EXPECT_EQ(SetupControl::setups[0].second, &material);
    // After the render mode, before the draw.
    const std::vector<std::string> names = device->CallNames();
    // Guards the reads from the end of the list below.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 3], "SetRenderMode");
    EXPECT_EQ(names[names.size() - 2], "SetWaterAlpha");
    EXPECT_EQ(names.back(), "DrawIndexedTriList");

    // A control that is gone is not asked.
    table.DeleteObject(control);
    // The material still holds the old handle; the count staying at 1 shows that this draw did not
    // reach the deleted control.
    context.DrawMeshStrip(material, vertices, indices, 3, 1, nullptr, nullptr);
    EXPECT_EQ(SetupControl::setups.size(), 1u);
}

TEST(DrawContextWithoutDevice, DrawsNothingAndKeepsItsMatrices)
{
    // The context looks at this global, so a device left over from another test would make the
    // test meaningless.
    ASSERT_EQ(CurrentDevice, nullptr);
    Matrix projection = Perspective();
    DrawContext context(ViewMatrix(Vec3(1.0f, 2.0f, 3.0f), 0.0f, 0.0f), projection, ScreenRect(0, 0, 8, 8));
    // With both angles zero the view is a pure translation, and the eye must come out as the
    // camera position.
    EXPECT_NEAR(context.eye.x, 1.0f, 1e-5f);
    EXPECT_NEAR(context.eye.y, 2.0f, 1e-5f);
    EXPECT_NEAR(context.eye.z, 3.0f, 1e-5f);
    Matrix m;
    m.TranslateXYZ(4.0f, 0.0f, 0.0f);
    context.PushTransform(m, false);
    // The x translation is in the fourth row, as the matrices are used with row vectors. It must
    // be right although there is no device to send it to.
    EXPECT_FLOAT_EQ(context.world._41, 4.0f);
    context.PopTransform();
}

} // namespace
