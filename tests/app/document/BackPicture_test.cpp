/*
 * Tests the background picture: the search that recovers a camera from seven marks and four
 * measured lengths, the quad that carries the picture, and its loading, switching off and
 * replacement. For the search, a Python script projects world points through a known camera; the
 * marks and lengths go into CalculatePictureCamera, which must give that camera back. For drawing,
 * a frame is put through a headless device and its journal of calls is read. The picture takes its
 * file and its on or off state from the settings, so tests change the settings first and then draw
 * or call Update.
 */
#include "app/document/BackPicture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/BackPictureSettings.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/math/MathUtil.h"
#include "core/math/ViewMatrix.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelMeshIterator.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Written with a backslash, as the settings hold it; SetUp writes the same file under a forward
// slash, so loading has to accept either separator.
constexpr const char* kSitePicture = "data\\site.png";

// Projects marks from a known camera with NumPy, in the picture camera's conventions (left-handed look-at, the
// perspective of the view with its near and far distances, y down in the picture). The world points are placed for
// a camera 69 high and scaled with the camera's height, so the same marks fit any height.
const char* kMarksScript = R"PY(
import sys
import numpy as np

height, fov, angle, width, pixels_high = map(float, sys.argv[1:6])
aspect = width / pixels_high
eye = np.array([1344.0, height, 0.0])
a = np.radians(angle)
at = eye + np.array([0.0, -np.sin(a), np.cos(a)])
f = (at - eye) / np.linalg.norm(at - eye)
r = np.cross([0.0, 1.0, 0.0], f); r /= np.linalg.norm(r)
u = np.cross(f, r)
view = np.identity(4)
view[:3, 0], view[:3, 1], view[:3, 2] = r, u, f
view[3, :3] = [-r @ eye, -u @ eye, -f @ eye]
ys = 1.0 / np.tan(np.radians(fov) / 2.0)
near, far = 6.0, 30000.0
proj = np.zeros((4, 4))
proj[0, 0], proj[1, 1] = ys / aspect, ys
proj[2, 2], proj[2, 3], proj[3, 2] = far / (far - near), 1.0, -near * far / (far - near)

s = height / 69.0
def world(x, y, z):
    return np.array([1344.0 + (x - 1344.0) * s, y * s, z * s])
points = [world(1300, 0, 300), world(1400, 0, 350), world(1250, 0, 500), world(1330, 0, 420),
          world(1380, 0, 260), world(1380, 25, 260), world(1420, 0, 600)]
marks = []
for p in points:
    clip = np.append(p, 1.0) @ view @ proj
    assert clip[3] > 0
    x, y = clip[0] / clip[3], clip[1] / clip[3]
    assert -1 < x < 1 and -1 < y < 1, (x, y)
    marks += [(x + 1) / 2, (1 - y) / 2]
lengths = [np.linalg.norm(points[1] - points[0]), np.linalg.norm(points[3] - points[2]), 25 * s,
           np.linalg.norm(points[6] - np.array([1344.0, 0.0, 0.0]))]
print(" ".join(repr(float(v)) for v in marks + lengths))
)PY";

// The script's output in the order it is printed: marks 0 to 6, then four lengths. These are the
// ground distance between marks 0 and 1, that between marks 2 and 3, the height of the upright
// pair 4 and 5, and the distance from the point below the camera to mark 6. For a camera 69 high
// they are about 111.8, 113.1, 25 and 604.8.
struct ProjectedMarks
{
    BackPicture::Marks marks;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

// A progress that records what the search reports.
class RecordingProgress : public BackPicture::Progress
{
public:
    void Start(const std::string& text, int range) override
    {
        caption = text;
        // Kept as a list, not a single value, so that a second Start would show up in the
        // comparison.
        starts.push_back(range);
    }
    void SetPosition(int position) override { positions.push_back(position); }
    void Finish() override { ++finishes; }

    std::string caption;
    std::vector<int> starts;
    std::vector<int> positions;
    int finishes = 0;
};

// The scene of the tests over a scratch data folder with the default picture and an 800 x 600 site picture, the
// settings and a headless device that keeps a journal.
class BackPictureTest : public SceneDeviceFixture
{
protected:
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        services.MakeScratchFolder(folder);
        // The pictures are written before the services start, so that anything looking for them
        // from then on finds them.
        WritePicture("data/default/default.jpg", Image32(16, 8, 0xFF336699u));
        WritePicture("data/site.png", Image32(800, 600, 0xFF80A040u));
        StartServices();
    }

