// brellow-wildlife: writes the walkthrough's wildlife into a data folder:
//   wildlife/bird/jay.ism, robin.ism, sparrow.ism   three songbirds on one skeleton (body, head, beak, tail, two-part
//                                                   wings, legs), each in its own colours: the jay blue above and
//                                                   white below with a crest and a black necklace, the robin olive
//                                                   brown with its orange-red face and breast, the sparrow streaked
//                                                   brown with a grey crown and a black bib; heads towards -z
//   wildlife/bird/bird_idle0..5.isa                 preening, looking round, a hop, a tail flick, a wing stretch,
//                                                   pecking
//   wildlife/bird/bird_takeoff.isa, bird_prepland.isa, bird_land.isa
//   wildlife/bird/<species>_fly.isa, <species>_glide.isa
//   wildlife/butterfly/<name>.ism and <name>.tga    six butterflies (charaxes, ideopsis, loxolomia, monarch, morpho,
//                                                   tiger) whose wing patterns are painted after their namesakes
//   wildlife/butterfly/butterfly_flying.isa, butterfly_idle.isa
//   wildlife/fish/fish_<variety>.ism                seven koi (gold, hi, ki, kohaku, shiro, tashio, tancho) with the
//                                                   parts "Body" (with the tail and fins under it) and "BoundBox";
//                                                   heads towards +z
//   wildlife/fish/fish_idle.isa, fish_swim_slow.isa, fish_swim_fast.isa, fish_eat.isa
//   wildlife/fish/fish_food.ism                     a small brown pellet
//
//   brellow-wildlife DATA_FOLDER
//
// Every file is read back through the engine's readers and written again (the bytes must come back the same), and
// every clip is played on each model it is made for: each of its tracks must find its part.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/Vec2.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/AnimationController.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"

namespace {

using maker::kPi;
using maker::Mix;
using maker::Pack;
using maker::Plain;
using maker::Shape;

struct Rgb
{
    float r, g, b;
};

Material Colour(const Rgb& c)
{
    return Plain(c.r, c.g, c.b);
}

// ---- Shapes

// Triangles gathered per colour region.
struct Regions
{
    std::vector<Shape> shapes;
    explicit Regions(size_t count) : shapes(count) {}
    void Triangle(size_t region, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c)
    {
        Shape& s = shapes[std::min(region, shapes.size() - 1)];
        const auto base = static_cast<uint16_t>(s.vertices.size());
        s.vertices.push_back(a);
        s.vertices.push_back(b);
        s.vertices.push_back(c);
        for (uint16_t i : {0, 1, 2})
            s.indices.push_back(static_cast<uint16_t>(base + i));
    }
};

// An ellipsoid about the centre with the radii, its triangles sorted into regions by the function of a point's
// place on the unit sphere (x, y, z before the radii) and along the body; squeeze narrows the -z end (a head) or the
// +z end (a tail) by the factor at that end.
void Ellipsoid(Regions& out, const Vec3& centre, const Vec3& radii, int rings, int segments,
               const std::function<size_t(const Vec3& unit)>& region, float squeezeFront = 1.0f,
               float squeezeBack = 1.0f)
{
    auto point = [&](int ring, int seg, Vec3& position, Vec3& normal) {
        const float theta = kPi * static_cast<float>(ring) / static_cast<float>(rings); // 0 at -z, pi at +z
        const float phi = 2.0f * kPi * static_cast<float>(seg) / static_cast<float>(segments);
        const Vec3 unit(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), -std::cos(theta));
        const float t = (unit.z + 1.0f) * 0.5f; // 0 front, 1 back
        const float squeeze =
            Mix(squeezeFront, 1.0f, std::min(t * 2.0f, 1.0f)) * Mix(1.0f, squeezeBack, std::max(t * 2.0f - 1.0f, 0.0f));
        position = centre + Vec3(unit.x * radii.x * squeeze, unit.y * radii.y * squeeze, unit.z * radii.z);
        normal = Vec3(unit.x / radii.x, unit.y / radii.y, unit.z / radii.z).Normalized();
        return unit;
    };
    for (int ring = 0; ring < rings; ++ring) {
        for (int seg = 0; seg < segments; ++seg) {
            Vec3 p[4], n[4];
            const Vec3 u0 = point(ring, seg, p[0], n[0]);
            const Vec3 u1 = point(ring + 1, seg, p[1], n[1]);
            const Vec3 u2 = point(ring + 1, seg + 1, p[2], n[2]);
            const Vec3 u3 = point(ring, seg + 1, p[3], n[3]);
            const size_t r = region((u0 + u1 + u2 + u3) * 0.25f);
            const MeshVertex v0(p[0], n[0], 0.0f, 0.0f), v1(p[1], n[1], 0.0f, 1.0f), v2(p[2], n[2], 1.0f, 1.0f),
                v3(p[3], n[3], 1.0f, 0.0f);
            if (ring > 0)
                out.Triangle(r, v0, v2, v1);
            if (ring < rings - 1)
                out.Triangle(r, v0, v3, v2);
        }
    }
}

// A flat two-sided plate through the outline (a convex-ish fan around its first point) in the x-z plane, with
// texture coordinates u = x / uSpan (taken absolute) and v = z mapped from [zMin, zMax].
void Plate(Shape& out, const std::vector<Vec3>& outline, float thickness, float uSpan, float zMin, float zMax)
{
    auto vertex = [&](const Vec3& p, float dy, const Vec3& normal) {
        const float u = std::clamp(std::fabs(p.x) / uSpan, 0.0f, 1.0f);
        const float v = std::clamp((p.z - zMin) / (zMax - zMin), 0.0f, 1.0f);
        return MeshVertex(p + Vec3(0.0f, dy, 0.0f), normal, u, v);
    };
    // A centre point fans to the outline on both faces.
    Vec3 centre;
    for (const Vec3& p : outline)
        centre = centre + p;
    centre = centre * (1.0f / static_cast<float>(outline.size()));
    for (int side = 0; side < 2; ++side) {
        const float dy = side == 0 ? thickness * 0.5f : -thickness * 0.5f;
        const Vec3 normal(0.0f, side == 0 ? 1.0f : -1.0f, 0.0f);
        const auto base = static_cast<uint16_t>(out.vertices.size());
        out.vertices.push_back(vertex(centre, dy, normal));
        for (const Vec3& p : outline)
            out.vertices.push_back(vertex(p, dy, normal));
        const auto n = static_cast<uint16_t>(outline.size());
        for (uint16_t i = 0; i < n; ++i) {
            const auto a = static_cast<uint16_t>(base + 1 + i);
            const auto b = static_cast<uint16_t>(base + 1 + (i + 1) % n);
            if (side == 0) {
                out.indices.insert(out.indices.end(), {base, b, a});
            } else {
                out.indices.insert(out.indices.end(), {base, a, b});
            }
        }
    }
}

