/*
 * Turns a string into flat glyph meshes lying on the ground, and places, draws, picks and stores
 * them as one label. BuildMeshes makes a node per printable line under the model's root, lays the
 * lines out in glyph units and derives the scale that brings them to the wanted height;
 * UpdateTransform then writes scale, angle and position into the root's matrix. Moves and turns
 * need just the second step. Changes to the text, font, style, alignment, height or colour set
 * needsRebuild, and the next Update does the work, so several edits in a row cost one build.
 * Drawing goes through a queued item that calls DrawModel.
 */
#include "objects/structures/annotations/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/geometry/RayQuery.h"
#include "core/io/PropertyStream.h"
#include "core/math/MathUtil.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/resources/Material.h"
#include "platform/text/QtGlyphMesh.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

std::string Str(int id)
{
    return StringResourceFirstLine(id);
}

std::string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
    return buffer;
}

// A colour word as the panel and older files write it: read wide, then wrapped into 32 bits.
uint32_t ParseColorWord(const std::string& text)
{
    // Cleared because strtoll leaves an earlier ERANGE in place when it succeeds.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Too large for a signed 64-bit number: strtoll has returned its limit, so the text is read
    // again as unsigned.
    if (errno == ERANGE)
        return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10));
    // Signed and unsigned spellings meet in the low 32 bits: "-1" and "4294967295" both give
    // 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<unsigned long long>(value));
}

std::string FontListText()
{
    std::string text = App::Get().GetFontListText();
    // With no list to offer, the row still gets its label.
    if (text.empty())
        text = Str(1764); // "Font"
    return text;
}

// GetProps fills this by position, so the order of the fields matters: swapping height and angle,
// both floats, would compile and mix up the two rows.
struct PanelValues
{
    std::string text = ::Text::kEmptyText;
    int32_t font = 0;
    uint32_t style = 0;
    int32_t align = 0;
    float height = ::Text::kDefaultHeight;
    float angle = 0.0f;
    uint32_t color = ::Text::kDefaultColor;
};

// Serves both the class defaults and the live panel, which keeps their ids and order alike. A list
// row takes its label and its choices as one comma-separated string, hence the joining.
void MakeTextRows(PropList& list, const PanelValues& values)
{
    using T = ::Text;
    list.Add(Object::OptionsRow(T::kPropOptions));
    list.Add(Prop(T::kPropText, values.text, Prop::kTypeMultiLine, Str(T::kTextStringId), ""));
    list.Add(Prop::IntWithParams(T::kPropFont, values.font, FontListText(), Prop::kTypeList));
    list.Add(Prop::IntWithParams(T::kPropStyle, static_cast<int32_t>(values.style),
                                 Str(T::kStyleStringId) + "," + Str(T::kStylesStringId), Prop::kTypeList));
    list.Add(Prop::IntWithParams(T::kPropAlign, values.align,
                                 Str(T::kAlignStringId) + "," + Str(T::kAlignmentsStringId), Prop::kTypeList));
    list.Add(Prop::FloatNumber(T::kPropHeight, 1, values.height, 1, T::kMinHeight, T::kMaxHeight,
                               Str(ObjectStringIds::kHeight), T::kMinHeight, T::kMaxHeight));
    list.Add(
        Prop::FloatNumber(T::kPropAngle, 2, values.angle, 1, 0.0f, 360.0f, Str(ObjectStringIds::kAngle), 0.0f, 360.0f));
    list.Add(Prop::Unsigned(T::kPropColor, values.color, Prop::kTypeColor, Str(T::kColorStringId)));
}

// Lengths are compared first, so the loop can index both strings freely. The casts to unsigned
// char are needed because tolower is undefined for negative values, which bytes above 127 can be.
bool SameNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The line without its leading blanks.
std::string_view Trimmed(std::string_view line)
{
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t' || line[start] == '\r'))
        ++start;
    // Of the trailing characters just carriage returns go, as left by Windows line ends; trailing
    // spaces stay, so "  Lot 4 \r" gives "Lot 4 ". The result points into the caller's string and
    // must not outlive it.
    std::string_view rest = line.substr(start);
    while (!rest.empty() && (rest.back() == '\r'))
        rest.remove_suffix(1);
    return rest;
}