    void WritePicture(const std::string& relative, const Image32& picture)
    {
        std::vector<uint8_t> bytes;
        // The bytes are PNG whatever the name says, default.jpg included, so that file can be read
        // only by its content. A failed encoding leaves just this helper and writes no file.
        ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, bytes), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }

    void EnablePicture(const std::string& file)
    {
        // The whole record is read, changed and set back, so the camera values in it stay as they
        // were.
        BackPictureSettings picture = settings->GetBackPicture();
        picture.enabled = true;
        picture.picture = file;
        settings->SetBackPicture(picture);
    }

    // The marks NumPy projects from the camera into a picture of the size.
    ProjectedMarks Project(float height, float fov, float angle, int width = 800, int pictureHeight = 600)
    {
        folder->Write("marks.py", kMarksScript);
        std::ostringstream command;
        // The script runs inside the scratch folder, so all its files go away with it. It needs
        // Python with NumPy. Its own assertions make it exit with an error when a point falls
        // behind the camera or outside the picture, and the message from marks.err then appears in
        // the failure.
        command << "cd '" << folder->Path() << "' && /usr/bin/python3 marks.py " << height << ' ' << fov << ' ' << angle
                << ' ' << width << ' ' << pictureHeight << " > marks.out 2> marks.err";
        EXPECT_EQ(std::system(command.str().c_str()), 0) << folder->Read("marks.err");
        std::istringstream in(folder->Read("marks.out"));
        ProjectedMarks out;
        for (Vec2& mark : out.marks)
            in >> mark.x >> mark.y;
        in >> out.a >> out.b >> out.c >> out.d;
        // Reading fails if the script printed fewer numbers than the marks and lengths need, which
        // would leave some of them at their defaults.
        EXPECT_FALSE(in.fail()) << folder->Read("marks.out");
        return out;
    }

    // The picture drawn in one frame through the camera; the journal holds the frame's calls.
    void DrawFrame(BackPicture& picture, const ViewMatrix& camera)
    {
        Matrix projection;
        Matrix::SetPerspective(projection, 40.0f * kPi / 180.0f, 4.0f / 3.0f, 6.0f, 30000.0f);
        // Cleared right before drawing, so loading or drawing from an earlier step cannot be taken
        // for this frame's calls.
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect(0, 0, 800, 600));
        picture.Draw(context);
        // The flush passes the queued items to the device; only then is the journal complete for
        // the caller.
        context.FlushRenderItems();
    }

    // The render modes of the frame's draws, in order.
    std::vector<int64_t> DrawnModes() const
    {
        // Walks the journal, remembers the last mode set and notes it for each draw. Two draws
        // under one mode give two entries, and a draw before any mode was set gives -1.
        std::vector<int64_t> modes;
        int64_t mode = -1;
        for (const DeviceCall& call : device->Calls()) {
            if (call.name == "SetRenderMode" && !call.ints.empty())
                mode = call.ints[0];
            else if (call.name == "DrawIndexedTriList")
                modes.push_back(mode);
        }
        return modes;
    }

    std::unique_ptr<ScratchFolder> folder;
};

// ---- The search's ranges

TEST(BackPictureRange, HeightRangeAndProgressRangeFollowTheSettingsHeight)
{
    struct Case
    {
        float height;
        float lo;
        float hi;
        int range;
    };
    // The range is 24 to either side of the height, with each end held within 12 to 360; if both
    // ends meet, they move one apart on each side. 400 gives 376 and 424, both become 360, and the
    // result is 359 to 361. The progress range is the width times 9 fields of view times 300
    // angles: 48 * 2700 = 129600.
    const Case cases[] = {
        {69.0f, 45.0f, 93.0f, 129600},  // the default camera
        {400.0f, 359.0f, 361.0f, 5400}, // both ends clamp to 360, then spread by one
        {5.0f, 12.0f, 29.0f, 45900},    // the low end clamps to 12
        {350.0f, 326.0f, 360.0f, 91800}, {36.0f, 12.0f, 60.0f, 129600}, {-1000.0f, 11.0f, 13.0f, 5400},
    };
    for (const Case& c : cases) {
        float lo = 0.0f;
        float hi = 0.0f;
        BackPicture::GetHeightRange(c.height, lo, hi);
        EXPECT_EQ(lo, c.lo) << c.height;
        EXPECT_EQ(hi, c.hi) << c.height;
        EXPECT_EQ(BackPicture::GetProgressRange(lo, hi), c.range) << c.height;
    }
}

