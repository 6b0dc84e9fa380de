/*
 * Keeps parameter values by name, so that effects using the same pool read and write one value.
 * Share returns the stored value or makes it on first use, and SetTexture raises a version by
 * which a holder can notice the change.
 */
#include "platform/gfx/effect/EffectPool.h"

#include <algorithm>

#include "platform/gfx/effect/EffectParser.h"

EffectParameterValue::~EffectParameterValue()
{
    SetTexture(nullptr);
}

void EffectParameterValue::SetTexture(GfxBaseTexture* value)
{
    // The new texture is referenced before the old one is released, so setting the same texture
    // again cannot drop its last reference.
    if (value)
        value->AddRef();
    if (texture)
        texture->Release();
    texture = value;
    ++version;
}

EffectPool* EffectPool::Create()
{
    return new EffectPool();
}

std::shared_ptr<EffectParameterValue> EffectPool::Share(const std::string& name, EffectValueType type,
                                                        uint32_t arraySize, const std::vector<uint32_t>& initial)
{
    auto found = values.find(name);
    if (found != values.end()) {
        // The first effect that declared it gave the value; later effects see what was set since.
        if (found->second->type != type || found->second->arraySize != arraySize)
            return nullptr;
        return found->second;
    }
    auto value = std::make_shared<EffectParameterValue>();
    value->name = name;
    value->type = type;
    value->arraySize = arraySize;
    // An array size of 0 means one element. Missing initial words stay zero and surplus ones are
    // cut.
    value->words.assign(EffectParser::ElementBytes(type) / 4 * std::max(1u, arraySize), 0);
    std::copy_n(initial.begin(), std::min(initial.size(), value->words.size()), value->words.begin());
    values.emplace(name, value);
    return value;
}

std::shared_ptr<EffectParameterValue> EffectPool::Find(const std::string& name) const
{
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second;
}
