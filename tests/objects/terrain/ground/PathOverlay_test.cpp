// Paths and overlays: the band around a path's centre line, its widths, panel and material list; an overlay's
// picture mapping, aspect rule, visibility by view and walkthrough, scaling limits and stored keys.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/properties/PropBlob.h"
#include "app/document/properties/PropList.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "engine/outline/PathRibbon.h"
#include "engine/render/DrawContext.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "tests/objects/terrain/ground/GroundTestSupport.h"

namespace {

// These tests build paths and overlays through the fixture's helpers, change them by panel text,
// shape edits, scaling or edited records, and read back the geometry, mapping and material list.
// Expected values come from the same ribbon builder the engine offers, from the polygon area or
// from plain arithmetic on the sides. Overlay visibility is tested by calling the draw and pick
// methods directly, with the shell's view flag and the installed scene host as the shared state
// that decides the answer. Heights are read only after Settle.
class PathTest : public GroundFixture
{
};

class OverlayTest : public GroundFixture
{
protected:
    // An uncompressed 32-bit TGA of the size in the scratch data folder.
    void WriteTga(const std::string& relative, uint32_t width, uint32_t height)
    {
        // An 18-byte TGA header: type 2 is uncompressed true colour, and width and height are
        // stored low byte first, so 512 becomes 0, 2. The last byte gives 8 alpha bits and rows
        // from the top down.
        std::vector<uint8_t> bytes(18, 0);
        bytes[2] = 2;
        bytes[12] = static_cast<uint8_t>(width & 0xFF);
        bytes[13] = static_cast<uint8_t>(width >> 8);
        bytes[14] = static_cast<uint8_t>(height & 0xFF);
        bytes[15] = static_cast<uint8_t>(height >> 8);
        bytes[16] = 32;
        bytes[17] = 0x28;
        // Only the added bytes take the value 0x80; the header stays. The cast comes first so that
        // the product is computed in size_t.
        bytes.resize(bytes.size() + static_cast<size_t>(width) * height * 4, 0x80);
        folder->WriteBytes(relative, bytes);
    }
    // A frame of the overlay alone seen from above: whether its layer was drawn.
    static bool Draws(Overlay& overlay)
    {
        ViewMatrix camera;
        // The camera looks straight down from above the middle of the lot, so the up vector has to
        // lie in the ground plane; the y axis would be parallel to the view.
        camera.LookAt(Vec3(1344, 3000, 1344), Vec3(1344, 0, 1344), Vec3(0, 0, 1));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.2f, 1.0f, 6.0f, 30000.0f);
        DrawContext context(camera, projection, ScreenRect(0, 0, 512, 512));
        return overlay.DrawOutline(context);
    }
    static bool Picked(Overlay& overlay)
    {
        const Vec3 p = overlay.GetPosition();
        // The ray runs vertically through the overlay's centre, from 2000 units above to 2000
        // below. A miss therefore means that the overlay declined the pick, not that the ray went
        // past it.
        RayQuery query(p + Vec3(0, 2000, 0), p - Vec3(0, 2000, 0), RayQuery::kEverything, {}, {}, nullptr,
                       RayQuery::kPurposeSelection);
        overlay.HitTest(query);
        return query.HasHit();
    }
};

// The scene's host with the walkthrough running.
class WalkingHost : public SceneHost
{
public:
    // The real terrain is handed on, so an overlay asking this host for its ground still finds it.
    // The pointer is borrowed, not owned.
    explicit WalkingHost(Object* ground) : terrain(ground) {}
    bool IsWalkthroughRunning() const override { return true; }
    Object* GetTerrain() const override { return terrain; }
    Object* terrain;
};

bool Finite(const Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m.At(r, c)))
                return false;
    return true;
}

} // namespace