// ---- The search

TEST_F(BackPictureTest, MarksProjectedFromAKnownCameraGiveThatCameraBack)
{
    EnablePicture(kSitePicture);
    const ProjectedMarks projected = Project(69.0f, 40.0f, 5.0f);
    // The record is both input and output: its camera height sets the middle of the heights to
    // try, and the camera found is written back into it.
    BackPictureSettings record = settings->GetBackPicture();
    RecordingProgress progress;
    const float accuracy = scene->GetBackPicture()->CalculatePictureCamera(projected.marks, projected.a, projected.b,
                                                                           projected.c, projected.d, record, &progress);
    EXPECT_GT(accuracy, 0.95f);
    EXPECT_LE(accuracy, 1.0f);
    // Height and field of view are tried in values that a float holds exactly, so they can be
    // compared for equality. The angle is a sum of 0.05 steps and carries rounding.
    EXPECT_EQ(record.cameraHeight, 69.0f);
    EXPECT_EQ(record.fieldOfView, 40.0f);
    EXPECT_NEAR(record.angle, 5.0f, 0.001f);
    // The picture's size is the file's.
    EXPECT_EQ(scene->GetBackPicture()->GetWidth(), 800);
    EXPECT_EQ(scene->GetBackPicture()->GetHeight(), 600);

    EXPECT_EQ(progress.caption, "Calculating 3D Camera...");
    ASSERT_EQ(progress.starts, std::vector<int>{129600});
    ASSERT_FALSE(progress.positions.empty());
    // The first report comes with the very first candidate, so the positions run 1, 10, 20, 30 and
    // so on.
    EXPECT_EQ(progress.positions.front(), 1);
    // Every tenth candidate moves the position, up to the last of them all.
    for (size_t i = 1; i < progress.positions.size(); ++i)
        EXPECT_EQ(progress.positions[i], static_cast<int>(i) * 10);
    // There are 9 * 48 passes over the angles, and the inexact 0.05 step may make a pass a little
    // longer or shorter than 300. Two steps a pass, 864 in all, are allowed for.
    EXPECT_NEAR(progress.positions.back(), 129600, 9 * 48 * 2);
    EXPECT_EQ(progress.finishes, 1);
}

// With the settings' height at 400 only 359 and 360 are tried; at 5, heights 12 to 28.
TEST_F(BackPictureTest, TheSearchFindsEachHeightOfItsRange)
{
    EnablePicture(kSitePicture);
    struct Case
    {
        float settingsHeight;
        float cameraHeight;
        int candidates;
    };
    // Counted with a float loop instead of writing 300, so that the rounding of the repeated 0.05
    // step enters the expected number as well.
    int angles = 0;
    for (float angle = 0.0f; angle < 15.0f; angle += 0.05f)
        ++angles;
    // The upper end of the height range is not tried itself: 359 to 361 gives two heights, and 12
    // to 29 gives seventeen. The rows take the first and the last height of each range.
    const Case cases[] = {{400.0f, 359.0f, 9 * 2 * angles},
                          {400.0f, 360.0f, 9 * 2 * angles},
                          {5.0f, 12.0f, 9 * 17 * angles},
                          {5.0f, 28.0f, 9 * 17 * angles}};
    for (const Case& c : cases) {
        const ProjectedMarks projected = Project(c.cameraHeight, 38.0f, 7.0f);
        BackPictureSettings record = settings->GetBackPicture();
        record.cameraHeight = c.settingsHeight;
        RecordingProgress progress;
        const float accuracy = scene->GetBackPicture()->CalculatePictureCamera(
            projected.marks, projected.a, projected.b, projected.c, projected.d, record, &progress);
        EXPECT_GT(accuracy, 0.95f) << c.cameraHeight;
        EXPECT_EQ(record.cameraHeight, c.cameraHeight);
        EXPECT_EQ(record.fieldOfView, 38.0f);
        EXPECT_NEAR(record.angle, 7.0f, 0.001f);
        ASSERT_FALSE(progress.positions.empty());
        // Positions are reported at each tenth candidate, so the last one is the count rounded
        // down to a ten: 5418 candidates would end at 5410.
        EXPECT_EQ(progress.positions.back(), c.candidates / 10 * 10) << c.cameraHeight;
    }
}

