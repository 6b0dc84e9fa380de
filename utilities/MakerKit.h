#pragma once

// What our model and picture makers share: integer hashes and value noise, the triangle gatherer that makes a
// model's named parts, materials, a stone texture, and the writers that read each file back through the engine's
// readers before it is written (a model must write again to the same bytes). Everything comes from code and integer
// hashes alone, so every run writes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace maker {

// The program's name at the start of its error lines.
inline const char*& MakerName()
{
    static const char* name = "brellow";
    return name;
}

constexpr float kPi = std::numbers::pi_v<float>;

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

inline float Unit(uint32_t x, uint32_t y, uint32_t seed)
{
    return static_cast<float>(Hash(x, y, seed) & 0xFFFFFF) / 16777215.0f;
}

inline uint32_t Pack(float r, float g, float b, float a = 255.0f)
{
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)); };
    return Image32::Argb(c(a), c(r), c(g), c(b));
}

// An opaque colour whose channels are rounded to the nearest step (Pack cuts the fraction off).
inline uint32_t PackRounded(float r, float g, float b)
{
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f) & 0xFF; };
    return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

inline float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// ---- Geometry

// Triangles gathered for one mesh, then made into a Mesh with its material.
struct Shape
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;

    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal, float uScale,
              float vScale)
    {
        const auto base = static_cast<uint16_t>(vertices.size());
        vertices.emplace_back(a, normal, 0.0f, vScale);
        vertices.emplace_back(b, normal, 0.0f, 0.0f);
        vertices.emplace_back(c, normal, uScale, 0.0f);
        vertices.emplace_back(d, normal, uScale, vScale);
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(base + i));
    }

    // An axis-aligned box turned by m (rotation and translation); textures repeat every `tile` units.
    void Box(const Vec3& lo, const Vec3& hi, const Matrix& m = Matrix(), float tile = 24.0f)
    {
        Vec3 p[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                     {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
        m.TransformPoints(p, 8);
        auto dir = [&m](Vec3 n) {
            Vec3 o(0, 0, 0);
            Vec3 t = n;
            m.TransformPoints(&o, 1);
            m.TransformPoints(&t, 1);
            return (t - o).Normalized();
        };
        const Vec3 s = hi - lo;
        Quad(p[0], p[1], p[2], p[3], dir({0, 0, -1}), s.x / tile, s.y / tile);
        Quad(p[7], p[6], p[5], p[4], dir({0, 0, 1}), s.x / tile, s.y / tile);
        Quad(p[4], p[5], p[1], p[0], dir({-1, 0, 0}), s.z / tile, s.y / tile);
        Quad(p[3], p[2], p[6], p[7], dir({1, 0, 0}), s.z / tile, s.y / tile);
        Quad(p[1], p[5], p[6], p[2], dir({0, 1, 0}), s.x / tile, s.z / tile);
        Quad(p[4], p[0], p[3], p[7], dir({0, -1, 0}), s.x / tile, s.z / tile);
    }

    // A vertical cylinder (or cone frustum) with caps.
    void Cylinder(const Vec3& base, float r0, float r1, float height, int sides, float tile = 24.0f)
    {
        const float circumference = 2.0f * kPi * std::max(r0, r1);
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const Vec3 d0(std::sin(a0), 0, std::cos(a0));
            const Vec3 d1(std::sin(a1), 0, std::cos(a1));
            const Vec3 normal =
                Vec3(std::sin((a0 + a1) * 0.5f), (r0 - r1) / std::max(height, 0.01f), std::cos((a0 + a1) * 0.5f))
                    .Normalized();
            const auto vi = static_cast<uint16_t>(vertices.size());
            const float u0 = circumference / tile * static_cast<float>(i) / static_cast<float>(sides);
            const float u1 = circumference / tile * static_cast<float>(i + 1) / static_cast<float>(sides);
            vertices.emplace_back(base + d0 * r0, normal, u0, height / tile);
            vertices.emplace_back(base + d0 * r1 + Vec3(0, height, 0), normal, u0, 0.0f);
            vertices.emplace_back(base + d1 * r1 + Vec3(0, height, 0), normal, u1, 0.0f);
            vertices.emplace_back(base + d1 * r0, normal, u1, height / tile);
            for (uint16_t k : {0, 2, 1, 0, 3, 2})
                indices.push_back(static_cast<uint16_t>(vi + k));
            // Caps: a fan triangle each.
            const auto ci = static_cast<uint16_t>(vertices.size());
            const Vec3 top = base + Vec3(0, height, 0);
            vertices.emplace_back(top, Vec3(0, 1, 0), 0.5f, 0.5f);
            vertices.emplace_back(top + d0 * r1, Vec3(0, 1, 0), 0.5f + 0.5f * d0.x, 0.5f + 0.5f * d0.z);
            vertices.emplace_back(top + d1 * r1, Vec3(0, 1, 0), 0.5f + 0.5f * d1.x, 0.5f + 0.5f * d1.z);
            vertices.emplace_back(base, Vec3(0, -1, 0), 0.5f, 0.5f);
            vertices.emplace_back(base + d0 * r0, Vec3(0, -1, 0), 0.5f + 0.5f * d0.x, 0.5f + 0.5f * d0.z);
            vertices.emplace_back(base + d1 * r0, Vec3(0, -1, 0), 0.5f + 0.5f * d1.x, 0.5f + 0.5f * d1.z);
            for (uint16_t k : {0, 1, 2, 3, 5, 4})
                indices.push_back(static_cast<uint16_t>(ci + k));
        }
    }

    Mesh* Make(const Material& material) const
    {
        return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                        static_cast<int32_t>(indices.size()), material, false);
    }
};