TEST_F(PathTest, TheBandIsTheRibbonAroundTheCentreLine)
{
    const Vec3List points{Vec3(300, 0, 300), Vec3(600, 0, 420), Vec3(900, 0, 300)};
    const std::vector<float> widths{36, 96, 48};
    Path* path = AddPath(points, widths);
    Vec3List expected;
    const Matrix identity;
    // The inputs repeat what AddPath hands to Init, including one 0 per point for the second list;
    // a different set would describe another ribbon.
    BuildPathRibbon(expected, points, std::vector<float>(3, 0.0f), widths, &identity, nullptr, nullptr, 1, nullptr);
    // Fatal on a mismatch, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(path->GetOutline().Size(), expected.Size());
    for (int i = 0; i < expected.Size(); ++i)
        EXPECT_NEAR((path->GetOutline()[i] - expected[i]).Length(), 0.0f, 1e-3f) << i;
    EXPECT_EQ(path->GetUpdatePriority(), Region::kMiddlePriority) << "Init raises only the render priority";
    // The render priority lies above the start of the middle band, yet by fewer than 16 steps.
    EXPECT_GT(path->GetRenderPriority(), 0x03000000u);
    EXPECT_LT(path->GetRenderPriority(), 0x03000010u);
    EXPECT_FALSE(path->GetShape()->IsClosed());
}

TEST_F(PathTest, ATwoPointPathIsValidAndAWidthChangeRebuildsBandMaskAndBounds)
{
    Path* path = AddPath(Vec3List{Vec3(300, 0, 300), Vec3(700, 0, 300)}, {36, 36});
    EXPECT_EQ(path->GetMinPoints(), 2);
    EXPECT_GT(path->GetOutline().Size(), 3);
    // The path runs along x, so the z extent of its bounds follows the width of the band. The
    // bounds are read anew at each call.
    auto depth = [&] { return path->GetBounds().max.z - path->GetBounds().min.z; };
    const float before = depth();
    EXPECT_GT(before, 36.0f);
    const int masks = path->GetMaskDraws();
    std::vector<float> widths{36, 200};
    // The width is written straight into the shape's channel, and OnShapeChanged then makes the
    // path rebuild. One end grows from 36 to 200, which is 164 more, hence the margin of 150
    // below.
    path->GetShape()->SetChannelInfo(0, Path::kMinWidth, Path::kMaxWidth, &widths, false);
    path->OnShapeChanged();
    EXPECT_GT(depth(), before + 150.0f);
    EXPECT_EQ(path->GetMaskDraws(), masks + 1);
    // The panel's width sets every edited point: 60 units give the band of 60 / 36 the depth of 36.
    path->SetPropertyText(Path::kPropWidth, "60", nullptr);
    EXPECT_NEAR(depth(), before * 60.0f / 36.0f, 0.5f);
}

TEST_F(PathTest, ThePanelHasAWidthAndNoHeightRows)
{
    Path* path = AddPath(Vec3List{Vec3(300, 0, 300), Vec3(700, 0, 300)}, {36, 36});
    PropList list;
    path->GetProps(list);
    // Find gives -1 for a row that is not in the list, otherwise its index.
    EXPECT_EQ(list.Find(Region::kPropHeight), -1);
    EXPECT_EQ(list.Find(Region::kPropTaper), -1);
    ASSERT_GE(list.Find(Path::kPropWidth), 0);
    EXPECT_EQ(list.GetFloat(Path::kPropWidth, 0.0f), 36.0f);
    EXPECT_EQ(list[0].id, Path::kPropPathTitle);
    EXPECT_EQ(list[0].value, "Edit Path");
}

TEST_F(PathTest, LoadingRestoresTheWidthRange)
{
    Path* path = AddPath(Vec3List{Vec3(300, 0, 300), Vec3(700, 0, 300)}, {36, 90});
    std::string text = Record(*path);
    const size_t info = text.find("DataInfo0=");
    ASSERT_NE(info, std::string::npos);
    // The replacement stops before the line feed, so it brings its own carriage return to keep the
    // line ending whole. The false range of 0 to 50 leaves the stored width of 90 outside it.
    text.replace(info, text.find('\n', info) - info, "DataInfo0=0.000000,50.000000,0\r");
    Path* loaded = FromRecord<Path>(ClassIds::Path, text);
    EXPECT_EQ(loaded->GetShape()->GetChannel(0).min, 12.0f);
    EXPECT_EQ(loaded->GetShape()->GetChannel(0).max, 1200.0f);
    // The 90 survives, so the values are not clamped to the range in the record.
    EXPECT_EQ(loaded->GetShape()->GetChannel(0).values, (std::vector<float>{36, 90}));
    EXPECT_EQ(loaded->GetOutline().Size(), path->GetOutline().Size());
}