// Marks that no candidate can measure: the record gets the default camera at the clamped height and the accuracy
// is 0.
TEST_F(BackPictureTest, MarksWithoutAValidCameraGiveAccuracyZero)
{
    EnablePicture(kSitePicture);
    const ProjectedMarks good = Project(69.0f, 40.0f, 5.0f);
    const float nan = std::nanf("");
    struct Case
    {
        const char* what;
        BackPicture::Marks marks;
        float c;
        float settingsHeight;
        float clampedHeight;
    };
    BackPicture::Marks skyMarks = good.marks;
    for (Vec2& mark : skyMarks)
        mark.y = 0.0f; // the top row lies above the horizon for every candidate
    BackPicture::Marks oneInSky = good.marks;
    // One bad mark out of seven is enough: without the distance to mark 6 no candidate can be
    // measured, however good the others are.
    oneInSky[6] = Vec2(0.5f, 0.0f);
    BackPicture::Marks notANumber = good.marks;
    notANumber[2] = Vec2(nan, 0.7f);
    // The heights 400 and 5 show that the fallback height is clamped to 12 to 360 as well, while
    // 69 passes unchanged.
    const Case cases[] = {
        {"every mark in the sky", skyMarks, good.c, 69.0f, 69.0f},
        {"the distance mark in the sky", oneInSky, good.c, 400.0f, 360.0f},
        {"a mark that is not a number", notANumber, good.c, 5.0f, 12.0f},
        {"a height that is not a number", good.marks, nan, 69.0f, 69.0f},
    };
    for (const Case& c : cases) {
        BackPictureSettings record = settings->GetBackPicture();
        record.cameraHeight = c.settingsHeight;
        // Values other than the fallback's 36 and 0, so the checks below prove that a failed
        // search overwrites the record.
        record.fieldOfView = 41.0f;
        record.angle = 3.0f;
        // No progress is passed here: the search also runs without one.
        const float accuracy =
            scene->GetBackPicture()->CalculatePictureCamera(c.marks, good.a, good.b, c.c, good.d, record);
        EXPECT_EQ(accuracy, 0.0f) << c.what;
        EXPECT_EQ(record.angle, 0.0f) << c.what;
        EXPECT_EQ(record.fieldOfView, 36.0f) << c.what;
        EXPECT_EQ(record.cameraHeight, c.clampedHeight) << c.what;
    }
}