// A two-sided fan in the y-z plane (x = 0) around its first point.
void UprightFan(Shape& s, const std::vector<Vec3>& fan)
{
    for (int face = 0; face < 2; ++face) {
        const float nx = face == 0 ? 1.0f : -1.0f;
        const auto base = static_cast<uint16_t>(s.vertices.size());
        for (const Vec3& p : fan)
            s.vertices.emplace_back(p + Vec3(nx * 0.05f, 0, 0), Vec3(nx, 0, 0), 0.0f, 0.0f);
        for (size_t i = 1; i + 1 < fan.size(); ++i) {
            const auto b = static_cast<uint16_t>(base + i);
            const auto c = static_cast<uint16_t>(base + i + 1);
            if (face == 0)
                s.indices.insert(s.indices.end(), {base, b, c});
            else
                s.indices.insert(s.indices.end(), {base, c, b});
        }
    }
}

ModelNode* Node(Model& model, ModelNode& parent, const char* name, const Vec3& at)
{
    auto* node = new ModelNode(name, &model);
    Matrix m;
    m.SetTranslation(at);
    node->SetTransform(m);
    parent.AddChild(node);
    return node;
}

void AddShape(ModelNode& node, const Shape& shape, const Material& material)
{
    if (!shape.indices.empty())
        node.AddMesh(shape.Make(material));
}

void AddRegions(ModelNode& node, const Regions& regions, const std::vector<Rgb>& colours)
{
    for (size_t i = 0; i < regions.shapes.size() && i < colours.size(); ++i)
        AddShape(node, regions.shapes[i], Colour(colours[i]));
}

// ---- Clips

// A rotation made of turns about x, then y, then z (radians).
Quaternion Euler(float ax, float ay, float az)
{
    Matrix m;
    m.RotateX(ax);
    m.RotateY(ay);
    m.RotateZ(az);
    // The quaternion of the rotation matrix.
    const float trace = m._11 + m._22 + m._33;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m._23 - m._32) / s;
        q.y = (m._31 - m._13) / s;
        q.z = (m._12 - m._21) / s;
    } else if (m._11 > m._22 && m._11 > m._33) {
        const float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
        q.w = (m._23 - m._32) / s;
        q.x = 0.25f * s;
        q.y = (m._21 + m._12) / s;
        q.z = (m._31 + m._13) / s;
    } else if (m._22 > m._33) {
        const float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
        q.w = (m._31 - m._13) / s;
        q.x = (m._21 + m._12) / s;
        q.y = 0.25f * s;
        q.z = (m._32 + m._23) / s;
    } else {
        const float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
        q.w = (m._12 - m._21) / s;
        q.x = (m._31 + m._13) / s;
        q.y = (m._32 + m._23) / s;
        q.z = 0.25f * s;
    }
    return q;
}

// One part's pose over time: its rest place and a rotation (x, y, z turns) and offset per sampled time.
struct Pose
{
    Vec3 rotation;
    Vec3 offset;
};
using PoseAt = std::function<Pose(const std::string& part, float t)>;

// Samples every part's pose at `keys` evenly spaced times over the length (both ends included).
std::unique_ptr<AnimationClip> MakeClip(const std::string& name, float length, int keys,
                                        const std::vector<std::pair<std::string, Vec3>>& parts, const PoseAt& pose)
{
    auto made = std::make_unique<AnimationClip>(name);
    AnimationClip& clip = *made;
    clip.length = length;
    for (const auto& [part, rest] : parts) {
        AnimationTrack track;
        track.name = part;
        for (int k = 0; k <= keys; ++k) {
            const float t = length * static_cast<float>(k) / static_cast<float>(keys);
            const Pose p = pose(part, t);
            AnimationKey key;
            // The file keeps whole milliseconds.
            key.time = std::round(t * 1000.0f) / 1000.0f;
            key.translation = rest + p.offset;
            key.rotation = Euler(p.rotation.x, p.rotation.y, p.rotation.z);
            track.keys.push_back(key);
        }
        clip.tracks.push_back(track);
    }
    return made;
}

std::vector<uint8_t> Written(const AnimationClip& clip)
{
    ByteSink sink;
    clip.Write(sink);
    return sink.bytes;
}

bool EmitClip(const std::filesystem::path& path, const std::unique_ptr<AnimationClip>& clip,
              const std::vector<Model*>& models)
{
    const std::vector<uint8_t> bytes = Written(*clip);
    auto again = std::make_unique<AnimationClip>(path.filename().string());
    MemoryDataStream stream;
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!again->Read(stream) || Written(*again) != bytes) {
        std::fprintf(stderr, "brellow-wildlife: %s does not read back\n", path.c_str());
        return false;
    }
    // Played on each model it is for: every track finds its part.
    for (Model* model : models) {
        AnimationController controller(*model, *again, true);
        if (controller.states.size() != again->tracks.size() || !controller.Update()) {
            std::fprintf(stderr, "brellow-wildlife: %s does not play on %s\n", path.c_str(), model->GetName().c_str());
            return false;
        }
    }
    return maker::WriteFile(path, bytes);
}

// A model read back from the bytes it writes, kept for playing the clips on.
Model* EmitKeptModel(const std::filesystem::path& path, const std::function<void(Model&)>& build,
                     std::vector<std::unique_ptr<Model>>& kept)
{
    if (!maker::EmitModel(path, build))
        return nullptr;
    auto model = std::make_unique<Model>(path.filename().string());
    build(*model);
    kept.push_back(std::move(model));
    return kept.back().get();
}

// ---- Birds

// The skeleton every species shares (the clips move these parts): the body's centre stands 40 above the feet.
const Vec3 kBodyAt(0, 40, 0);
const Vec3 kHeadAt(0, 26, -62);
const Vec3 kBeakAt(0, -2, -26);
const Vec3 kTailAt(0, 6, 58);
const Vec3 kWingLAt(-24, 12, -14);
const Vec3 kWingRAt(24, 12, -14);
const Vec3 kTipLAt(-62, 0, 8);
const Vec3 kTipRAt(62, 0, 8);
const std::vector<std::pair<std::string, Vec3>> kBirdParts = {
    {"body", kBodyAt},    {"head", kHeadAt},    {"beak", kBeakAt},       {"tail", kTailAt},
    {"wing_l", kWingLAt}, {"wing_r", kWingRAt}, {"wing_l_tip", kTipLAt}, {"wing_r_tip", kTipRAt}};

