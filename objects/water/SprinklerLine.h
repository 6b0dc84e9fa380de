#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/OutlineOwner.h"
#include "core/math/Box.h"
#include "core/math/Vec3List.h"

class PropList;

// An irrigation pipe run: an open outline whose smoothed curve is draped over the terrain and drawn in the editor
// as a line of its colour, and entered in the material list by its length. It builds no model and is not drawn in
// the walkthrough. It follows the ground whenever the terrain changed and at once when moved.
class SprinklerLine : public OutlineOwner
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropColor = 4,
        kPropEditPoints = 5,
        kPropSharpness = 6,
    };
    static constexpr uint32_t kDefaultColor = 0xFF0000FFu;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;
    static constexpr int kNameStringId = 6110; // "Sprinkler Line"

    explicit SprinklerLine(const ObjectHandle& handle);
    ~SprinklerLine() override;

    BRELLOW_CLASS(SprinklerLine, OutlineOwner);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::SprinklerLine); }

    // The points (world, open), their corner sharpness (0 to 1) and the colour; then the curve on the ground.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, uint32_t color);
    // Marks the line changed, lays the curve on the terrain again and takes its box.
    void UpdateCurve();
    // The length of the drawn curve, open.
    float CurveLength() const;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // Picks only: within 8 pixels of the drawn curve.
    void HitTest(RayQuery& query) override;
    bool IsPickedOnlyBySelection() const override { return true; }
    const Box& GetBounds() override { return bounds; }
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    uint32_t GetColor() const { return color; }
    // How many times the curve was laid on the ground (tests count re-drapes).
    int64_t GetUpdateCount() const { return updateCount; }

protected:
    // ---- OutlineOwner ----

    void RebuildChanged() override { UpdateCurve(); }

private:
    uint32_t color = kDefaultColor;
    Box bounds;
    int64_t updateCount = 0;
};