TEST_F(BackPictureTest, AVerticalPairGivesTheSameLengthInEitherOrder)
{
    Matrix view;
    // The camera stands 69 above the ground and looks down by 0.1 radians. With the 0.7 field of
    // view below, the horizon lies near row 217 of 600; marks above it have no ground point.
    Matrix::SetLookAt(view, Vec3(1344, 69, 0), Vec3(1344, 69 - std::sin(0.1f), std::cos(0.1f)), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.7f, 800.0f / 600.0f, 6.0f, 30000.0f);
    // Rows count downwards, so the mark with the larger y is the lower one and is taken as the
    // foot.
    const Vec2 foot(420.0f, 500.0f);
    const Vec2 top(425.0f, 380.0f);
    const float upward = BackPicture::VerticalPixelLength(foot, top, 25.0f, projection, view, 800.0f, 600.0f);
    const float downward = BackPicture::VerticalPixelLength(top, foot, 25.0f, projection, view, 800.0f, 600.0f);
    EXPECT_GT(upward, 10.0f);
    // Exact equality is right: once the foot is chosen, both calls do the same arithmetic.
    EXPECT_EQ(upward, downward);
    // On equal rows the second mark is the foot.
    const Vec2 beside(100.0f, 500.0f);
    // The length depends on the foot alone, as 25 units are measured upright from its ground
    // point; the other mark only decides which of the two is the foot. That is why this pair gives
    // the same value as the pair with top.
    EXPECT_EQ(BackPicture::VerticalPixelLength(beside, foot, 25.0f, projection, view, 800, 600), upward);
    EXPECT_EQ(BackPicture::VerticalPixelLength(foot, beside, 25.0f, projection, view, 800, 600),
              BackPicture::VerticalPixelLength(top, beside, 25.0f, projection, view, 800, 600));
    EXPECT_NE(BackPicture::VerticalPixelLength(foot, beside, 25.0f, projection, view, 800, 600), upward);
    // A foot in the sky has no length.
    EXPECT_EQ(BackPicture::VerticalPixelLength(Vec2(400, 5), Vec2(400, 1), 25.0f, projection, view, 800, 600),
              BackPicture::kNoPoint);
    // The ground point of the picture's centre lies on the line of sight.
    const Vec3 ground = BackPicture::GroundPointOfMark(Vec2(400, 300), projection, view, 800.0f, 600.0f);
    EXPECT_NEAR(ground.y, 0.0f, 0.01f);
    EXPECT_NEAR(ground.x, 1344.0f, 0.05f);
    // The line of sight drops 69 at a slope of 0.1 radians, so it meets the ground about 687.7
    // ahead.
    EXPECT_NEAR(ground.z, 69.0f / std::tan(0.1f), 1.0f);
    // The top row looks 0.35 - 0.1 = 0.25 radians above the horizontal, so its ray does not meet
    // the ground ahead.
    EXPECT_EQ(BackPicture::GroundPointOfMark(Vec2(400, 0), projection, view, 800.0f, 600.0f).x, BackPicture::kNoPoint);
}

// ---- The picture and its quad

TEST_F(BackPictureTest, APictureOf800By600GivesItsAspectAndQuad)
{
    BackPicture picture;
    picture.LoadTexture(kSitePicture);
    EXPECT_EQ(picture.GetWidth(), 800);
    EXPECT_EQ(picture.GetHeight(), 600);
    EXPECT_EQ(picture.GetAspect(), 1.3333334f);

    // The identity stands for the inverse view, so the result is the quad in camera space: 100
    // high, 100 times the aspect wide, and moved forward to about 137.4.
    const Matrix world = BackPicture::QuadWorldMatrix(picture.GetAspect(), 40.0f, Matrix::Identity());
    EXPECT_NEAR(world._11, 133.33f, 0.01f);
    EXPECT_FLOAT_EQ(world._22, 100.0f);
    EXPECT_FLOAT_EQ(world._33, 1.0f);
    EXPECT_NEAR(world._43, 50.0f / std::tan(20.0f * kPi / 180.0f), 0.001f);
    // 100 units at that distance fill a 40 degree field of view.
    EXPECT_NEAR(2.0f * std::atan(50.0f / world._43), 40.0f * kPi / 180.0f, 1e-5f);
}