// The mesh of a line: its glyphs with their normals towards the side they read from, the colour alone.
Mesh* MakeLineMesh(const GlyphMesh& glyphs, uint32_t color)
{
    // Positions come as a flat list of x, y pairs, so vertex i sits at 2i and 2i + 1. The indices
    // are narrowed to 16 bits, which holds only while the caller caps the vertex count, as
    // BuildMeshes does with kMaxLineVertices. The caller takes over the returned mesh.
    const int32_t vertexCount = glyphs.VertexCount();
    std::vector<MeshVertex> vertices(static_cast<size_t>(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        MeshVertex& v = vertices[static_cast<size_t>(i)];
        v.position =
            Vec3(glyphs.positions[2 * static_cast<size_t>(i)], glyphs.positions[2 * static_cast<size_t>(i) + 1], 0.0f);
        v.normal = Vec3(0.0f, 0.0f, -1.0f);
        v.u = 0.0f;
        v.v = 0.0f;
    }
    std::vector<uint16_t> indices(glyphs.indices.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint16_t>(glyphs.indices[i]);
    auto mesh = std::make_unique<Mesh>();
    mesh->Create(vertexCount, static_cast<int32_t>(indices.size() / 3),
                 Material(Color4(color), static_cast<::Texture*>(nullptr), RenderModeText, 1, 0));
    {
        // The inner scopes end each lock before the next step. Copies are capped at the locked
        // size, and a lock without data is skipped.
        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
        if (lock.Data())
            std::memcpy(lock.Data(), vertices.data(),
                        std::min<size_t>(lock.Size(), vertices.size() * sizeof(MeshVertex)));
    }
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh->IndexBuffer, 0);
        if (lock.Data())
            std::memcpy(lock.Data(), indices.data(), std::min<size_t>(lock.Size(), indices.size() * sizeof(uint16_t)));
    }
    // BuildMeshes reads these bounds to measure the line's width, height and left edge.
    mesh->ComputeBounds();
    mesh->SortMode = 0;
    return mesh.release();
}

// Refers to the label without owning it, so the label has to stay alive until the item is drawn.
class TextRenderItem : public RenderItem
{
public:
    explicit TextRenderItem(::Text& owner) : label(owner) { sortKey = ::Text::kSortKey; }
    void Draw(DrawContext& context) override { label.DrawModel(context); }

private:
    ::Text& label;
};

