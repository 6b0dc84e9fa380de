#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Gfx.h"
#include "platform/gfx/effect/GfxEffectShader.h"

// The value of one effect parameter: 32-bit words (floats, or ints for int and bool parameters)
// or a texture, and a counter that changes with every set, so an effect in a pass sees what
// changed since it last sent it. Shared parameters have one value in their pool.
struct GfxEffectParameterValue
{
    std::string name;
    GfxEffectValueType type = GfxEffectValueType::Float;
    uint32_t arraySize = 0;
    std::vector<uint32_t> words;
    GfxBaseTexture* texture = nullptr; // counted
    uint64_t version = 1;

    GfxEffectParameterValue() = default;
    GfxEffectParameterValue(const GfxEffectParameterValue&) = delete;
    GfxEffectParameterValue& operator=(const GfxEffectParameterValue&) = delete;
    ~GfxEffectParameterValue();

    void SetTexture(GfxBaseTexture* value);
};

// The effect pool: the values of the parameters that effects declare `shared`, one per name, so
// that a value set through any effect of the pool is seen by all of them.
class GfxEffectPool : public GfxObject
{
public:
    // A new pool (one reference).
    static GfxEffectPool* Create();

    // The shared value of that name: found, or made (with the initial words) when new. Null when
    // the pool has the name with another type or array size.
    std::shared_ptr<GfxEffectParameterValue> Share(const std::string& name, GfxEffectValueType type, uint32_t arraySize,
                                                   const std::vector<uint32_t>& initial);
    // The shared value of that name, or null.
    std::shared_ptr<GfxEffectParameterValue> Find(const std::string& name) const;
    size_t Size() const { return values.size(); }

private:
    GfxEffectPool() = default;
    ~GfxEffectPool() override = default;

    std::map<std::string, std::shared_ptr<GfxEffectParameterValue>> values;
};