TEST_F(BackPictureTest, DrawingPlacesTheQuadInFrontOfTheCameraInItsRenderMode)
{
    EnablePicture(kSitePicture);
    BackPicture& picture = *scene->GetBackPicture();
    ViewMatrix camera;
    camera.LookAt(Vec3(1344, 69, 0), Vec3(1344, 68.9f, 1), Vec3(0, 1, 0));
    DrawFrame(picture, camera);

    EXPECT_EQ(DrawnModes(), std::vector<int64_t>{RenderModeBackPicture});
    ASSERT_NE(picture.GetModel(), nullptr);
    // A search from the back limited to position 0 succeeds only if the name begins with the text,
    // so a suffix after it is allowed.
    EXPECT_EQ(picture.GetModel()->GetName().rfind("BackPicture", 0), 0u) << picture.GetModel()->GetName();
    ModelMeshIterator meshes(*picture.GetModel());
    Mesh* mesh = meshes.Next();
    ASSERT_NE(mesh, nullptr);
    // The model holds exactly one mesh, a quad of four vertices and two triangles.
    EXPECT_EQ(meshes.Next(), nullptr);
    EXPECT_EQ(mesh->VertexCount, 4);
    EXPECT_EQ(mesh->IndexCount, 6);
    EXPECT_EQ(mesh->Material.RenderMode, RenderModeBackPicture);
    EXPECT_EQ(mesh->Material.Texture, picture.GetTexture());
    ASSERT_NE(picture.GetTexture(), nullptr);
    EXPECT_TRUE(picture.GetTexture()->IsFromFile());

    // The world matrix of the draw: the quad's, through the camera.
    const Matrix expected = BackPicture::QuadWorldMatrix(1.3333334f, 36.0f, camera.inverse);
    bool found = false;
    for (const DeviceCall& call : device->CallsNamed("SetTransforms")) {
        if (call.matrices.empty())
            continue;
        const Matrix& world = call.matrices[0];
        // Compared by width, distance and position within a tolerance, since the matrix of the
        // draw went through float arithmetic. Other transforms in the frame may differ; one match
        // is enough.
        if (std::fabs(world._11 - expected._11) < 1e-3f && std::fabs(world._43 - expected._43) < 1e-2f &&
            std::fabs(world._41 - expected._41) < 1e-2f && std::fabs(world._42 - expected._42) < 1e-2f)
            found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(BackPictureTest, TopDownDrawsOnlyIntoImagesAndNothingOverACapturedBackground)
{
    EnablePicture(kSitePicture);
    BackPicture& picture = *scene->GetBackPicture();
    ViewMatrix camera;
    // The target is 0.1 off the vertical: looking exactly along the up vector would leave the
    // camera without a sideways direction.
    camera.LookAt(Vec3(1344, 500, 100), Vec3(1344, 0, 100.1f), Vec3(0, 1, 0));

    shell.topDown = true;
    DrawFrame(picture, camera);
    EXPECT_TRUE(DrawnModes().empty());
    // The device flag alone changes between these two frames, so it is what lets the picture
    // through in the top-down view.
    device->RenderingToImage = true;
    DrawFrame(picture, camera);
    EXPECT_EQ(DrawnModes(), std::vector<int64_t>{RenderModeBackPicture});
    device->RenderingToImage = false;
    shell.topDown = false;
    DrawFrame(picture, camera);
    EXPECT_EQ(DrawnModes(), std::vector<int64_t>{RenderModeBackPicture});

    // Switched off: nothing.
    BackPictureSettings off = settings->GetBackPicture();
    off.enabled = false;
    settings->SetBackPicture(off);
    DrawFrame(picture, camera);
    EXPECT_TRUE(DrawnModes().empty());
}

// A picture that cannot be shown switches the background picture off without a word; the file name stays.
TEST_F(BackPictureTest, AMissingOrUnreadablePictureSwitchesThePictureOff)
{
    folder->Write("data/broken.jpg", std::string("\xFF\xD8\xFF\xE0 not a picture"));
    folder->Write("data/empty.png", "");
    WritePicture("data/gone.png", Image32(64, 48, 0xFF0000FFu));
    // The files fail in three ways: contents that do not decode, no contents, and a file that is
    // gone by the time it is drawn. EnablePicture switches the picture on again each round,
    // because the round before left it off.
    const char* pictures[] = {"data\\broken.jpg", "data\\empty.png", "data\\gone.png"};
    for (const char* file : pictures) {
        EnablePicture(file);
        ASSERT_TRUE(settings->IsBackPictureEnabled()) << file;
        // Gone after it was chosen.
        if (std::string(file) == "data\\gone.png")
            std::filesystem::remove(folder->Path("data/gone.png"));
        ViewMatrix camera;
        camera.LookAt(Vec3(1344, 69, 0), Vec3(1344, 69, 1), Vec3(0, 1, 0));
        DrawFrame(*scene->GetBackPicture(), camera);
        // Drawing itself changed the setting, so a later frame does not try the bad file again
        // until the picture is enabled anew.
        EXPECT_FALSE(settings->IsBackPictureEnabled()) << file;
        EXPECT_EQ(settings->GetBackPicture().picture, file);
        EXPECT_TRUE(DrawnModes().empty()) << file;
    }
    // A good picture afterwards shows.
    EnablePicture(kSitePicture);
    ViewMatrix camera;
    camera.LookAt(Vec3(1344, 69, 0), Vec3(1344, 69, 1), Vec3(0, 1, 0));
    DrawFrame(*scene->GetBackPicture(), camera);
    EXPECT_TRUE(settings->IsBackPictureEnabled());
    EXPECT_EQ(DrawnModes(), std::vector<int64_t>{RenderModeBackPicture});
}

// The picture follows the settings' file, and is loaded again after housekeeping unloaded it.
TEST_F(BackPictureTest, ThePictureFollowsTheSettingsFile)
{
    WritePicture("data/other.png", Image32(300, 100, 0xFF0000FFu));
    BackPicture& picture = *scene->GetBackPicture();
    EnablePicture(kSitePicture);
    picture.Update();
    Texture* site = picture.GetTexture();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(picture.GetAspect(), 800.0f / 600.0f);
    // With the same file in the settings, Update keeps the texture it has.
    picture.Update();
    EXPECT_EQ(picture.GetTexture(), site);

    // The file was written in lower case, so finding it shows that the lookup ignores case as well
    // as the kind of separator.
    EnablePicture("DATA\\OTHER.PNG");
    picture.Update();
    EXPECT_NE(picture.GetTexture(), site);
    EXPECT_EQ(picture.GetWidth(), 300);
    EXPECT_EQ(picture.GetHeight(), 100);
    EXPECT_EQ(picture.GetAspect(), 3.0f);

    Texture* other = picture.GetTexture();
    // Unloading keeps the Texture object and drops only its contents, so Update must load the same
    // object again, not make a second one.
    other->Unload();
    picture.Update();
    EXPECT_EQ(picture.GetTexture(), other);
    EXPECT_TRUE(other->IsLoaded());
    EXPECT_TRUE(settings->IsBackPictureEnabled());
}

// The scene owns its picture from its construction and draws it first, behind everything.
TEST_F(BackPictureTest, TheSceneDrawsItsPictureFirst)
{
    ASSERT_NE(scene->GetBackPicture(), nullptr);
    // Texture and model stay null until the first Update or draw; code that asks for them earlier
    // has to expect that.
    EXPECT_EQ(scene->GetBackPicture()->GetTexture(), nullptr);
    EXPECT_EQ(scene->GetBackPicture()->GetModel(), nullptr);
    EnablePicture(kSitePicture);
    ViewMatrix camera;
    camera.LookAt(Vec3(1344, 69, 0), Vec3(1344, 69, 1), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 0.6f, 4.0f / 3.0f, 6.0f, 30000.0f);
    device->ClearCalls();
    {
        // The block ends the context before the journal is read, so nothing it still held can be
        // missing from the list.
        DrawContext context(camera, projection, ScreenRect(0, 0, 800, 600));
        scene->DrawScene(context);
    }
    const std::vector<int64_t> modes = DrawnModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), RenderModeBackPicture);
    EXPECT_NE(scene->GetBackPicture()->GetTexture(), nullptr);
}

