#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/OutlineOwner.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Vec3List.h"

class PropList;

// A measurement drawn over the plan: an open chain of points, shown as dimension lines between neighbouring points
// at a set height above the highest ground under the chain, a direction marker at both ends of every line longer
// than 12, an extension line rising from the ground at every point, and the length of every line. It draws in the
// edit views only, makes no model and adds nothing to the material list; the whole class hides and shows with the
// program's "Dimensions" command.
class Dimension : public OutlineOwner
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropLineColor = 4,
        kPropElevation = 5,
        kPropEditPoints = 6,
    };
    static constexpr uint32_t kDefaultLineColor = 0xFFFFFF40u;
    static constexpr float kDefaultElevation = 48.0f;
    static constexpr float kMaxElevation = 360.0f;
    // Lines longer than this get markers and are shortened by kMarkerLength at each end.
    static constexpr float kMarkedLength = 12.0f;
    static constexpr float kMarkerLength = 6.0f;
    static constexpr float kMarkerScale = 0.5f;
    // The extension lines reach this far above the dimension lines.
    static constexpr float kExtensionOverhang = 6.0f;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;
    static constexpr int kNameStringId = 1640;      // "Dimension"
    static constexpr int kLineColorStringId = 1754; // "Line color"

    explicit Dimension(const ObjectHandle& handle);
    ~Dimension() override;
    Dimension(const Dimension&) = delete;
    Dimension& operator=(const Dimension&) = delete;

    BRELLOW_CLASS(Dimension, OutlineOwner);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Dimension); }

    // A newly drawn chain: the points in world space (open, identity transform, fresh ids, corner sharpness 1),
    // the colour and the elevation; then the rebuild.
    void Init(const Vec3List& points, uint32_t lineColor, float elevation);
    // The ground and top points from the outline, and the outline lifted to the line height.
    void Rebuild();
    // What the queued render item draws: the lines, the markers, the extension lines, the lengths and the handles.
    void DrawLines(DrawContext& context);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    // Only the user picks a dimension: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    const Box& GetBounds() override { return bounds; }
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    uint32_t GetLineColor() const { return lineColor; }
    float GetElevation() const { return elevation; }
    // The height of the dimension lines, as the last rebuild found it.
    float GetLineHeight() const { return lineHeight; }
    const Vec3List& GetGroundPoints() const { return groundPoints; }
    const Vec3List& GetTopPoints() const { return topPoints; }
    int64_t GetBuildCount() const { return buildCount; }

    // One dimension line from a to b as DrawLines draws it: the line's two ends, and whether it has markers (then
    // each runs from a line end to its point).
    struct LineRun
    {
        Vec3 start;
        Vec3 end;
        bool marked = false;
    };
    static LineRun RunOf(const Vec3& a, const Vec3& b);

protected:
    void RebuildChanged() override { Rebuild(); }

private:
    uint32_t lineColor = kDefaultLineColor;
    float elevation = kDefaultElevation;
    Box bounds;
    Vec3List groundPoints;
    Vec3List topPoints;
    float lineHeight = 0.0f;
    int64_t buildCount = 0;
};
