// brellow-sky: writes the sky and the walkthrough's effect data into the data folder (the repository's
// "data"), with the engine's own writers:
//   skybox/skybox.ism                 the sky: a cube of half edge 1 seen from inside, one mesh a face, each
//                                     under its "morning_" picture (the sky renames them for other times)
//   skybox/sky_<preset>_<face>.png    the six faces for each of the six times of day (128 x 512 the walls,
//                                     128 x 128 the top and the bottom)
//   skybox/<preset>.jpg               each time of day's preview for the environment settings (112 x 112)
//   skybox/sun.bmp, skybox/moon.tga   the sun's glow and the moon (with its alpha)
//   ui/corona_garden_point.bmp        the lamps' glow
//   envmap/<preset>_env.dds, .jpg     each time of day's environment: a cube map, and the picture that the
//                                     water surfaces mirror
//   effect/garden_light_point.txt, effect/fountain_spray_sm.txt, effect/drop00.tga .. drop03.tga
//                                     a lamp and a spray with the four frames of its drop
//
//   brellow-sky DATA_FOLDER
//
// Every picture and the model are read back through the engine's readers; the tool fails otherwise.

#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "engine/device/Device.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rgb
{
    float r, g, b;
};

// The colours of one time of day: straight up, at the horizon, the ground below it, and deep water seen from above
// in that light.
struct Palette
{
    const char* name;
    Rgb zenith;
    Rgb horizon;
    Rgb ground;
    Rgb water;
};

constexpr Palette kPalettes[6] = {
    {"sunrise", {70, 90, 160}, {250, 170, 120}, {90, 80, 70}, {40, 62, 92}},
    {"morning", {70, 130, 220}, {190, 215, 240}, {110, 130, 90}, {24, 80, 120}},
    {"noon", {40, 110, 230}, {170, 205, 245}, {110, 135, 85}, {18, 80, 132}},
    {"afternoon", {60, 120, 210}, {215, 210, 215}, {115, 125, 85}, {28, 80, 116}},
    {"sunset", {60, 50, 120}, {250, 130, 80}, {80, 60, 50}, {40, 42, 78}},
    {"evening", {10, 15, 45}, {40, 50, 95}, {20, 25, 25}, {6, 12, 28}},
};

// The faces as seen from inside: the name, the direction to the face's centre, the face's right and up.
struct Face
{
    const char* name;
    float forward[3];
    float right[3];
    float up[3];
};