inline Material Textured(const char* file)
{
    return Material(Color4(1.0f, 1.0f, 1.0f, 1.0f), file, 0, 0);
}

inline Material Tinted(const char* file, float r, float g, float b)
{
    return Material(Color4(r, g, b, 1.0f), file, 0, 0);
}

inline Material Plain(float r, float g, float b)
{
    return Material(Color4(r, g, b, 1.0f), static_cast<const char*>(nullptr), 0, 0);
}

inline Matrix Placed(float angleZ, float angleY, const Vec3& at)
{
    Matrix m;
    m.RotateZ(angleZ);
    m.RotateY(angleY);
    m.Translate(at);
    return m;
}

// A part as the previews paint it: its triangles, its texture's data name (empty for none) and its colour.
struct PaintedPart
{
    std::string name;
    Shape shape;
    std::string texture;
    Color4 color;
};

// Where Part keeps a copy of every part it makes, while a maker wants them for a preview (null: nowhere).
inline std::vector<PaintedPart>*& PartRecording()
{
    static std::vector<PaintedPart>* recording = nullptr;
    return recording;
}

inline ModelNode* Part(Model& model, ModelNode& parent, const char* name, const Shape& shape, const Material& material)
{
    if (std::vector<PaintedPart>* recording = PartRecording())
        recording->push_back(
            PaintedPart{name, shape, material.Texture ? material.Texture->GetName() : std::string(), material.Color});
    auto* node = new ModelNode(name, &model);
    node->AddMesh(shape.Make(material));
    parent.AddChild(node);
    return node;
}

// Smooth value noise on a lattice of `cells` cells across the picture that wraps at its edges, so the picture tiles.
inline float Noise(float u, float v, int cells, uint32_t seed)
{
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    auto at = [&](int i, int j) {
        return Unit(static_cast<uint32_t>((i % cells + cells) % cells),
                    static_cast<uint32_t>((j % cells + cells) % cells), seed);
    };
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return a + (b - a) * sy;
}

// Octaves of the noise from `cells` cells upward, 0 to 1; it tiles as the noise does.
inline float Fractal(float u, float v, int cells, int octaves, uint32_t seed)
{
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * Noise(u, v, cells << o, seed + static_cast<uint32_t>(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

inline Image32 Stone(uint32_t size, float r, float g, float b, uint32_t seed)
{
    Image32 image(size, size);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(size);
            const float v = static_cast<float>(y) / static_cast<float>(size);
            const float k = 0.8f + 0.12f * Noise(u, v, 8, seed) + 0.08f * Noise(u, v, 32, seed + 1) +
                            0.06f * (Unit(x, y, seed + 2) - 0.5f);
            image.At(x, y) = Pack(r * k, g * k, b * k);
        }
    return image;
}

// A 32-bit TGA whose first row is the picture's top row, its pixels run-length encoded or stored as they are.
inline std::vector<uint8_t> Tga(const Image32& image, bool runLength = true)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = runLength ? 10 : 2; // true colour, run-length encoded or not
    bytes[12] = static_cast<uint8_t>(image.Width() & 0xFF);
    bytes[13] = static_cast<uint8_t>(image.Width() >> 8);
    bytes[14] = static_cast<uint8_t>(image.Height() & 0xFF);
    bytes[15] = static_cast<uint8_t>(image.Height() >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28; // top-left origin, 8 alpha bits
    auto put = [&bytes](uint32_t argb) {
        bytes.push_back(static_cast<uint8_t>(argb));
        bytes.push_back(static_cast<uint8_t>(argb >> 8));
        bytes.push_back(static_cast<uint8_t>(argb >> 16));
        bytes.push_back(static_cast<uint8_t>(argb >> 24));
    };
    if (!runLength) {
        for (uint32_t y = 0; y < image.Height(); ++y)
            for (uint32_t x = 0; x < image.Width(); ++x)
                put(image.At(x, y));
        return bytes;
    }
    for (uint32_t y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.Row(y);
        uint32_t x = 0;
        while (x < image.Width()) {
            uint32_t run = 1;
            while (x + run < image.Width() && run < 128 && row[x + run] == row[x])
                ++run;
            if (run > 1) {
                bytes.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
                put(row[x]);
                x += run;
                continue;
            }
            uint32_t raw = 1;
            while (x + raw < image.Width() && raw < 128 &&
                   (x + raw + 1 >= image.Width() || row[x + raw] != row[x + raw + 1]))
                ++raw;
            bytes.push_back(static_cast<uint8_t>(raw - 1));
            for (uint32_t i = 0; i < raw; ++i)
                put(row[x + i]);
            x += raw;
        }
    }
    return bytes;
}

inline bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", MakerName(), path.c_str());
        return false;
    }
    return true;
}

