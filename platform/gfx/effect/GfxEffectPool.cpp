/*
 * Stores shared parameter values by name and hands each caller a shared_ptr to the same object, so
 * a change made through one holder reaches the others. A value outlives the pool while someone
 * still holds it.
 */
#include "platform/gfx/effect/GfxEffectPool.h"

#include <algorithm>

#include "platform/gfx/effect/GfxEffectParser.h"

GfxEffectParameterValue::~GfxEffectParameterValue()
{
    SetTexture(nullptr);
}

void GfxEffectParameterValue::SetTexture(GfxBaseTexture* value)
{
    // Taking the new reference before dropping the old keeps the texture alive when the same one
    // is set again.
    if (value)
        value->AddRef();
    if (texture)
        texture->Release();
    texture = value;
    ++version;
}

GfxEffectPool* GfxEffectPool::Create()
{
    return new GfxEffectPool();
}

std::shared_ptr<GfxEffectParameterValue> GfxEffectPool::Share(const std::string& name, GfxEffectValueType type,
                                                              uint32_t arraySize, const std::vector<uint32_t>& initial)
{
    auto found = values.find(name);
    if (found != values.end()) {
        // The first effect that declared it gave the value; later effects see what was set since.
        if (found->second->type != type || found->second->arraySize != arraySize)
            return nullptr;
        return found->second;
    }
    auto value = std::make_shared<GfxEffectParameterValue>();
    value->name = name;
    value->type = type;
    value->arraySize = arraySize;
    // Array size 0 still needs one element: a 64-byte matrix gets 64 / 4 * 1 = 16 words.
    value->words.assign(GfxEffectParser::ElementBytes(type) / 4 * std::max(1u, arraySize), 0);
    // A short initial list leaves the remaining words zero; extra words are ignored.
    std::copy_n(initial.begin(), std::min(initial.size(), value->words.size()), value->words.begin());
    values.emplace(name, value);
    return value;
}

std::shared_ptr<GfxEffectParameterValue> GfxEffectPool::Find(const std::string& name) const
{
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second;
}
