#pragma once

#include <string>
#include <vector>

#include "core/math/Vec3List.h"
#include "objects/terrain/ground/Region.h"

// A textured band of ground (a walk, a drive, a gravel strip): an open centre line with a width at every control
// point. It is a region whose area is the band's outline around the centre line rather than the drawn line itself;
// the layer, the mask, the profile, the priorities and the file keys are the region's.
class Path : public Region
{
public:
    static constexpr const char* kDefaultTexture = "data\\region\\patio3.jpg";
    static constexpr float kMinWidth = 12.0f;
    static constexpr float kMaxWidth = 1200.0f;
    static constexpr float kDefaultWidth = 36.0f;
    enum PathPropId
    {
        kPropPathTitle = 10,
        kPropWidth = 11,
    };

    explicit Path(const ObjectHandle& handle);

    BRELLOW_CLASS(Path, Region);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Path); }

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Region ----

    // The band from the centre line and its widths, then the region's rebuild.
    void Rebuild(int mode) override;
    const Vec3List& GetOutline() override { return ribbonOutline; }
    // The region's drawing, and the band's outline while the path is selected or highlighted.
    bool DrawOutline(DrawContext& context) override;

    // The Add Path tool's creation: the points (open, identity transform), their sharpness and widths, the
    // texture's repeat size; only the render priority goes on top of its band.
    void Init(const Vec3List& points, const std::vector<float>& sharpness, const std::vector<float>& widths,
              float materialSize);
    // The length of the centre line (no closing segment).
    float GetCentreLength() const;

protected:
    // The band's outline from the centre line and its widths; its two sides too, when asked, both from the start
    // of the centre line to its end.
    void BuildRibbon(Vec3List* left, Vec3List* right);

private:
    // One width channel of the allowed range; a path read without one gets the default width at every point.
    void EnsureWidthChannel();

    Vec3List ribbonOutline;
};