struct BirdLook
{
    const char* name;
    Rgb back, belly, breast, head, face, wing, wingBar, tail, beak, legs;
    bool crest;
    bool necklace;
    bool bib;
    bool streaks;
};

const BirdLook kBirds[3] = {
    // A jay: bright blue above, white below, a crest, a black necklace, wings barred black and white.
    {"jay",
     {0.20f, 0.40f, 0.85f},
     {0.93f, 0.93f, 0.95f},
     {0.85f, 0.87f, 0.92f},
     {0.25f, 0.45f, 0.90f},
     {0.92f, 0.93f, 0.96f},
     {0.18f, 0.38f, 0.88f},
     {0.05f, 0.05f, 0.07f},
     {0.16f, 0.33f, 0.80f},
     {0.08f, 0.08f, 0.08f},
     {0.20f, 0.20f, 0.22f},
     true,
     true,
     false,
     false},
    // A robin: olive brown above, an orange-red face and breast, a pale belly.
    {"robin",
     {0.42f, 0.34f, 0.22f},
     {0.90f, 0.88f, 0.84f},
     {0.95f, 0.42f, 0.12f},
     {0.42f, 0.34f, 0.22f},
     {0.95f, 0.42f, 0.12f},
     {0.38f, 0.30f, 0.19f},
     {0.30f, 0.24f, 0.15f},
     {0.36f, 0.29f, 0.19f},
     {0.12f, 0.10f, 0.08f},
     {0.50f, 0.36f, 0.28f},
     false,
     false,
     false,
     false},
    // A sparrow: warm brown streaked back, a grey crown, white cheeks, a black bib, a buff belly.
    {"sparrow",
     {0.55f, 0.38f, 0.22f},
     {0.80f, 0.76f, 0.66f},
     {0.70f, 0.68f, 0.64f},
     {0.50f, 0.50f, 0.52f},
     {0.88f, 0.87f, 0.84f},
     {0.58f, 0.40f, 0.22f},
     {0.92f, 0.90f, 0.86f},
     {0.40f, 0.30f, 0.20f},
     {0.20f, 0.18f, 0.16f},
     {0.62f, 0.48f, 0.40f},
     false,
     false,
     true,
     true},
};

void BuildBird(Model& model, const BirdLook& look)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>(look.name, &model);
    ModelNode* body = Node(model, *root, "body", kBodyAt);
    // Body: back colour above, breast in front and below the head, belly underneath; the sparrow's back streaked,
    // the jay's necklace a black ring at the front.
    {
        Regions r(5); // back, breast, belly, streak, necklace
        Ellipsoid(
            r, Vec3(0, 0, 0), Vec3(22, 22, 50), 14, 20,
            [&](const Vec3& u) -> size_t {
                if (look.necklace && u.z < -0.55f && u.z > -0.72f && u.y < 0.4f)
                    return 4;
                if (u.y > 0.15f) {
                    if (look.streaks && std::fabs(std::fmod(std::fabs(u.x) * 6.0f + u.z * 1.5f + 4.0f, 1.0f)) < 0.25f)
                        return 3;
                    return 0;
                }
                return u.z < 0.1f ? 1 : 2;
            },
            0.9f, 0.8f);
        AddRegions(*body, r, {look.back, look.breast, look.belly, {0.25f, 0.17f, 0.10f}, {0.04f, 0.04f, 0.05f}});
        // Legs and toes.
        Shape legs;
        for (float x : {-8.0f, 8.0f}) {
            legs.Box(Vec3(x - 1.2f, -40.0f, -1.2f), Vec3(x + 1.2f, -16.0f, 1.2f));
            legs.Box(Vec3(x - 1.0f, -40.0f, -9.0f), Vec3(x + 1.0f, -38.5f, 4.0f));
            legs.Box(Vec3(x - 4.0f, -40.0f, -6.0f), Vec3(x + 4.0f, -38.5f, -4.5f));
        }
        AddShape(*body, legs, Colour(look.legs));
    }
    ModelNode* head = Node(model, *body, "head", kHeadAt);
    {
        Regions r(4); // crown, face, bib, eye
        Ellipsoid(r, Vec3(0, 0, 0), Vec3(16, 16, 18), 12, 18, [&](const Vec3& u) -> size_t {
            // Eyes: a dark dot on each side.
            if (std::fabs(u.x) > 0.78f && u.y > 0.05f && u.y < 0.45f && u.z < -0.1f && u.z > -0.55f)
                return 3;
            if (look.bib && u.y < -0.35f && u.z < 0.2f)
                return 2;
            if (u.y > 0.35f || u.z > 0.45f)
                return 0;
            return 1;
        });
        AddRegions(*head, r, {look.head, look.face, {0.05f, 0.05f, 0.05f}, {0.03f, 0.03f, 0.03f}});
        if (look.crest) {
            Regions crest(1);
            Ellipsoid(crest, Vec3(0, 16, 10), Vec3(5, 12, 10), 8, 10, [](const Vec3&) -> size_t { return 0; });
            AddRegions(*head, crest, {look.head});
        }
    }
    ModelNode* beak = Node(model, *head, "beak", kBeakAt);
    {
        Regions r(1);
        Ellipsoid(
            r, Vec3(0, 0, -4), Vec3(3.5f, 3.0f, 10.0f), 6, 8, [](const Vec3&) -> size_t { return 0; }, 0.15f);
        AddRegions(*beak, r, {look.beak});
    }
    ModelNode* tail = Node(model, *body, "tail", kTailAt);
    {
        Shape s;
        Plate(s, {{-4, 0, -6}, {4, 0, -6}, {14, 0, 50}, {0, 0, 54}, {-14, 0, 50}}, 2.0f, 14.0f, -6.0f, 54.0f);
        AddShape(*tail, s, Colour(look.tail));
    }
    // Wings: the inner part from the shoulder outwards, the tip beyond; a bar of the wing-bar colour across each.
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        ModelNode* wing = Node(model, *body, side == 0 ? "wing_l" : "wing_r", side == 0 ? kWingLAt : kWingRAt);
        Shape inner, bar, outer;
        Plate(inner, {{0, 0, -12}, {sx * 64, 0, -4}, {sx * 64, 0, 18}, {sx * 30, 0, 30}, {0, 0, 24}}, 3.0f, 64.0f,
              -12.0f, 30.0f);
        Plate(bar, {{sx * 30, 1.6f, 4}, {sx * 56, 1.6f, 6}, {sx * 56, 1.6f, 12}, {sx * 30, 1.6f, 14}}, 0.4f, 64.0f,
              -12.0f, 30.0f);
        AddShape(*wing, inner, Colour(look.wing));
        AddShape(*wing, bar, Colour(look.wingBar));
        ModelNode* tip = Node(model, *wing, side == 0 ? "wing_l_tip" : "wing_r_tip", side == 0 ? kTipLAt : kTipRAt);
        Plate(outer, {{0, 0, -12}, {sx * 40, 0, -2}, {sx * 52, 0, 6}, {sx * 30, 0, 14}, {0, 0, 10}}, 2.5f, 52.0f,
              -12.0f, 14.0f);
        AddShape(*tip, outer, Colour(look.wingBar.r < 0.5f ? look.wingBar : look.wing));
    }
    model.SetRootNode(std::move(root));
}

