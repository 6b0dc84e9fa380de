#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Vec3.h"

class Model;
class PropList;

// A text label laid flat on the ground: one or more lines in an installed font, style, colour and alignment, scaled
// so that its tallest line is Height tall and turned by Angle degrees about the vertical axis. The glyphs are flat
// meshes filled from the font's outlines, built again on every change but a move or a turn, and drawn in a plain
// colour. Labels belong to the plan: they are not drawn in the walkthrough, take no part in lighting and add nothing
// to the material list.
//
// The stored font is an index into the machine's sorted list of font families, so a landscape opened elsewhere may
// show another font; an index outside the list uses the add tool's default family.
class Text : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropText = 4,
        kPropFont = 5,
        kPropAlign = 6,
        kPropStyle = 7,
        kPropHeight = 8,
        kPropColor = 9,
        kPropAngle = 10,
    };
    enum Style : uint32_t
    {
        kRegular = 0,
        kItalic = 1,
        kBold = 2,
        kBoldItalic = 3,
    };
    enum Align : int32_t
    {
        kLeft = 0,
        kCentre = 1,
        kRight = 2,
    };
    static constexpr const char* kEmptyText = "Text";
    static constexpr const char* kTooLongText = "(Text is too long)";
    static constexpr float kDefaultHeight = 12.0f;
    static constexpr float kMinHeight = 6.0f;
    static constexpr float kMaxHeight = 240.0f;
    static constexpr uint32_t kDefaultColor = 0xFFFFFFFFu;
    // A line's mesh holds at most this many vertices (16-bit indices).
    static constexpr size_t kMaxLineVertices = 65535;
    // The em size the glyph outlines are taken at; the label's scale makes any height of it.
    static constexpr float kGlyphSize = 128.0f;
    static constexpr float kSortKey = 1.0f;
    static constexpr uint32_t kSelectedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kHighlightColor = 0xFFA0A0A0u;
    // String ids.
    static constexpr int kNameStringId = 1641;       // "Text"
    static constexpr int kTextStringId = 1763;       // "Text"
    static constexpr int kStyleStringId = 1753;      // "Style"
    static constexpr int kStylesStringId = 1752;     // "Regular, Italic, Bold, Bold italic"
    static constexpr int kAlignStringId = 1766;      // "Alignment"
    static constexpr int kAlignmentsStringId = 1765; // "Left, Center, Right"
    static constexpr int kColorStringId = 1755;      // "Color"

    explicit Text(const ObjectHandle& handle);
    ~Text() override;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    BRELLOW_CLASS(Text, Object);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Text); }
    // The index of the add tool's default family in the machine's font list: the first of "Arial", "Liberation
    // Sans" and "DejaVu Sans" there (any case), else 0.
    static int32_t DefaultFontIndex();
    // The family a stored index names: the list's entry, or the default's family for an index outside the list.
    static std::string FamilyOf(int32_t font);

    // Stores the eight values and builds at once.
    void Init(const Vec3& position, const std::string& text, int32_t font, uint32_t style, uint32_t color, float height,
              float angle, int32_t align);
    // The glyph meshes of every line, laid out and scaled.
    void BuildMeshes();
    // The model's root matrix from the scale, the angle and the position.
    void UpdateTransform();

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    // Only the user picks a text: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    Vec3 GetPosition() override { return pos; }
    Vec3 GetSize() override { return Vec3(height, height, height); }
    float GetAngle() override;
    void Move(const Matrix& start, const Vec3& position, const Vec3& displacement) override;
    void Rotate(const Matrix& start, const Vec3& centre, const Vec3& position, float angle, float extraAngle) override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

    // The label as its model draws it (the panel and the tests read it).
    void DrawModel(DrawContext& context);
    Model* GetModel() const { return model; }
    const std::string& GetText() const { return text; }
    int32_t GetFont() const { return font; }
    uint32_t GetStyle() const { return style; }
    int32_t GetAlign() const { return align; }
    uint32_t GetColor() const { return color; }
    float GetHeight() const { return height; }
    float GetAngleDegrees() const { return angle; }
    float GetScale() const { return scale; }
    float GetLineStep() const { return lineStep; }
    bool NeedsRebuild() const { return needsRebuild; }
    int64_t GetBuildCount() const { return buildCount; }

private:
    Model* model = nullptr;
    int32_t font = 0;
    Vec3 pos;
    float angle = 0.0f;
    std::string text;
    uint32_t color = kDefaultColor;
    uint32_t style = kRegular;
    float height = kDefaultHeight;
    int32_t align = kLeft;
    float scale = 1.0f;
    float lineStep = 0.0f;
    bool needsRebuild = true;
    int64_t buildCount = 0;
};