TEST_F(PathTest, TheMaterialListGivesTheBandsAreaAndTheCentreLinesLength)
{
    Path* path = AddPath(Vec3List{Vec3(300, 0, 300), Vec3(700, 0, 300)}, {40, 40});
    const PriceList list = MaterialList();
    const PriceItem* area = list.FindItem("Building", "Path (patio3) - Area");
    const PriceItem* length = list.FindItem("Building", "Path (patio3) - Length");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(length, nullptr);
    EXPECT_NEAR(area->quantity, PolygonArea(path->GetOutline()), 1.0f);
    // The band covers more than the plain rectangle of 400 by 40, which is 16000 square units.
    EXPECT_GT(area->quantity, 400.0f * 40.0f);
    EXPECT_EQ(area->unitKind, 5);
    EXPECT_NEAR(length->quantity, 400.0f, 0.5f);
    EXPECT_EQ(length->unitKind, 1);
}

TEST_F(OverlayTest, ThePictureCoversTheRectangleOnce)
{
    for (float angle : {0.0f, 0.7f}) {
        SCOPED_TRACE(angle);
        Overlay* overlay = AddOverlay(Vec3(900, 0, 700), 240, 120, false, true, false, angle);
        // Repeats the overlay's placement, rotation first and then position, to carry corners from
        // its own frame into the world, where the mapping expects them.
        Matrix place;
        place.RotateY(angle);
        place.SetTranslation(Vec3(900, 0, 700));
        // Half the sides of 240 and 120 give the corners at -120, -60 and 120, 60. They land on 0,
        // 1 and 1, 0, so the picture's second coordinate falls as z grows.
        const Vec3 low = Vec3(-120, 0, -60).TransformCoord(place).TransformCoord(overlay->GetMaterialMapping());
        const Vec3 high = Vec3(120, 0, 60).TransformCoord(place).TransformCoord(overlay->GetMaterialMapping());
        EXPECT_NEAR(low.x, 0.0f, 1e-4f);
        EXPECT_NEAR(low.y, 1.0f, 1e-4f);
        EXPECT_NEAR(high.x, 1.0f, 1e-4f);
        EXPECT_NEAR(high.y, 0.0f, 1e-4f);
    }
}

TEST_F(OverlayTest, ScaleEvenlyFollowsThePicturesAspect)
{
    // The picture has to exist before the overlay is made, since Init already takes the aspect
    // from it: 512 / 256 = 2, so a width of 240 gives a length of 120.
    WriteTga("data/overlay/wide.tga", 512, 256);
    Overlay* overlay = AddOverlay(Vec3(900, 0, 700), 240, 240, true, true, false, 0.0f, "data\\overlay\\wide.tga");
    EXPECT_FLOAT_EQ(overlay->GetAspectRatio(), 2.0f);
    EXPECT_FLOAT_EQ(overlay->GetLength(), 120.0f);
    // The side being edited leads and the other follows: length 60 gives width 120, then width 300
    // gives length 150.
    overlay->SetPropertyText(Overlay::kPropLength, "60", nullptr);
    EXPECT_FLOAT_EQ(overlay->GetWidth(), 120.0f);
    overlay->SetPropertyText(Overlay::kPropWidth, "300", nullptr);
    EXPECT_FLOAT_EQ(overlay->GetLength(), 150.0f);
    // A blob restores both sides exactly, without the aspect rule.
    PropBlob blob;
    std::string text;
    overlay->GetPropertyText(Overlay::kPropKeepAspect, text, &blob);
    // With the rule off, the width can become 77.7 while the length stays. Restoring the old text
    // alone would not bring 300 back; the blob does.
    overlay->SetPropertyText(Overlay::kPropKeepAspect, "0", nullptr);
    overlay->SetPropertyText(Overlay::kPropWidth, "77.7", nullptr);
    overlay->SetPropertyText(Overlay::kPropKeepAspect, text, &blob);
    EXPECT_EQ(overlay->GetWidth(), 300.0f);
    EXPECT_EQ(overlay->GetLength(), 150.0f);
    // Load keeps the stored length whatever the aspect rule says.
    std::string record = Record(*overlay);
    // The 17 is the length of the text searched for. If the key were missing, find would return
    // npos and replace would throw.
    record.replace(record.find("Length=150.000000"), 17, "Length=50.000000");
    Overlay* loaded = FromRecord<Overlay>(ClassIds::Overlay, record);
    EXPECT_TRUE(loaded->GetKeepAspect());
    // Sides of 300 and 50 do not fit the aspect of 2, which shows that loading leaves them as
    // stored.
    EXPECT_EQ(loaded->GetLength(), 50.0f);
    EXPECT_EQ(loaded->GetWidth(), 300.0f);
}