// Folded wings lie against the sides: rolled about their length so they stand up beside the body with the leading
// edge on top, turned about y so they point back to the tail, the tips a little further in so they cross over the
// tail's root.
Pose FoldedWing(const std::string& part)
{
    const float s = part.find("_l") != std::string::npos ? 1.0f : -1.0f;
    if (part == "wing_l" || part == "wing_r")
        return {{0.0f, s * 1.4f, -s * 1.2f}, {}};
    return {{0.0f, s * 0.2f, 0.0f}, {}};
}

// A flap: the wing swings up and down about the body's axis, the tip lagging behind.
Pose Flap(const std::string& part, float phase, float amplitude)
{
    const float s = part.find("_l") != std::string::npos ? 1.0f : -1.0f;
    const bool tip = part.find("tip") != std::string::npos;
    const float a = std::sin(phase - (tip ? 0.6f : 0.0f)) * amplitude;
    return {{0.0f, tip ? 0.0f : -s * 0.15f, s * a * (tip ? 0.6f : 1.0f)}, {}};
}

bool IsWing(const std::string& part)
{
    return part.rfind("wing", 0) == 0;
}

std::unique_ptr<AnimationClip> BirdClip(const std::string& name)
{
    const float tau = 2.0f * kPi;
    if (name == "bird_idle0.isa") // preening: the head turns back to the wing and nibbles
        return MakeClip(name, 2.4f, 24, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return FoldedWing(p);
            const float in = std::clamp(std::min(t / 0.5f, (2.4f - t) / 0.5f), 0.0f, 1.0f);
            if (p == "head")
                return {{0.5f * in + 0.12f * in * std::sin(t * tau * 3.0f), 2.3f * in, 0.0f}, {}};
            if (p == "tail")
                return {{-0.1f * in, 0.0f, 0.0f}, {}};
            return {};
        });
    if (name == "bird_idle1.isa") // looking round: left, right, back
        return MakeClip(name, 2.0f, 20, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return FoldedWing(p);
            if (p == "head")
                return {{0.0f, 0.8f * std::sin(t / 2.0f * tau), 0.15f * std::sin(t / 2.0f * tau * 2.0f)}, {}};
            return {};
        });
    if (name == "bird_idle2.isa") // a hop
        return MakeClip(name, 0.8f, 16, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return FoldedWing(p);
            const float h = std::sin(t / 0.8f * kPi);
            if (p == "body")
                return {{0.15f * h, 0.0f, 0.0f}, {0.0f, 22.0f * h, -10.0f * h}};
            if (p == "tail")
                return {{-0.3f * h, 0.0f, 0.0f}, {}};
            return {};
        });
    if (name == "bird_idle3.isa") // a tail flick and a bob
        return MakeClip(name, 1.2f, 24, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return FoldedWing(p);
            const float f = std::sin(t / 1.2f * tau * 2.0f) * std::sin(t / 1.2f * kPi);
            if (p == "tail")
                return {{-0.6f * f, 0.0f, 0.0f}, {}};
            if (p == "body")
                return {{0.08f * f, 0.0f, 0.0f}, {0.0f, -2.0f * std::fabs(f), 0.0f}};
            return {};
        });
    if (name == "bird_idle4.isa") // a wing stretch: the left wing opens and folds again
        return MakeClip(name, 2.0f, 20, kBirdParts, [&](const std::string& p, float t) -> Pose {
            const float in = std::clamp(std::min(t / 0.6f, (2.0f - t) / 0.6f), 0.0f, 1.0f);
            if (p == "wing_l" || p == "wing_l_tip") {
                Pose folded = FoldedWing(p);
                folded.rotation = folded.rotation * (1.0f - in) + Vec3(0.0f, -0.1f, 0.3f) * in;
                return folded;
            }
            if (IsWing(p))
                return FoldedWing(p);
            if (p == "tail")
                return {{-0.2f * in, 0.0f, 0.2f * in}, {}};
            return {};
        });
    if (name == "bird_idle5.isa") // pecking at the perch
        return MakeClip(name, 1.6f, 32, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return FoldedWing(p);
            const float peck = std::max(0.0f, std::sin(t / 1.6f * tau * 2.0f));
            if (p == "body")
                return {{-0.35f * peck, 0.0f, 0.0f}, {}};
            if (p == "head")
                return {{-0.6f * peck, 0.0f, 0.0f}, {}};
            if (p == "tail")
                return {{0.35f * peck, 0.0f, 0.0f}, {}};
            return {};
        });
    if (name == "bird_takeoff.isa") // strong flaps, body tilting up
        return MakeClip(name, 0.9f, 27, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return Flap(p, t / 0.3f * tau, 1.1f);
            if (p == "body")
                return {{0.45f * std::sin(t / 0.9f * kPi), 0.0f, 0.0f}, {}};
            if (p == "tail")
                return {{-0.3f, 0.0f, 0.0f}, {}};
            return {};
        });
    if (name == "bird_prepland.isa") // wings spread and back-pedalling, body upright
        return MakeClip(name, 0.6f, 18, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p)) {
                Pose flap = Flap(p, t / 0.3f * tau, 0.5f);
                flap.rotation.x += 0.4f;
                return flap;
            }
            if (p == "body")
                return {{0.55f, 0.0f, 0.0f}, {}};
            if (p == "tail")
                return {{-0.5f, 0.0f, 0.0f}, {}};
            return {};
        });
    if (name == "bird_land.isa") // the wings fold as the feet take the perch
        return MakeClip(name, 0.6f, 18, kBirdParts, [&](const std::string& p, float t) -> Pose {
            const float k = std::clamp(t / 0.6f, 0.0f, 1.0f);
            if (IsWing(p)) {
                Pose open = Flap(p, 0.0f, 0.0f);
                const Pose folded = FoldedWing(p);
                open.rotation = open.rotation * (1.0f - k) + folded.rotation * k;
                return open;
            }
            if (p == "body")
                return {{0.5f * (1.0f - k), 0.0f, 0.0f}, {0.0f, -4.0f * std::sin(k * kPi), 0.0f}};
            return {};
        });
    const bool fly = name.find("_fly.isa") != std::string::npos;
    // Each species flaps at its own pace: the smaller, the quicker.
    const float beat = name.rfind("jay", 0) == 0 ? 0.36f : (name.rfind("robin", 0) == 0 ? 0.3f : 0.24f);
    if (fly)
        return MakeClip(name, beat * 2.0f, 24, kBirdParts, [&](const std::string& p, float t) -> Pose {
            if (IsWing(p))
                return Flap(p, t / beat * tau, 0.9f);
            if (p == "body")
                return {{0.0f, 0.0f, 0.0f}, {0.0f, -3.0f * std::sin(t / beat * tau), 0.0f}};
            return {};
        });
    // Gliding: wings held out, rocking a little.
    return MakeClip(name, 1.6f, 16, kBirdParts, [&](const std::string& p, float t) -> Pose {
        if (IsWing(p)) {
            Pose held = Flap(p, kPi * 0.5f, 0.12f);
            held.rotation.z += 0.05f * std::sin(t / 1.6f * tau);
            return held;
        }
        if (p == "body")
            return {{0.0f, 0.0f, 0.06f * std::sin(t / 1.6f * tau)}, {}};
        return {};
    });
}