bool FiniteVec(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Creates the model and an empty root node under one generated name. The root stays for the
// label's life: BuildMeshes replaces its children and UpdateTransform its matrix, so both can rely
// on it being there.
Text::Text(const ObjectHandle& ownHandle) : Object(ownHandle)
{
    SetFlag(kFlagReceivesLightmaps | kFlagCastsShadows, false);
    char name[32];
    std::snprintf(name, sizeof(name), "Text%d", App::Get().NextGeneratedNameNumber());
    AssignResource(model, App::CreateModel(name));
    model->SetRootNode(std::make_unique<ModelNode>(name, model));
    model->SetSortMode(0);
}

Text::~Text()
{
    AssignResource(model, static_cast<Model*>(nullptr));
}

void Text::InitClass()
{
    InitClassDefaults<Object>(ClassIds::Text, DefaultProps(), kPropTitle, kNameStringId, [](PropList& list) {
        PanelValues values;
        values.font = DefaultFontIndex();
        MakeTextRows(list, values);
    });
}

// The order of the wanted names decides, not the order of the families: with "DejaVu Sans" at 0
// and "arial" at 1 the result is 1. It returns 0 when none matches, even for an empty list, so the
// caller has to check the range.
int32_t Text::DefaultFontIndex()
{
    const std::vector<std::string>& families = App::Get().GetFontFamilies();
    for (const char* wanted : {"Arial", "Liberation Sans", "DejaVu Sans"})
        for (size_t i = 0; i < families.size(); ++i)
            if (SameNoCase(families[i], wanted))
                return static_cast<int32_t>(i);
    return 0;
}

// An index outside the list, negative ones included, falls back to the default family, and an
// empty list to a fixed name.
std::string Text::FamilyOf(int32_t index)
{
    const std::vector<std::string>& families = App::Get().GetFontFamilies();
    if (index >= 0 && static_cast<size_t>(index) < families.size())
        return families[static_cast<size_t>(index)];
    const int32_t fallback = DefaultFontIndex();
    if (fallback >= 0 && static_cast<size_t>(fallback) < families.size())
        return families[static_cast<size_t>(fallback)];
    return "DejaVu Sans";
}

// Stores the values as given, unchecked; BuildMeshes and UpdateTransform cope with odd ones when
// they use them. Load ends here too, so a loaded label and a new one are built the same way.
void Text::Init(const Vec3& position, const std::string& newText, int32_t newFont, uint32_t newStyle, uint32_t newColor,
                float newHeight, float newAngle, int32_t newAlign)
{
    pos = position;
    text = newText;
    font = newFont;
    style = newStyle;
    color = newColor;
    height = newHeight;
    angle = newAngle;
    align = newAlign;
    BuildMeshes();
}

// ---- Building

void Text::BuildMeshes()
{
    // Meshes live on a device: a label made before one exists builds at its first update after.
    if (!CurrentDevice) {
        // Nothing else has been touched yet, so Update can simply try again until a device is
        // there.
        needsRebuild = true;
        return;
    }
    ++buildCount;
    SetDirty();
    ModelNode* root = model->GetRootNode();
    // The old line nodes go first, or a rebuild would draw the new text over the old.
    root->DeleteChildren();
    std::vector<std::string> lines;
    SplitLines(text, lines);
    // Stands in for drawing only; the stored text stays as it is.
    if (lines.empty())
        lines.emplace_back(kEmptyText);
    GlyphFont glyphFont;
    glyphFont.family = FamilyOf(font);
    glyphFont.bold = style == kBold || style == kBoldItalic;
    glyphFont.italic = style == kItalic || style == kBoldItalic;
    glyphFont.pixelSize = kGlyphSize;

    // One entry per source line, blank ones included. A null node marks a line that draws nothing
    // but still takes up its step, so an empty line leaves a gap.
    struct Laid
    {
        ModelNode* node = nullptr;
        float width = -1.0f;
        float left = 0.0f;
    };
    std::vector<Laid> laid(lines.size());
    float maxWidth = 0.0f, maxHeight = 0.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trimmed(lines[i]);
        if (line.empty())
            continue;
        GlyphMesh glyphs;
        bool tooMany = false;
        bool built = BuildGlyphMesh(line, glyphFont, kMaxLineVertices, glyphs, tooMany);
        // A line with too many vertices is replaced by a short notice. If that cannot be built
        // either, the line stays empty.
        if (!built && tooMany)
            built = BuildGlyphMesh(kTooLongText, glyphFont, kMaxLineVertices, glyphs, tooMany);
        if (!built)
            continue;
        Mesh* mesh = MakeLineMesh(glyphs, color);
        const Box& box = mesh->Bounds;
        const float w = box.max.x - box.min.x, h = box.max.y - box.min.y;
        maxWidth = std::max(maxWidth, w);
        maxHeight = std::max(maxHeight, h);
        char name[32];
        std::snprintf(name, sizeof(name), "Line %d", static_cast<int>(i));
        auto* node = new ModelNode(name, model);
        node->AddMesh(mesh);
        root->AddChild(node);
        laid[i] = {node, w, box.min.x};
    }
    // Placing waits for a second pass because centring and right alignment need the widest line,
    // and the step needs the tallest.
    float fontHeight = 0.0f, leading = 0.0f;
    const bool metrics = GlyphFontMetrics(glyphFont, fontHeight, leading) && fontHeight > 0.0f;
    // The font's own ratio of leading to height widens the tallest measured line: 40 high with a
    // leading of 5 on a font height of 50 gives a step of 44. Without usable metrics the lines are
    // stepped by 40, with no gap added.
    lineStep = maxHeight * (1.0f + (metrics ? leading / fontHeight : 0.0f));
    for (size_t i = 0; i < laid.size(); ++i) {
        if (!laid[i].node)
            continue;
        float x = 0.0f;
        // In a block 100 wide, a line of 60 starts at 20 when centred and at 40 when aligned
        // right. An unknown alignment value acts as left.
        if (align == kCentre)
            x = (maxWidth - laid[i].width) * 0.5f;
        else if (align == kRight)
            x = maxWidth - laid[i].width;
        // Glyphs are built upright in the x-y plane; the quarter turn lays them flat, and later
        // lines step towards negative z.
        Matrix m;
        m.RotateX(90.0f * kDegreesToRadians);
        // Each line starts at its own glyphs' left edge, so that the alignments measure ink, not bearings.
        m.SetTranslationXYZ(x - laid[i].left, 0.0f, -static_cast<float>(i) * lineStep);
        laid[i].node->SetTransform(m);
    }
    // A label of blank lines has nothing to measure: it keeps the scale 1 and draws nothing.
    scale = maxHeight > 0.0f ? height / maxHeight : 1.0f;
    // Reached when the stored height is not finite or the division overflows; either would spoil
    // the root matrix.
    if (!std::isfinite(scale))
        scale = 1.0f;
    UpdateTransform();
    needsRebuild = false;
}

