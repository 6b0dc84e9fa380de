/*
 * Turns definition files into a list and a name from that list into a live effect. Load parses
 * each file into one entry; CreateEffects searches the entries in order, matches the name, then
 * looks the "Type" value up in a small table of creator functions. Each creator makes the object
 * through the object table and then initialises it from the definition's properties. The order of
 * the entries matters, because the first one that fits wins.
 */
#include "engine/effects/EffectLibrary.h"

#include <memory>
#include <string>
#include <utility>

#include "core/base/ObjectTable.h"
#include "core/base/ClassTable.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/text/PathUtils.h"
#include "core/text/StringList.h"
#include "core/text/TextUtils.h"
#include "engine/effects/Effect.h"
#include "engine/effects/LightEffect.h"
#include "engine/effects/ParticleEmitter.h"
#include "engine/effects/SoundEffect.h"

namespace {

Effect* CreateParticles(const PropertyBag& properties, const Vec3& position, const Vec3& direction)
{
    // The cast is unchecked, so the class id asked for and the type cast to must stay a matching
    // pair.
    auto* effect = static_cast<ParticleEmitter*>(ObjectTable::Get().CreateObject(ClassIds::ParticleEmitter));
    if (effect)
        effect->Init(properties, position, direction);
    return effect;
}

Effect* CreateLight(const PropertyBag& properties, const Vec3& position, const Vec3& direction)
{
    auto* effect = static_cast<LightEffect*>(ObjectTable::Get().CreateObject(ClassIds::LightEffect));
    if (effect)
        effect->Init(properties, position, direction);
    return effect;
}

Effect* CreateSound(const PropertyBag& properties, const Vec3& position, const Vec3&)
{
    // A sound has no use for the direction; the unnamed parameter is there so that the function
    // fits the table's signature.
    auto* effect = static_cast<SoundEffect*>(ObjectTable::Get().CreateObject(ClassIds::SoundEffect));
    if (effect)
        effect->Init(properties, position);
    return effect;
}

// The kinds of effect a definition's "Type" names; a kind without its class yet makes nothing.
struct EffectKind
{
    const char* type;
    Effect* (*create)(const PropertyBag& properties, const Vec3& position, const Vec3& direction);
};

constexpr EffectKind kKinds[] = {
    {"Particle", CreateParticles},
    {"Light", CreateLight},
    {"Sound", CreateSound},
};

} // namespace

bool EffectLibrary::Load()
{
    // Emptying first keeps a second Load from doubling the entries.
    Clear();
    DataFileSystem* files = DataFileSystem::Get();
    // Without a file system the library stays empty, and that still counts as success.
    if (!files)
        return true;
    StringList list;
    files->ListFiles(FileKindText, kFolder, list);
    for (const std::string& path : list) {
        std::unique_ptr<MemoryDataStream> stream = files->Open(path, false);
        if (!stream)
            continue;
        // Read appends, so each file needs a fresh definition; pairs read before a bad line are
        // dropped with it.
        EffectDefinition definition;
        if (!EffectDefinition::Read(*stream, definition.properties))
            continue;
        definition.name = FileTitle(path);
        definitions.push_back(std::move(definition));
    }
    return true;
}

void EffectLibrary::Clear()
{
    definitions.clear();
}

void EffectLibrary::Add(EffectDefinition definition)
{
    definitions.push_back(std::move(definition));
}

Effect* EffectLibrary::CreateEffects(std::string_view name, const Vec3& position, const Vec3& direction)
{
    // With two entries of one name, the first of type "Smoke" and the second of type "particle",
    // the first matches no kind and the second makes the emitter. Once a kind matches, its result
    // is returned even when null.
    for (const EffectDefinition& definition : definitions) {
        if (!EqualsNoCase(definition.name, name))
            continue;
        std::string type;
        definition.properties.GetString("Type", type, "");
        for (const EffectKind& kind : kKinds) {
            if (EqualsNoCase(type, kind.type))
                return kind.create ? kind.create(definition.properties, position, direction) : nullptr;
        }
        // Another type: a later definition of the same name may still fit.
    }
    return nullptr;
}