// ---- Butterflies

const std::vector<std::pair<std::string, Vec3>> kButterflyParts = {
    {"body", Vec3(0, 0, 0)}, {"wing_l", Vec3(-0.3f, 0.2f, 0.2f)}, {"wing_r", Vec3(0.3f, 0.2f, 0.2f)}};

// The pattern of a right wing at (u across from the body to the tip, v from the head (0) to the tail (1)).
// e: the distance to the wing's edge in u units (positive inside).
using WingPaint = std::function<Rgb(float u, float v, float e)>;

struct ButterflyLook
{
    const char* name;
    Rgb body;
    WingPaint paint;
    // Wing shape: how far the forewing reaches and how long the hindwing's tail is.
    float forewing;
    float tail;
};

float Vein(float u, float v, int count, float width)
{
    const float angle = std::atan2(v - 0.35f, u + 0.02f);
    const float f = std::fabs(std::fmod(angle * static_cast<float>(count) / kPi + 100.0f, 1.0f) - 0.5f);
    return f < width ? 1.0f : 0.0f;
}

Rgb Lerp(const Rgb& a, const Rgb& b, float t)
{
    return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)};
}

// On a grid of `cells` dots a unit: inside a dot.
bool Spotted(float u, float v, float cells)
{
    const float fu = u * cells - std::floor(u * cells) - 0.5f;
    const float fv = v * cells - std::floor(v * cells) - 0.5f;
    return fu * fu + fv * fv < 0.09f;
}

bool Dot(float u, float v, float cu, float cv, float r)
{
    return (u - cu) * (u - cu) + (v - cv) * (v - cv) < r * r;
}

const ButterflyLook kButterflies[6] = {
    // Charaxes: rich orange-brown, a dark outer band with a row of orange spots, dark base.
    {"charaxes",
     {0.20f, 0.12f, 0.06f},
     [](float u, float v, float e) -> Rgb {
         if (u < 0.12f)
             return {0.30f, 0.16f, 0.06f};
         if (e < 0.22f) {
             const bool spot = Spotted(u, v, 8.0f);
             if (std::fabs(e - 0.13f) < 0.035f && spot)
                 return {0.95f, 0.55f, 0.12f};
             return {0.16f, 0.08f, 0.04f};
         }
         return Lerp({0.82f, 0.38f, 0.08f}, {0.62f, 0.26f, 0.06f}, v);
     },
     1.0f,
     0.12f},
    // Ideopsis: pale bluish white between bold black veins, a black border with white spots.
    {"ideopsis",
     {0.08f, 0.08f, 0.08f},
     [](float u, float v, float e) -> Rgb {
         if (e < 0.14f) {
             const bool spot = Spotted(u, v, 12.0f);
             if (std::fabs(e - 0.07f) < 0.02f && spot)
                 return {0.95f, 0.95f, 0.95f};
             return {0.06f, 0.06f, 0.07f};
         }
         if (Vein(u, v, 9, 0.07f) > 0.0f)
             return {0.08f, 0.08f, 0.09f};
         return {0.86f, 0.92f, 0.96f};
     },
     0.95f,
     0.0f},
    // Loxolomia: a moth in warm browns with dark wavy lines and a small eyespot on each wing.
    {"loxolomia",
     {0.30f, 0.20f, 0.12f},
     [](float u, float v, float e) -> Rgb {
         // A dark fringe, then the eyespot and the wavy lines.
         if (e < 0.035f)
             return {0.30f, 0.19f, 0.10f};
         if (Dot(u, v, 0.42f, 0.32f, 0.05f))
             return Dot(u, v, 0.42f, 0.32f, 0.02f) ? Rgb{0.95f, 0.90f, 0.80f} : Rgb{0.10f, 0.06f, 0.04f};
         const float wave = std::sin(v * 18.0f + u * 4.0f) * 0.03f;
         for (float band : {0.25f, 0.55f, 0.8f})
             if (std::fabs(u - band - wave) < 0.025f)
                 return {0.22f, 0.12f, 0.06f};
         return Lerp({0.62f, 0.46f, 0.30f}, {0.50f, 0.34f, 0.20f}, u);
     },
     0.9f,
     0.35f},
    // Monarch: orange with black veins, a black border with two rows of white dots, a black forewing tip.
    {"monarch",
     {0.05f, 0.05f, 0.05f},
     [](float u, float v, float e) -> Rgb {
         if (e < 0.13f) {
             // Two rows of white dots along the border.
             if ((std::fabs(e - 0.045f) < 0.018f && Spotted(u, v, 22.0f)) ||
                 (std::fabs(e - 0.095f) < 0.014f && Spotted(u + 0.5f, v, 16.0f)))
                 return {0.97f, 0.97f, 0.95f};
             return {0.05f, 0.04f, 0.04f};
         }
         if (u > 0.55f && v < 0.25f)
             return {0.05f, 0.04f, 0.04f};
         if (Vein(u, v, 8, 0.05f) > 0.0f)
             return {0.06f, 0.05f, 0.04f};
         return Lerp({0.98f, 0.55f, 0.08f}, {0.92f, 0.45f, 0.05f}, v);
     },
     1.0f,
     0.0f},
    // Morpho: shining blue, a black border and front edge, small white spots near the edge.
    {"morpho",
     {0.10f, 0.08f, 0.06f},
     [](float u, float v, float e) -> Rgb {
         if (e < 0.16f || v < 0.06f) {
             const bool spot = Spotted(u, v, 9.0f);
             if (std::fabs(e - 0.08f) < 0.018f && spot)
                 return {0.92f, 0.94f, 0.98f};
             return {0.04f, 0.04f, 0.07f};
         }
         const float sheen = 0.5f + 0.5f * std::sin(u * 9.0f + v * 5.0f);
         return Lerp({0.05f, 0.45f, 0.95f}, {0.25f, 0.75f, 1.0f}, sheen * 0.6f);
     },
     1.0f,
     0.0f},
    // Tiger swallowtail: yellow with black stripes across, a black border, blue and orange spots by the tail.
    {"tiger",
     {0.10f, 0.09f, 0.05f},
     [](float u, float v, float e) -> Rgb {
         if (e < 0.15f) {
             const bool spot = Spotted(u, v, 10.0f);
             if (v > 0.8f && std::fabs(e - 0.075f) < 0.03f)
                 return {0.98f, 0.55f, 0.10f};
             if (v > 0.5f && std::fabs(e - 0.075f) < 0.025f && spot)
                 return {0.30f, 0.45f, 0.95f};
             return {0.06f, 0.05f, 0.04f};
         }
         for (float stripe : {0.1f, 0.24f, 0.4f, 0.58f})
             if (std::fabs(v + 0.15f * u - stripe) < 0.035f && u > 0.15f)
                 return {0.06f, 0.05f, 0.04f};
         return {0.98f, 0.84f, 0.20f};
     },
     0.95f,
     0.45f},
};

