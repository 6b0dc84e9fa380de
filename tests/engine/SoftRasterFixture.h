#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/soft/SoftRasterizer.h"
#include "engine/soft/SoftRasterizerModes.h"
#include "engine/soft/SoftSpans.h"

// The rasterizer over buffers of the test's own: a colour target and a depth
// buffer of a small size, the vertex cache, and helpers that bind textures and
// draw from vertex arrays the test holds. Every test starts from a reset state.
class SoftRasterFixture : public testing::Test
{
protected:
    struct ModelVertex
    {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    struct LineVertex
    {
        float x, y, z;
        uint32_t color;
    };
    struct ScreenVertex
    {
        float x, y, z, rhw;
        uint32_t color;
        float u, v;
    };

    static constexpr uint32_t kBackground = 0xFF102030u;
    // Words before and after the colour target and the depth buffer, which
    // nothing may write.
    static constexpr size_t kGuard = 1024;
    static constexpr uint32_t kCanary = 0x5EADBEEFu;

    void SetUp() override { MakeTarget(16, 16); }
    void TearDown() override
    {
        // Nothing of the test may stay reachable from the process-wide block.
        ResetRasterState({});
    }

    void MakeTarget(uint32_t width, uint32_t height)
    {
        w = width;
        h = height;
        const size_t pixels = static_cast<size_t>(width) * height;
        colorBlock.assign(pixels + 2 * kGuard, kCanary);
        color = std::span<uint32_t>(colorBlock.data() + kGuard, pixels);
        std::fill(color.begin(), color.end(), kBackground);
        depthBlock.assign(pixels + 2 * kGuard, kCanary);
        std::fill_n(depthBlock.begin() + kGuard, pixels, 0xFFFFFFFFu);
        cache.assign(64, RasterVertex{});
        codes.assign(64, 0);
        RasterDeviceSetup setup;
        setup.width = width;
        setup.height = height;
        setup.depthBits = depthBlock.data() + kGuard;
        setup.vertexCache = cache.data();
        setup.outcodes = codes.data();
        setup.cacheCapacity = static_cast<uint32_t>(cache.size());
        ResetRasterState(setup);
        TheRasterState.colorBits = color.data();
        TheRasterState.colorPitch = width;
        TheRasterState.counters = {};
    }

    uint32_t& Pixel(uint32_t x, uint32_t y) { return color[static_cast<size_t>(y) * w + x]; }
    uint32_t& Depth(uint32_t x, uint32_t y) { return depthBlock[kGuard + static_cast<size_t>(y) * w + x]; }
    // Whether the words around the colour target and the depth buffer are
    // untouched.
    bool GuardsIntact() const
    {
        for (const std::vector<uint32_t>* block : {&colorBlock, &depthBlock}) {
            for (size_t i = 0; i < kGuard; ++i) {
                if ((*block)[i] != kCanary || (*block)[block->size() - 1 - i] != kCanary)
                    return false;
            }
        }
        return true;
    }

    // A texture of one level for unit 0 or 1 (32-bit texels) kept by the
    // fixture; unit 2 gets 16-bit texels through SetMask.
    void SetTexture(int unit, uint32_t width, uint32_t height, const std::vector<uint32_t>& texels,
                    bool colorKey = false)
    {
        std::vector<uint32_t>& store = unit == 0 ? texture0 : texture1;
        store = texels;
        RasterLevelSource level{store.data(), width, height, width * 4};
        SetRasterTexture(unit, &level, 1, colorKey);
    }
    void SetSolidTexture(int unit, uint32_t texel, bool colorKey = false)
    {
        SetTexture(unit, 4, 4, std::vector<uint32_t>(16, texel), colorKey);
    }
    void SetMask(uint32_t width, uint32_t height, const std::vector<uint16_t>& texels)
    {
        mask = texels;
        RasterLevelSource level{mask.data(), width, height, width * 2};
        SetRasterTexture(2, &level, 1, false);
    }

    // Draws an indexed triangle list of model vertices in the mode (the
    // matrices as the test set them; identity: positions are clip positions).
    void DrawModel(int32_t mode, const std::vector<ModelVertex>& vertices, const std::vector<uint16_t>& indices,
                   bool strip = false)
    {
        modelData = vertices;
        indexData = indices;
        RasterState& s = TheRasterState;
        s.modelVertices = {reinterpret_cast<const uint8_t*>(modelData.data()), static_cast<uint32_t>(modelData.size())};
        s.indices = {indexData.data(), static_cast<uint32_t>(indexData.size())};
        s.vertexCount = static_cast<uint32_t>(modelData.size());
        s.indexCount = static_cast<uint32_t>(indexData.size());
        SetRasterMode(mode);
        if (strip)
            DrawTriangleStrip();
        else
            DrawTriangleList();
    }

    // A model vertex at a clip position (identity matrices): x, y in -1..1,
    // z in 0..1.
    static ModelVertex At(float x, float y, float z = 0.5f, float u = 0.0f, float v = 0.0f)
    {
        return {x, y, z, 0.0f, 0.0f, -1.0f, u, v};
    }
    // The clip position of a screen pixel position of this target.
    float ClipX(float screenX) const { return screenX / (static_cast<float>(w) * 0.5f) - 1.0f; }
    float ClipY(float screenY) const { return 1.0f - screenY / (static_cast<float>(h) * 0.5f); }

    // A projected working vertex for RasterTriangle: screen position, depth,
    // 1/w = 1.
    static RasterVertex ScreenAt(float x, float y, float z = 0.5f, float u = 0.0f, float v = 0.0f)
    {
        RasterVertex p;
        p.x = x;
        p.y = y;
        p.z = z;
        p.w = 1.0f;
        p.u0 = u;
        p.v0 = v;
        p.r = p.g = p.b = p.a = 255.0f;
        return p;
    }

    // Uses a span routine directly (RasterTriangle without a draw).
    void UseSpan(SpanKind kind, uint32_t flags)
    {
        TheRasterState.span = GetSpanRoutine(kind);
        TheRasterState.flags = flags;
    }

    int CountPixels(uint32_t value)
    {
        int n = 0;
        for (uint32_t c : color)
            n += c == value;
        return n;
    }
    int CountChanged() { return static_cast<int>(color.size()) - CountPixels(kBackground); }

    uint32_t w = 0;
    uint32_t h = 0;
    // The colour target inside its guarded block.
    std::span<uint32_t> color;
    std::vector<uint32_t> colorBlock;
    std::vector<uint32_t> depthBlock;
    std::vector<RasterVertex> cache;
    std::vector<uint8_t> codes;
    std::vector<uint32_t> texture0;
    std::vector<uint32_t> texture1;
    std::vector<uint16_t> mask;
    std::vector<ModelVertex> modelData;
    std::vector<uint16_t> indexData;
};
