#pragma once

#include <cstdint>

#include "platform/gfx/GfxResult.h"

// How an include is named: "file" (local) or <file> (system).
enum GfxEffectIncludeType : uint32_t
{
    EffectIncludeLocal = 0,
    EffectIncludeSystem = 1,
};

// The include service an effect compilation asks for the files that `#include` lines name. Open
// answers the whole file's bytes, which stay valid until Close is called with the same pointer
// (S_OK); a file it cannot give answers a failure, and the compilation fails with the line of the
// include.
class GfxEffectInclude
{
public:
    virtual GfxResult Open(GfxEffectIncludeType type, const char* fileName, const void* parentData, const void** data,
                           uint32_t* bytes) = 0;
    virtual GfxResult Close(const void* data) = 0;

protected:
    GfxEffectInclude() = default;
    GfxEffectInclude(const GfxEffectInclude&) = default;
    GfxEffectInclude& operator=(const GfxEffectInclude&) = default;
    virtual ~GfxEffectInclude() = default;
};