// The right wing's outline (x across, z from the head forwards at -z... the head is +z): the forewing reaching
// ahead and out, the hindwing behind with an optional tail. Units: about a 6-unit span.
std::vector<Vec3> WingOutline(const ButterflyLook& look, float sx)
{
    const float f = look.forewing;
    std::vector<Vec3> points = {{0.0f, 0.0f, 0.5f},          {sx * 1.0f * f, 0.0f, 1.7f}, {sx * 2.6f * f, 0.0f, 2.0f},
                                {sx * 3.1f * f, 0.0f, 1.4f}, {sx * 2.6f, 0.0f, 0.1f},     {sx * 2.2f, 0.0f, -0.9f},
                                {sx * 1.6f, 0.0f, -1.6f}};
    if (look.tail > 0.0f)
        points.push_back({sx * 1.2f, 0.0f, -1.9f - 2.0f * look.tail});
    points.push_back({sx * 0.7f, 0.0f, -1.8f});
    points.push_back({0.0f, 0.0f, -0.9f});
    return points;
}

// The texture coordinates of a point of the right wing: u across (the span is 3.1), v from the head to the tail's end.
float WingV(float z, const ButterflyLook& look)
{
    const float zMin = -1.9f - 2.0f * look.tail;
    return 1.0f - (z - zMin) / (2.0f - zMin);
}

Image32 PaintWing(const ButterflyLook& look)
{
    constexpr uint32_t kSize = 128;
    std::vector<Vec2> outline;
    for (const Vec3& p : WingOutline(look, 1.0f))
        outline.emplace_back(p.x / 3.1f, WingV(p.z, look));
    // The distance to the outline in u units, positive inside (even-odd).
    auto edge = [&outline](float u, float v) {
        bool inside = false;
        float best = 1e9f;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const Vec2 a = outline[j], b = outline[i];
            if ((b.y > v) != (a.y > v) && u < (a.x - b.x) * (v - b.y) / (a.y - b.y) + b.x)
                inside = !inside;
            const float dx = a.x - b.x, dy = a.y - b.y;
            const float t =
                std::clamp(((u - b.x) * dx + (v - b.y) * dy) / std::max(dx * dx + dy * dy, 1e-9f), 0.0f, 1.0f);
            const float ex = b.x + dx * t - u, ey = b.y + dy * t - v;
            best = std::min(best, std::sqrt(ex * ex + ey * ey));
        }
        return inside ? best : 0.0f;
    };
    Image32 image(kSize, kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            // Four samples a pixel, averaged, for smooth edges between colours.
            float r = 0.0f, g = 0.0f, b = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float u = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(k % 2)) / kSize;
                const float v = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(k / 2)) / kSize;
                const Rgb c = look.paint(u, v, edge(u, v));
                r += c.r;
                g += c.g;
                b += c.b;
            }
            image.At(x, y) = maker::PackRounded(r * 63.75f, g * 63.75f, b * 63.75f);
        }
    }
    return image;
}

void BuildButterfly(Model& model, const ButterflyLook& look)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>(look.name, &model);
    ModelNode* body = Node(model, *root, "body", kButterflyParts[0].second);
    {
        Regions r(1);
        Ellipsoid(r, Vec3(0, 0, -0.2f), Vec3(0.22f, 0.22f, 1.5f), 8, 10, [](const Vec3&) -> size_t { return 0; });
        Ellipsoid(r, Vec3(0, 0.05f, 1.45f), Vec3(0.22f, 0.22f, 0.22f), 6, 8, [](const Vec3&) -> size_t { return 0; });
        AddRegions(*body, r, {look.body});
        Shape antennae;
        antennae.Box(Vec3(-0.45f, 0.15f, 1.6f), Vec3(-0.4f, 0.2f, 2.7f));
        antennae.Box(Vec3(0.4f, 0.15f, 1.6f), Vec3(0.45f, 0.2f, 2.7f));
        AddShape(*body, antennae, Colour(look.body));
    }
    const std::string texture = std::string("data\\wildlife\\butterfly\\") + look.name + ".tga";
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        ModelNode* wing = Node(model, *root, side == 0 ? "wing_l" : "wing_r", kButterflyParts[1 + side].second);
        Shape s;
        // v runs from the head (z 2.0) to the tail's end.
        Plate(s, WingOutline(look, sx), 0.05f, 3.1f, -1.9f - 2.0f * look.tail, 2.0f);
        // The pattern's v is from the head: flip it.
        for (MeshVertex& vertex : s.vertices)
            vertex.v = 1.0f - vertex.v;
        AddShape(*wing, s, maker::Textured(texture.c_str()));
    }
    model.SetRootNode(std::move(root));
}