// A new document over the program's data folder: a new picture that holds nothing yet, and the picture off.
class BackPictureDocumentTest : public SceneDeviceFixture
{
protected:
    // Unlike the fixture above, this one makes no scratch folder, so the default picture comes
    // from the program's own data.
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices();
    }
};

TEST_F(BackPictureDocumentTest, ANewDocumentMakesANewPicture)
{
    scene->NewDocument();
    BackPictureSettings picture = settings->GetBackPicture();
    picture.enabled = true;
    picture.picture = "data\\default\\default.jpg";
    settings->SetBackPicture(picture);
    // If the default picture could not be used, the test stops here and not at a null texture
    // later.
    ASSERT_TRUE(settings->IsBackPictureEnabled());
    scene->GetBackPicture()->Update();
    ASSERT_NE(scene->GetBackPicture()->GetTexture(), nullptr);
    EXPECT_TRUE(scene->GetBackPicture()->GetTexture()->IsFromFile());

    // The second new document must drop the loaded texture and the enabled state together; a
    // picture carried over would show up in the new document.
    scene->NewDocument();
    ASSERT_NE(scene->GetBackPicture(), nullptr);
    EXPECT_EQ(scene->GetBackPicture()->GetTexture(), nullptr);
    EXPECT_FALSE(settings->IsBackPictureEnabled());
}

} // namespace