// The cheap half of a change: it rewrites the root matrix and leaves the glyphs alone. It uses the
// scale from the last build, so a new height shows only after BuildMeshes has run.
void Text::UpdateTransform()
{
    Matrix m;
    // Scaling, turning and moving go in this order so that the label turns about its own origin.
    // The y factor stays 1 because the text is flat. For a height of 24 over a tallest line of 40
    // the scale is 0.6, and a step of 44 becomes 26.4 on the ground.
    m.SetDiagonal(scale, 1.0f, scale);
    // Whole turns drop out, so 450 becomes 90; an angle that is not finite counts as 0.
    const float turn = std::isfinite(angle) ? std::fmod(angle, 360.0f) : 0.0f;
    m.RotateY(-turn * kDegreesToRadians);
    m.Translate(FiniteVec(pos) ? pos : Vec3(0.0f, 0.0f, 0.0f));
    model->GetRootNode()->SetTransform(m);
    // The model's bounds depend on the root matrix, and GetBounds hands them out directly.
    model->SetBoundsDirty();
    NoteBoundsChanged();
    SetDirty();
    SceneHost::Get().ObjectChanged(*this);
}

// ---- Drawing and picking

void Text::Draw(DrawContext& context)
{
    if (SceneHost::Get().IsWalkthroughRunning())
        return;
    context.AddRenderItem(std::make_unique<TextRenderItem>(*this));
}

void Text::DrawModel(DrawContext& context)
{
    // The text itself is drawn in any case; the marks below are left out for a label inside a
    // parent and when rendering to an image.
    model->Draw(context);
    if (!GetParent().IsNull() || (CurrentDevice && CurrentDevice->IsRenderingToImage()))
        return;
    if (IsSelected())
        model->DrawHighlight(context, kSelectedColor);
    else if (HasFlag(kFlagHighlighted))
        model->DrawHighlight(context, kHighlightColor);
}

void Text::Update()
{
    if (needsRebuild)
        BuildMeshes();
}

void Text::HitTest(RayQuery& query)
{
    if (query.purpose != RayQuery::kPurposeSelection || !query.Accepts(this))
        return;
    // The label becomes the current object only if its model brought the hit nearer than it was.
    const float before = query.hitDistance;
    model->HitTest(query, IsSelected());
    if (query.hitDistance < before)
        query.SetCurrentObject(this);
}

bool Text::GetScreenRect(ScreenRect& rect)
{
    // Starts inside out, with the minimum above the maximum, so that the first point merged in
    // sets both ends.
    rect = ScreenRect{INT_MAX, INT_MAX, -INT_MAX, -INT_MAX};
    return model->GetScreenRect(rect, nullptr);
}

const Box& Text::GetBounds()
{
    return model->GetBounds();
}

// ---- Placement

float Text::GetAngle()
{
    // The field is in degrees, as the panel and the file have it; callers get radians.
    return angle * kDegreesToRadians;
}

// Works from the position passed in, not from pos, so repeated calls with a growing displacement
// do not add up.
void Text::Move(const Matrix&, const Vec3& position, const Vec3& displacement)
{
    pos = position + displacement;
    UpdateTransform();
}

// Moves the position round the centre and takes the extra turn off the start angle: from 120
// degrees, an extra 90 leaves 30. The subtraction fits the minus sign in UpdateTransform, so the
// glyphs turn the same way as the position. Angles arrive in radians and are stored in degrees.
void Text::Rotate(const Matrix&, const Vec3& centre, const Vec3& position, float startAngle, float extraAngle)
{
    Matrix turn;
    turn.RotateY(extraAngle);
    pos = centre + (position - centre).TransformCoord(turn);
    angle = WrapAngle2Pi(startAngle - extraAngle) * kRadiansToDegrees;
    UpdateTransform();
}