std::unique_ptr<AnimationClip> ButterflyClip(const std::string& name, bool flying)
{
    const float beat = flying ? 0.18f : 1.6f;
    return MakeClip(name, beat * 2.0f, flying ? 16 : 16, kButterflyParts, [&](const std::string& p, float t) -> Pose {
        const float phase = std::sin(t / beat * 2.0f * kPi);
        if (p == "body")
            return {{0.12f * phase * (flying ? 1.0f : 0.2f), 0.0f, 0.0f}, {0.0f, flying ? 0.4f * phase : 0.0f, 0.0f}};
        const float s = p == "wing_l" ? 1.0f : -1.0f;
        // Flying: the wings beat from nearly closed above the back to level; resting: they open and close slowly.
        const float open = flying ? 0.75f + 0.65f * phase : 1.2f + 0.25f * phase;
        return {{0.0f, 0.0f, -s * open}, {}};
    });
}

// ---- Koi

const std::vector<std::pair<std::string, Vec3>> kFishParts = {{"Body", Vec3(0, 0, 0)},
                                                              {"Tail", Vec3(0, 0, -9.5f)},
                                                              {"FinL", Vec3(-2.2f, -1.2f, 4.5f)},
                                                              {"FinR", Vec3(2.2f, -1.2f, 4.5f)}};

struct KoiLook
{
    const char* name;
    // The body's colour at a point of the unit body (x across, y up, z from tail -1 to head +1): region index.
    std::function<size_t(const Vec3& u)> pattern;
    std::vector<Rgb> colours;
    Rgb fins;
};

// A smooth blotch field in [0, 1] for patches along the body.
float Blotch(const Vec3& u, uint32_t seed)
{
    return maker::Noise((u.z + 1.0f) * 0.5f, (u.x + 1.0f) * 0.25f + (u.y + 1.0f) * 0.25f, 4, seed);
}

const Rgb kWhite{0.96f, 0.95f, 0.92f};
const Rgb kRed{0.90f, 0.22f, 0.10f};
const Rgb kBlack{0.06f, 0.06f, 0.07f};

const KoiLook kKoi[7] = {
    {"fish_gold",
     [](const Vec3& u) -> size_t { return u.y > 0.3f ? 0 : 1; },
     {{1.0f, 0.72f, 0.18f}, {1.0f, 0.82f, 0.40f}},
     {1.0f, 0.78f, 0.35f}},
    {"fish_hi",
     [](const Vec3& u) -> size_t { return u.y > -0.2f ? 0 : 1; },
     {{0.95f, 0.30f, 0.08f}, {0.98f, 0.55f, 0.30f}},
     {0.98f, 0.50f, 0.28f}},
    {"fish_ki",
     [](const Vec3& u) -> size_t { return u.y > -0.2f ? 0 : 1; },
     {{0.98f, 0.86f, 0.20f}, {0.99f, 0.93f, 0.55f}},
     {0.99f, 0.90f, 0.50f}},
    {"fish_kohaku",
     [](const Vec3& u) -> size_t { return u.y > -0.3f && Blotch(u, 11) > 0.5f ? 1 : 0; },
     {kWhite, kRed},
     kWhite},
    {"fish_shiro",
     [](const Vec3& u) -> size_t { return Blotch(u, 23) > 0.45f || u.y < -0.6f ? 0 : 1; },
     {kBlack, kWhite},
     {0.85f, 0.85f, 0.85f}},
    {"fish_tashio",
     [](const Vec3& u) -> size_t {
         if (u.y > -0.2f && Blotch(u, 37) > 0.58f)
             return 2;
         return u.y > -0.3f && Blotch(u, 5) > 0.5f ? 1 : 0;
     },
     {kWhite, kRed, kBlack},
     kWhite},
    {"fish_tancho",
     [](const Vec3& u) -> size_t { return u.z > 0.62f && u.z < 0.9f && u.y > 0.35f && std::fabs(u.x) < 0.6f ? 1 : 0; },
     {kWhite, kRed},
     kWhite},
};

void BuildKoi(Model& model, const KoiLook& look)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>(look.name, &model);
    ModelNode* body = Node(model, *root, "Body", kFishParts[0].second);
    {
        Regions r(look.colours.size() + 1);
        // The body from z -10 (tail root) to +11 (head), 6 wide and 5 tall, narrowing towards the tail.
        Ellipsoid(
            r, Vec3(0, 0, 0.5f), Vec3(3.0f, 2.5f, 10.5f), 16, 20,
            [&](const Vec3& u) -> size_t {
                // The unit sphere runs from -z at ring 0; the head is +z here.
                const Vec3 w(u.x, u.y, u.z);
                // Eyes.
                if (std::fabs(u.x) > 0.6f && u.z > 0.8f && u.y > -0.1f && u.y < 0.35f)
                    return look.colours.size();
                return look.pattern(w);
            },
            1.0f, 0.35f);
        std::vector<Rgb> colours = look.colours;
        colours.push_back(kBlack);
        AddRegions(*body, r, colours);
        // The dorsal fin along the back.
        Shape dorsal;
        UprightFan(dorsal, {{0, 2.2f, 3.0f}, {0, 3.8f, -0.5f}, {0, 3.2f, -3.0f}, {0, 1.9f, -4.5f}});
        AddShape(*body, dorsal, Colour(look.fins));
    }
    ModelNode* tail = Node(model, *body, "Tail", kFishParts[1].second);
    {
        // A forked tail standing upright.
        Shape s;
        UprightFan(s, {{0, 0.3f, 0.5f},
                       {0, 3.2f, -4.5f},
                       {0, 1.0f, -3.5f},
                       {0, 0, -2.6f},
                       {0, -1.0f, -3.5f},
                       {0, -3.2f, -4.5f},
                       {0, -0.3f, 0.5f}});
        AddShape(*tail, s, Colour(look.fins));
    }
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        ModelNode* fin = Node(model, *body, side == 0 ? "FinL" : "FinR", kFishParts[2 + side].second);
        Shape s;
        Plate(s, {{0, 0, 0.6f}, {sx * 2.6f, -0.6f, -1.2f}, {sx * 1.6f, -0.4f, -2.2f}, {0, 0, -0.8f}}, 0.08f, 2.6f,
              -2.2f, 0.6f);
        AddShape(*fin, s, Colour(look.fins));
    }
    // The box the fish's look-ahead rays meet, never drawn.
    ModelNode* hitBox = Node(model, *root, "BoundBox", Vec3());
    Shape box;
    box.Box(Vec3(-3.0f, -2.5f, -14.5f), Vec3(3.0f, 2.5f, 11.0f));
    AddShape(*hitBox, box, Colour({0.5f, 0.5f, 0.5f}));
    model.SetRootNode(std::move(root));
}

