#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/OutlineOwner.h"
#include "core/math/Box.h"
#include "core/math/Vec3List.h"

class PropList;

// The property line: a closed outline laid on the terrain and drawn as a coloured line, its enclosed ground-plane
// area shown in the panel (in the area unit and in acres) and entered in the material list. It makes no model and
// is not drawn in the walkthrough.
class LotBoundary : public OutlineOwner
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropColor = 4,
        kPropEditPoints = 5,
        kPropArea = 6,
        kPropAcres = 7,
    };
    static constexpr uint32_t kDefaultColor = 0xFF804000u;
    static constexpr float kSquareInchesPerAcre = 144.0f * 43560.0f;
    // String ids.
    static constexpr int kNameStringId = 1639;         // "Lot Boundary"
    static constexpr int kMaterialNameStringId = 1160; // "Lot Boundary" in the material list
    static constexpr int kTerrainStringId = 1132;      // "Terrain", the material list's category

    explicit LotBoundary(const ObjectHandle& handle);
    ~LotBoundary() override;
    LotBoundary(const LotBoundary&) = delete;
    LotBoundary& operator=(const LotBoundary&) = delete;

    BRELLOW_CLASS(LotBoundary, OutlineOwner);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::LotBoundary); }

    // A newly drawn boundary: the colour, the points in world coordinates (closed, identity transform, fresh ids);
    // then it lies down on the terrain.
    void Init(const Vec3List& points, uint32_t color);
    // Lays the outline on the terrain with sharp corners and measures the area and the bounds again.
    void Rebuild();

    uint32_t GetColor() const { return color; }
    // The enclosed area in square inches, in the ground plane.
    float GetArea() const { return area; }
    // The area in acres as the panel shows it: three decimals.
    std::string AcresText() const;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    // Only the user picks the boundary: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    const Box& GetBounds() override { return bounds; }
    void EndEdit() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

protected:
    void RebuildChanged() override { Rebuild(); }

private:
    uint32_t color = kDefaultColor;
    Box bounds;
    float area = 0.0f;
};