constexpr Face kFaces[6] = {
    {"front", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {"back", {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {"right", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {"left", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {"top", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   {"bottom", {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

Rgb Lerp(const Rgb& a, const Rgb& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// 0 below 0, 1 above 1, and an S between that starts and ends level.
float Smooth(float x)
{
    const float t = std::clamp(x, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How fast the sky turns from the horizon's colour to the zenith's, and the ground from the horizon's to its own:
// the height (the sine of the angle above or below the horizon) where the change is about two thirds done.
constexpr float kSkyFade = 0.45f;
constexpr float kGroundFade = 0.5f;

// The colour of a direction (y up), not yet rounded. Above the horizon the sky eases from the horizon's colour to
// the zenith's, below it the ground from the horizon's colour to its own; both changes start level at the horizon,
// so the band where sky and ground meet (the evening's glow) fades into both with no seam, and no change is steeper
// than a few levels across a hundredth of the height. A few faint bands of cloud, fading out towards the horizon,
// move the sky off a plain gradient.
Rgb SkyRgb(const Palette& palette, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    const float up = y / length;
    if (up < 0.0f) {
        const float below = up / kGroundFade;
        return Lerp(palette.horizon, palette.ground, 1.0f - std::exp(-below * below));
    }
    const float above = up / kSkyFade;
    const float t = 1.0f - std::exp(-above * above);
    const float heading = std::atan2(x, z);
    const float cloud = 0.12f * std::max(0.0f, std::sin(heading * 5.0f + up * 9.0f)) * (1.0f - t) * Smooth(up / 0.15f);
    const Rgb white{245, 245, 250};
    return Lerp(Lerp(palette.horizon, palette.zenith, t), white, cloud);
}

// The sky's pictures are shown many times enlarged (in a view 1920 pixels wide a wall is wider than the view, a
// picture element some 25 pixels wide and 6 high), and each picture element is drawn as a block: a gradient rounded
// to whole levels shows its level steps as bands. Each column rounds at its own threshold instead (the column's
// place in the golden-ratio sequence, so that neighbouring columns differ most): a step of one level runs as a
// ragged line across the picture, and the colour from one row to the next changes by no more than the gradient
// itself rounded up.
float ColumnThreshold(uint32_t column)
{
    const double place = static_cast<double>(column) * 0.6180339887498949;
    return static_cast<float>(place - std::floor(place));
}

Image32 SkyFace(const Palette& palette, const Face& face, uint32_t width, uint32_t height)
{
    Image32 image(width, height);
    for (uint32_t py = 0; py < height; ++py) {
        for (uint32_t px = 0; px < width; ++px) {
            const float u = 2.0f * (static_cast<float>(px) + 0.5f) / static_cast<float>(width) - 1.0f;
            const float v = 1.0f - 2.0f * (static_cast<float>(py) + 0.5f) / static_cast<float>(height);
            float d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = face.forward[i] + u * face.right[i] + v * face.up[i];
            const Rgb rgb = SkyRgb(palette, d[0], d[1], d[2]);
            const float threshold = ColumnThreshold(px);
            auto channel = [threshold](float value) {
                return static_cast<uint32_t>(std::clamp(std::floor(value + threshold), 0.0f, 255.0f));
            };
            image.At(px, py) = Image32::Argb(255, channel(rgb.r), channel(rgb.g), channel(rgb.b));
        }
    }
    return image;
}

// A face of the sky as the sky model shows it. The walls hold the horizon, where the colour changes most, in four
// times as many rows as columns; the pictures are kept without loss, so that their rounding reaches the screen as it
// was made.
constexpr uint32_t kSkyWidth = 128;
constexpr uint32_t kSkyWallHeight = 512;

Image32 SkyPicture(const Palette& palette, const Face& face)
{
    const bool wall = face.forward[1] == 0.0f;
    return SkyFace(palette, face, kSkyWidth, wall ? kSkyWallHeight : kSkyWidth);
}

// A round glow: white at the centre, falling off to clear (or black for pictures without alpha).
Image32 Glow(uint32_t side, const Rgb& tint, float power)
{
    Image32 image(side, side);
    const float half = static_cast<float>(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float f = std::pow(std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy)), power);
            const auto a = static_cast<uint32_t>(255.0f * f);
            image.At(x, y) = Image32::Argb(a, static_cast<uint32_t>(tint.r * f), static_cast<uint32_t>(tint.g * f),
                                           static_cast<uint32_t>(tint.b * f));
        }
    }
    return image;
}

// The moon: a pale disc with a darker sea, clear around it.
Image32 Moon(uint32_t side)
{
    Image32 image(side, side);
    const float half = static_cast<float>(side) * 0.5f;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float edge = std::clamp((0.95f - r) * 10.0f, 0.0f, 1.0f);
            const bool sea = (dx + 0.25f) * (dx + 0.25f) + (dy + 0.2f) * (dy + 0.2f) < 0.08f;
            const uint32_t level = sea ? 190 : 235;
            image.At(x, y) = Image32::Argb(static_cast<uint32_t>(255.0f * edge), level, level, level - 10);
        }
    }
    return image;
}

// A drop of water, a little differently shaped in each frame.
Image32 Drop(uint32_t side, int frame)
{
    Image32 image(side, side);
    const float half = static_cast<float>(side) * 0.5f;
    const float stretch = 1.0f + 0.15f * static_cast<float>(frame);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half * stretch;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half / stretch;
            const float f = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
            image.At(x, y) = Image32::Argb(static_cast<uint32_t>(200.0f * f), 200, 225, 255);
        }
    }
    return image;
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An uncompressed A8R8G8B8 cube-map DDS file of one level, faces +x, -x, +y, -y, +z, -z.
std::vector<uint8_t> CubeDds(const Palette& palette, uint32_t side)
{
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    Put32(out, 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);
    Put32(out, 12, side);
    Put32(out, 16, side);
    Put32(out, 20, side * 4);
    Put32(out, 76, 32);
    Put32(out, 80, 0x40 | 0x1);
    Put32(out, 88, 32);
    Put32(out, 92, 0x00FF0000);
    Put32(out, 96, 0x0000FF00);
    Put32(out, 100, 0x000000FF);
    Put32(out, 104, 0xFF000000);
    Put32(out, 108, 0x1000 | 0x8);
    Put32(out, 112, 0x200 | 0xFC00);
    // The cube-map faces in the file's order, each as seen from inside.
    static constexpr int kCubeOrder[6] = {2, 3, 4, 5, 0, 1};
    for (int face : kCubeOrder) {
        const Image32 image = SkyFace(palette, kFaces[face], side, side);
        const size_t at = out.size();
        out.resize(at + image.PixelCount() * 4);
        for (size_t i = 0; i < image.PixelCount(); ++i)
            Put32(out, at + 4 * i, image.Bits()[i]);
    }
    return out;
}

// How much of the sky a water surface mirrors, by the height (the sine of the angle above the horizon) of the
// mirrored ray: a little when one looks straight down into the water, all of it at a grazing glance.
constexpr float kMirrorAbove = 0.3f;

// The plain environment picture, as the water surfaces read it: a texel stands for the ray that the water mirrors
// towards the eye, with the ray's x across and its z down the picture, each from -1 to 1 (the middle is the ray
// straight up, the circle touching the edges the horizon). The water shows its own deep colour where one looks down
// into it and more of the sky the flatter one looks across it; outside the circle the horizon goes on, so that the
// texture's wrap meets the same colour on either side.
Image32 EnvironmentPicture(const Palette& palette)
{
    constexpr uint32_t kSize = 64;
    Image32 image(kSize, kSize);
    for (uint32_t py = 0; py < kSize; ++py) {
        const float z = 2.0f * (static_cast<float>(py) + 0.5f) / static_cast<float>(kSize) - 1.0f;
        for (uint32_t px = 0; px < kSize; ++px) {
            float x = 2.0f * (static_cast<float>(px) + 0.5f) / static_cast<float>(kSize) - 1.0f;
            float across = std::sqrt(x * x + z * z);
            float flatZ = z;
            if (across > 1.0f) {
                x /= across;
                flatZ /= across;
                across = 1.0f;
            }
            const float up = std::sqrt(std::max(0.0f, 1.0f - across * across));
            const float glance = 1.0f - up;
            const float mirrored = kMirrorAbove + (1.0f - kMirrorAbove) * glance * glance;
            const Rgb rgb = Lerp(palette.water, SkyRgb(palette, x, std::max(up, 1e-4f), flatZ), mirrored);
            auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
            image.At(px, py) = Image32::Argb(255, channel(rgb.r), channel(rgb.g), channel(rgb.b));
        }
    }
    return image;
}

// An uncompressed 32-bit TGA with its alpha, rows top-down.
std::vector<uint8_t> Tga(const Image32& picture)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<uint8_t>(picture.Width());
    bytes[13] = static_cast<uint8_t>(picture.Width() >> 8);
    bytes[14] = static_cast<uint8_t>(picture.Height());
    bytes[15] = static_cast<uint8_t>(picture.Height() >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (size_t i = 0; i < picture.PixelCount(); ++i) {
        const uint32_t p = picture.Bits()[i];
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(p >> (8 * b)));
    }
    return bytes;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "brellow-sky: cannot write %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Writes a picture and reads it back as the program will.
bool EmitPicture(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, bool cube)
{
    std::string error;
    ImageSet set;
    if (GfxFailed(ImageCodec::DecodeAll(bytes.data(), bytes.size(), set, {}, &error)) || (cube && set.Faces != 6)) {
        std::fprintf(stderr, "brellow-sky: %s does not read back: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return WriteFile(path, bytes);
}

bool EmitEncoded(const std::filesystem::path& path, const Image32& image, ImageFileFormat format)
{
    std::vector<uint8_t> bytes;
    ImageEncodeOptions options;
    options.JpegQuality = 92;
    std::string error;
    if (GfxFailed(ImageCodec::Encode(image, format, bytes, options, &error))) {
        std::fprintf(stderr, "brellow-sky: cannot encode %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return EmitPicture(path, bytes, false);
}

bool EmitText(const std::filesystem::path& path, const std::string& text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// One face of the sky cube as a mesh of two triangles, seen from inside.
Mesh* FaceMesh(const Face& face)
{
    const Vec3 f(face.forward[0], face.forward[1], face.forward[2]);
    const Vec3 r(face.right[0], face.right[1], face.right[2]);
    const Vec3 u(face.up[0], face.up[1], face.up[2]);
    const Vec3 corners[4] = {f - r - u, f - r + u, f + r + u, f + r - u};
    static constexpr float kU[4] = {0, 0, 1, 1};
    static constexpr float kV[4] = {1, 0, 0, 1};
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 4; ++i)
        vertices.emplace_back(corners[i], -f, kU[i], kV[i]);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    const std::string texture = std::string("data\\skybox\\sky_morning_") + face.name + ".png";
    const Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), texture.c_str(), RenderModeSkybox, 0);
    return new Mesh(vertices.data(), indices, 0, 4, 6, material, false);
}

std::vector<uint8_t> SkyModelBytes()
{
    Model model("data\\skybox\\skybox.ism");
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("skybox", &model);
    for (const Face& face : kFaces)
        root->AddMesh(FaceMesh(face));
    model.SetRootNode(std::move(root));
    ByteSink sink;
    model.Write(sink);
    return sink.bytes;
}

bool EmitModel(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    Model model("readback");
    MemoryDataStream stream;
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ByteSink again;
    if (!model.Read(stream) || (model.Write(again), again.bytes != bytes)) {
        std::fprintf(stderr, "brellow-sky: %s does not read back\n", path.c_str());
        return false;
    }
    return WriteFile(path, bytes);
}

constexpr const char* kLamp = "// A garden lamp: a point light with its glow.\n"
                              "Type=Light\n"
                              "LightType=Point\n"
                              "Color=1.0,0.9,0.7\n"
                              "MaxIntensity=1.0\n"
                              "NearDist=24\n"
                              "FarDist=240\n"
                              "CoronaRadius=24\n"
                              "CoronaTex=corona_garden_point.bmp\n"
                              "CastShadows=1\n";

constexpr const char* kSpray = "// A small fountain's spray of drops.\n"
                               "Type=Particle\n"
                               "Pos=0,4,0\n"
                               "Vel=0,60,0\n"
                               "Accel=0,-96,0\n"
                               "MaxDeltaH=180\n"
                               "MaxDeltaP=12\n"
                               "MinSize=2\n"
                               "MaxSize=4\n"
                               "MinSizeVel=1\n"
                               "MaxSizeVel=3\n"
                               "MinAngleVel=-90\n"
                               "MaxAngleVel=90\n"
                               "MinLife=1.0\n"
                               "MaxLife=1.4\n"
                               "ParticlesSec=150\n"
                               "TexAnimFps=8\n"
                               "MaxParticles=200\n"
                               "Texture=data\\effect\\drop%02d.tga\n"
                               "Alpha=0.8\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-sky DATA_FOLDER\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-sky: no memory device\n");
        return 1;
    }
    bool ok = EmitModel(data / "skybox" / "skybox.ism", SkyModelBytes());
    for (const Palette& palette : kPalettes) {
        for (const Face& face : kFaces) {
            const std::string name = std::string("sky_") + palette.name + "_" + face.name + ".png";
            ok = ok && EmitEncoded(data / "skybox" / name, SkyPicture(palette, face), ImageFileFormat::Png);
        }
        // The environment settings' preview of the time of day: the sky towards the horizon.
        ok = ok && EmitEncoded(data / "skybox" / (std::string(palette.name) + ".jpg"),
                               SkyFace(palette, kFaces[0], 112, 112), ImageFileFormat::Jpg);
        const std::string env = std::string(palette.name) + "_env";
        ok = ok && EmitPicture(data / "envmap" / (env + ".dds"), CubeDds(palette, 32), true);
        ok = ok && EmitEncoded(data / "envmap" / (env + ".jpg"), EnvironmentPicture(palette), ImageFileFormat::Jpg);
    }
    ok = ok && EmitEncoded(data / "skybox" / "sun.bmp", Glow(64, {255, 245, 210}, 1.5f), ImageFileFormat::Bmp);
    ok = ok && EmitPicture(data / "skybox" / "moon.tga", Tga(Moon(64)), false);
    ok = ok &&
         EmitEncoded(data / "ui" / "corona_garden_point.bmp", Glow(64, {255, 240, 200}, 2.0f), ImageFileFormat::Bmp);
    for (int frame = 0; frame < 4; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "drop%02d.tga", frame);
        ok = ok && EmitPicture(data / "effect" / name, Tga(Drop(16, frame)), false);
    }
    ok = ok && EmitText(data / "effect" / "garden_light_point.txt", kLamp);
    ok = ok && EmitText(data / "effect" / "fountain_spray_sm.txt", kSpray);
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-sky: wrote the sky, the environments and the effect data into %s\n", data.c_str());
    return 0;
}