TEST_F(OverlayTest, VisibilityFollowsTheViewAndTheWalkthrough)
{
    // The hidden one has both its perspective and live flags off, the other has both on.
    Overlay* hidden = AddOverlay(Vec3(900, 0, 700), 240, 240, false, false, false);
    Overlay* live = AddOverlay(Vec3(1500, 0, 700), 240, 240, false, true, true);
    // Draws uses the same overhead camera throughout, so the difference between these checks comes
    // from the shell's flag and not from the view matrix.
    shell.topDown = false;
    EXPECT_FALSE(Draws(*hidden));
    EXPECT_FALSE(Picked(*hidden));
    EXPECT_TRUE(Draws(*live));
    EXPECT_TRUE(Picked(*live));
    shell.topDown = true;
    EXPECT_TRUE(Draws(*hidden));
    EXPECT_TRUE(Picked(*hidden));
    {
        // The shell still says top-down here, but the walkthrough wins: the first overlay
        // vanishes, and the live one is drawn yet cannot be picked. The host is declared before
        // its installer, so it outlives the installation.
        WalkingHost walking(scene->GetTerrain());
        ScopedInstall<SceneHost> install(&walking);
        EXPECT_FALSE(Draws(*hidden));
        EXPECT_FALSE(Picked(*hidden));
        EXPECT_TRUE(Draws(*live));
        EXPECT_FALSE(Picked(*live));
    }
}

TEST_F(OverlayTest, ScalingHoldsTheSidesAndTheTerrainStaysFlat)
{
    Overlay* overlay = AddOverlay(Vec3(900, 0, 700), 240, 240, true, true, false);
    // The amounts of 100 in x and -0.99 in z push one side past each limit. The sides are held
    // separately, ending at the largest and the smallest, although the overlay was made to keep
    // its aspect.
    overlay->Scale(overlay->GetTransform(), Vec3(900, 0, 700), Vec3(900, 0, 700), Vec3(240, 1, 240),
                   Vec3(100, 0, -0.99f));
    EXPECT_EQ(overlay->GetWidth(), Overlay::kMaxSide);
    EXPECT_EQ(overlay->GetLength(), Overlay::kMinSide);
    Settle();
    // An overlay adds no relief, so every sample stays 0.
    EXPECT_EQ(Ground().Heights(), std::vector<int16_t>(Ground().Heights().size(), 0));
    const PriceList list = MaterialList();
    const PriceItem* item = list.FindItem("Utility", "Overlay (compass)");
    ASSERT_NE(item, nullptr);
    // An overlay is listed as one piece, whatever its sides.
    EXPECT_EQ(item->quantity, 1.0f);
    EXPECT_EQ(item->unitKind, 0);
}

TEST_F(OverlayTest, AFreshOverlayHasNoSidesAndNoInfiniteMapping)
{
    // Neither Init nor AddObject is called, so Rebuild meets sides of 0, where a mapping scaled by
    // one over the side would be infinite.
    auto* overlay = static_cast<Overlay*>(app.CreateObject(ClassIds::Overlay));
    EXPECT_EQ(overlay->GetWidth(), 0.0f);
    EXPECT_EQ(overlay->GetLength(), 0.0f);
    overlay->Rebuild(0);
    EXPECT_TRUE(Finite(overlay->GetMaterialMapping()));
    EXPECT_TRUE(overlay->GetShape()->GetDimensionLabels());
}