void Text::Scale(const Matrix&, const Vec3& centre, const Vec3& position, const Vec3& factors, const Vec3& extraFactors)
{
    // The extra factors are growth on top of 1, so 0.5 means one and a half times the distance
    // from the centre.
    const Vec3 grow(1.0f + extraFactors.x, 1.0f + extraFactors.y, 1.0f + extraFactors.z);
    const Vec3 offset = position - centre;
    pos = centre + Vec3(offset.x * grow.x, offset.y * grow.y, offset.z * grow.z);
    // Text keeps its proportions, so the x axis alone sets the height: 20 in factors.x with a
    // growth of 1.5 asks for 30, before the limits apply.
    height = std::clamp(grow.x * factors.x, kMinHeight, kMaxHeight);
    needsRebuild = true;
}

Matrix Text::GetTransform()
{
    return model->GetRootNode()->matrix;
}

// Position, angle and height define the matrix, so one handed in from outside is ignored.
void Text::SetTransform(const Matrix&) {}

// ---- Properties

void Text::SetPropertyText(int id, const std::string& value, const PropBlob*)
{
    switch (id) {
    case kPropText:
        text = value;
        break;
    case kPropFont:
        font = PropertyStream::ParseInt(value.c_str());
        break;
    case kPropAlign:
        align = PropertyStream::ParseInt(value.c_str());
        break;
    case kPropStyle:
        style = static_cast<uint32_t>(PropertyStream::ParseInt(value.c_str()));
        break;
    case kPropHeight:
        height = PropertyStream::ParseFloat(value.c_str());
        break;
    case kPropColor:
        color = ParseColorWord(value);
        break;
    case kPropAngle:
        // A turn alone: the glyphs stay as they are.
        angle = PropertyStream::ParseFloat(value.c_str());
        // Applied at once, and the early return skips the rebuild flag below.
        UpdateTransform();
        return;
    default:
        return;
    }
    // Shared by the cases that change the glyphs or their layout; an unknown id has already
    // returned without marking anything.
    needsRebuild = true;
    SetDirty();
}

void Text::GetPropertyText(int id, std::string& value, PropBlob*)
{
    switch (id) {
    case kPropText:
        value = text;
        return;
    case kPropFont:
        value = std::to_string(font);
        return;
    case kPropAlign:
        value = std::to_string(align);
        return;
    case kPropStyle:
        value = std::to_string(static_cast<int32_t>(style));
        return;
    case kPropHeight:
        value = FloatText(height);
        return;
    case kPropColor:
        value = std::to_string(color);
        return;
    case kPropAngle:
        value = FloatText(angle);
        return;
    default:
        return;
    }
}

void Text::GetProps(PropList& list)
{
    AddTitleRow(list, kPropTitle, PanelMode::kObject, kNameStringId);
    // Positional, in the order PanelValues declares its fields: style comes before align, and
    // color last.
    MakeTextRows(list, {text, font, style, align, height, angle, color});
}

// ---- File

void Text::Save(PropertyStream& stream)
{
    Object::Save(stream);
    stream.WriteVector("Pos", pos);
    stream.WriteText("Text", text);
    stream.WriteInt("Font", font);
    stream.WriteInt("Align", align);
    stream.WriteUInt("Style", style);
    stream.WriteFloat("Height", height);
    stream.WriteUInt("Color", color);
    stream.WriteFloat("Angle", angle);
}

void Text::Load(PropertyStream& stream)
{
    Object::Load(stream);
    // Everything is read into locals first and handed to Init together, so the label is built
    // once, from a complete set of values.
    Vec3 position;
    std::string value;
    int32_t fontIndex = 0, alignment = 0;
    uint32_t styleWord = 0, colour = 0;
    float size = 0.0f, turn = 0.0f;
    stream.ReadVector("Pos", position, Vec3(0.0f, 0.0f, 0.0f));
    stream.ReadText("Text", value);
    stream.ReadInt("Font", fontIndex, 0);
    stream.ReadInt("Align", alignment, 0);
    stream.ReadUInt("Style", styleWord, 0u);
    stream.ReadFloat("Height", size, 0.0f);
    stream.ReadUInt("Color", colour, 0u);
    stream.ReadFloat("Angle", turn, 0.0f);
    Init(position, value, fontIndex, styleWord, colour, size, turn, alignment);
}