inline bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A resource information file's text: its lines (a header, then one line per item: the file, its categories in
// double quotes and its further fields, separated by tabs), each ended as a spreadsheet program ends them.
inline std::string Inf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// How a picture is written: the JPEG quality, and whether a TGA's pixels are run-length encoded.
struct PictureOptions
{
    int jpegQuality = 88;
    bool runLengthTga = true;
};

// A picture written as a TGA (read back exactly), a JPEG or a BMP (read back exactly).
inline bool EmitPicture(const std::filesystem::path& path, const Image32& image, ImageFileFormat format,
                        const PictureOptions& picture = {})
{
    std::vector<uint8_t> bytes;
    std::string error;
    const bool exact = format != ImageFileFormat::Jpg;
    if (format == ImageFileFormat::Tga) {
        bytes = Tga(image, picture.runLengthTga);
    } else {
        ImageEncodeOptions options;
        options.JpegQuality = picture.jpegQuality;
        if (GfxFailed(ImageCodec::Encode(image, format, bytes, options, &error))) {
            std::fprintf(stderr, "%s: cannot encode %s: %s\n", MakerName(), path.c_str(), error.c_str());
            return false;
        }
    }
    Image32 back;
    if (GfxFailed(ImageCodec::Decode(bytes.data(), bytes.size(), back, {}, nullptr, &error)) ||
        back.Width() != image.Width() || back.Height() != image.Height() || (exact && !(back == image))) {
        std::fprintf(stderr, "%s: %s does not read back: %s\n", MakerName(), path.c_str(), error.c_str());
        return false;
    }
    return WriteFile(path, bytes);
}

inline bool EmitPicture(const std::filesystem::path& path, const Image32& image, bool tga)
{
    return EmitPicture(path, image, tga ? ImageFileFormat::Tga : ImageFileFormat::Jpg);
}

// A row of a folder's resource info: the file, its categories and its description.
struct Described
{
    const char* file;
    const char* categories;
    const char* description;
};

inline bool EmitInf(const std::filesystem::path& path, const std::vector<Described>& rows)
{
    std::vector<std::string> lines = {"File\tCategories\tDescription"};
    for (const Described& row : rows)
        lines.push_back(std::string(row.file) + "\t\"" + row.categories + "\"\t" + row.description);
    return WriteText(path, Inf(lines));
}

// A catalogue preview beside its folder's files: "preview\preview_<title>.bmp".
inline bool EmitPreview(const std::filesystem::path& folder, const std::string& title, const Image32& preview)
{
    return EmitPicture(folder / "preview" / ("preview_" + title + ".bmp"), preview, ImageFileFormat::Bmp);
}

inline std::vector<uint8_t> Written(const Model& model)
{
    ByteSink sink;
    model.Write(sink);
    return sink.bytes;
}

inline bool EmitModel(const std::filesystem::path& path, const std::function<void(Model&)>& build)
{
    Model model(path.filename().string());
    build(model);
    const std::vector<uint8_t> bytes = Written(model);
    Model again(path.filename().string());
    MemoryDataStream stream;
    stream.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!again.Read(stream) || Written(again) != bytes) {
        std::fprintf(stderr, "%s: %s does not read back\n", MakerName(), path.c_str());
        return false;
    }
    return WriteFile(path, bytes);
}

// The picture made smaller (size x size) by averaging the source pixels each target pixel covers, rounded.
inline Image32 Thumbnail(const Image32& source, uint32_t size)
{
    Image32 out(size, size);
    const uint64_t w = source.Width(), h = source.Height();
    for (uint32_t ty = 0; ty < size; ++ty) {
        const uint64_t top = ty * h / size, bottom = std::max(top + 1, (ty + 1) * h / size);
        for (uint32_t tx = 0; tx < size; ++tx) {
            const uint64_t left = tx * w / size, right = std::max(left + 1, (tx + 1) * w / size);
            uint64_t channels[4] = {};
            for (uint64_t sy = top; sy < bottom; ++sy)
                for (uint64_t sx = left; sx < right; ++sx) {
                    const uint32_t argb = source.At(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
                    for (int c = 0; c < 4; ++c)
                        channels[c] += (argb >> (8 * c)) & 0xFFu;
                }
            const uint64_t n = (bottom - top) * (right - left);
            uint32_t argb = 0;
            for (int c = 0; c < 4; ++c)
                argb |= static_cast<uint32_t>((channels[c] + n / 2) / n) << (8 * c);
            out.At(tx, ty) = argb;
        }
    }
    return out;
}

} // namespace maker
