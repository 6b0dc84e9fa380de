#pragma once

#include <string>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/terrain/ground/Region.h"

// A picture laid flat on the terrain (a site plan, a compass rose): a rectangle of a width and a length at a
// position and an angle about the vertical, whose picture is projected onto the terrain cells under it exactly once.
// Its outline is made from the rectangle, not drawn by the user, and it can be shown or hidden separately in the
// top-down view, in perspective views and in the walkthrough.
class Overlay : public Region
{
public:
    static constexpr const char* kDefaultTexture = "data\\overlay\\compass.tga";
    // Scaling holds the sides within these.
    static constexpr float kMinSide = 60.0f;
    static constexpr float kMaxSide = 5952.0f;
    enum OverlayPropId
    {
        kPropOverlayTitle = 10,
        kPropWidth = 11,
        kPropLength = 12,
        kPropKeepAspect = 13,
        kPropShowInPersp = 14,
        kPropShowInLiveview = 15,
    };

    explicit Overlay(const ObjectHandle& handle);

    BRELLOW_CLASS(Overlay, Region);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Overlay); }

    // ---- Object ----

    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    // Nothing while the walkthrough runs, nor in a perspective view unless it shows there.
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    bool GetScreenRect(ScreenRect& rect) override;
    Vec3 GetPosition() override { return position; }
    Vec3 GetSize() override { return Vec3(width, 1.0f, length); }
    float GetAngle() override { return angle; }
    void Move(const Matrix& start, const Vec3& startPosition, const Vec3& displacement) override;
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& startPosition, float startAngle,
                float deltaAngle) override;
    // The sides scaled from the start size, each held within kMinSide to kMaxSide (no aspect rule).
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& startPosition, const Vec3& startSize,
               const Vec3& delta) override;
    Matrix GetTransform() override { return transform; }
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // ---- Region ----

    // The rectangle as the outline on the ground, then the bounds and the picture's mapping (the mode is not used).
    void Rebuild(int mode) override;
    bool DrawOutline(DrawContext& context) override;
    void UpdateBounds() override;

    // The picture by file name; its width over its height becomes the aspect ratio.
    void SetTexture(const std::string& name);
    // The overlay add tool's creation.
    void Init(const std::string& texture, const Vec3& position, float width, float length, bool keepAspect,
              bool showInPersp, bool showInLiveview, float angle);

    float GetWidth() const { return width; }
    float GetLength() const { return length; }
    float GetAspectRatio() const { return aspectRatio; }
    bool GetKeepAspect() const { return keepAspect; }
    bool GetShowInPersp() const { return showInPersp; }
    bool GetShowInLiveview() const { return showInLiveview; }

private:
    // Shown (drawn and picked) in the current view.
    bool ShownHere() const;
    void RebuildTransform();

    Matrix transform;
    Vec3 position;
    float width = 0.0f;
    float length = 0.0f;
    float angle = 0.0f;
    float aspectRatio = 1.0f;
    bool keepAspect = true;
    bool showInPersp = true;
    bool showInLiveview = false;
};