std::unique_ptr<AnimationClip> FishClip(const std::string& name)
{
    struct Beat
    {
        const char* name;
        float period;
        float tail;
        float sway;
        float fins;
    };
    static const Beat kBeats[] = {{"fish_idle.isa", 2.4f, 0.12f, 0.02f, 0.35f},
                                  {"fish_swim_slow.isa", 1.0f, 0.35f, 0.06f, 0.15f},
                                  {"fish_swim_fast.isa", 0.45f, 0.5f, 0.1f, 0.05f}};
    const float tau = 2.0f * kPi;
    if (name == "fish_eat.isa") // a gulp: the head lifts, fins flare, the tail steadies
        return MakeClip(name, 0.9f, 18, kFishParts, [&](const std::string& p, float t) -> Pose {
            const float k = std::sin(t / 0.9f * kPi);
            if (p == "Body")
                return {{-0.25f * k, 0.0f, 0.0f}, {0.0f, 0.4f * k, 0.6f * k}};
            if (p == "Tail")
                return {{0.0f, 0.2f * std::sin(t / 0.9f * tau * 2.0f), 0.0f}, {}};
            const float s = p == "FinL" ? 1.0f : -1.0f;
            return {{0.0f, -s * 0.6f * k, 0.0f}, {}};
        });
    Beat beat = kBeats[0];
    for (const Beat& b : kBeats)
        if (name == b.name)
            beat = b;
    return MakeClip(name, beat.period, 24, kFishParts, [&](const std::string& p, float t) -> Pose {
        const float phase = t / beat.period * tau;
        if (p == "Body")
            return {{0.0f, beat.sway * std::sin(phase), 0.0f}, {}};
        if (p == "Tail")
            return {{0.0f, beat.tail * std::sin(phase - 1.2f), 0.0f}, {}};
        const float s = p == "FinL" ? 1.0f : -1.0f;
        return {{0.0f, -s * beat.fins * (0.5f + 0.5f * std::sin(phase + (s > 0 ? 0.0f : kPi))), 0.0f}, {}};
    });
}

void BuildPellet(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("fish_food", &model);
    Regions r(2);
    Ellipsoid(r, Vec3(0, 0, 0), Vec3(0.45f, 0.32f, 0.45f), 6, 8,
              [](const Vec3& u) -> size_t { return u.y > 0.4f ? 1 : 0; });
    AddRegions(*root, r, {{0.42f, 0.26f, 0.12f}, {0.55f, 0.36f, 0.18f}});
    model.SetRootNode(std::move(root));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-wildlife DATA_FOLDER\n");
        return 2;
    }
    maker::MakerName() = "brellow-wildlife";
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "wildlife";
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-wildlife: no memory device\n");
        return 1;
    }
    std::error_code error;
    for (const char* sub : {"bird", "butterfly", "fish"})
        std::filesystem::create_directories(data / sub, error);

    bool ok = true;
    {
        std::vector<std::unique_ptr<Model>> kept;
        // Birds.
        std::vector<Model*> birds;
        for (const BirdLook& look : kBirds) {
            Model* model = EmitKeptModel(
                data / "bird" / (std::string(look.name) + ".ism"), [&look](Model& m) { BuildBird(m, look); }, kept);
            ok = ok && model;
            if (model)
                birds.push_back(model);
        }
        for (const char* clip :
             {"bird_idle0.isa", "bird_idle1.isa", "bird_idle2.isa", "bird_idle3.isa", "bird_idle4.isa",
              "bird_idle5.isa", "bird_takeoff.isa", "bird_prepland.isa", "bird_land.isa"})
            ok = ok && EmitClip(data / "bird" / clip, BirdClip(clip), birds);
        for (size_t i = 0; i < 3 && ok; ++i) {
            for (const char* kind : {"_fly.isa", "_glide.isa"}) {
                const std::string clip = std::string(kBirds[i].name) + kind;
                ok = ok && EmitClip(data / "bird" / clip, BirdClip(clip), {birds[i]});
            }
        }
        // Butterflies.
        std::vector<Model*> butterflies;
        for (const ButterflyLook& look : kButterflies) {
            ok =
                ok && maker::EmitPicture(data / "butterfly" / (std::string(look.name) + ".tga"), PaintWing(look), true);
            Model* model = EmitKeptModel(
                data / "butterfly" / (std::string(look.name) + ".ism"), [&look](Model& m) { BuildButterfly(m, look); },
                kept);
            ok = ok && model;
            if (model)
                butterflies.push_back(model);
        }
        ok = ok && EmitClip(data / "butterfly" / "butterfly_flying.isa", ButterflyClip("butterfly_flying.isa", true),
                            butterflies);
        ok = ok && EmitClip(data / "butterfly" / "butterfly_idle.isa", ButterflyClip("butterfly_idle.isa", false),
                            butterflies);
        // Koi and their food.
        std::vector<Model*> koi;
        for (const KoiLook& look : kKoi) {
            Model* model = EmitKeptModel(
                data / "fish" / (std::string(look.name) + ".ism"), [&look](Model& m) { BuildKoi(m, look); }, kept);
            ok = ok && model;
            if (model)
                koi.push_back(model);
        }
        for (const char* clip : {"fish_idle.isa", "fish_swim_slow.isa", "fish_swim_fast.isa", "fish_eat.isa"})
            ok = ok && EmitClip(data / "fish" / clip, FishClip(clip), koi);
        ok = ok && maker::EmitModel(data / "fish" / "fish_food.ism", BuildPellet);
    }
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-wildlife: wrote the walkthrough's birds, butterflies and koi into %s\n", data.c_str());
    return 0;
}
