// Fuzzes the effect file parser with the bytes of one ".fx" file. Includes are answered from the
// same bytes (a file that includes itself, at any depth), so nesting and line mapping are fuzzed
// too. A file that parses must be consistent: every pass names programs of its stages.

#include "platform/gfx/effect/GfxEffectParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class SelfInclude : public GfxEffectInclude
{
public:
    SelfInclude(const uint8_t* bytes, size_t size) : data(bytes), length(size) {}

    GfxResult Open(GfxEffectIncludeType /*type*/, const char* fileName, const void* /*parent*/, const void** out,
                   uint32_t* bytes) override
    {
        if (std::string(fileName) == "missing.fxh")
            return E_FAIL;
        ++open;
        *out = data;
        *bytes = static_cast<uint32_t>(length);
        return S_OK;
    }
    GfxResult Close(const void* /*data*/) override
    {
        --open;
        return S_OK;
    }

    int open = 0;

private:
    const uint8_t* data;
    size_t length;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelfInclude include(data, size);
    GfxEffectSource source;
    std::string error;
    const bool ok = GfxEffectParser::Parse(data, size, "fuzz.fx", &include, &source, &error);
    if (include.open != 0)
        std::abort(); // every include opened is closed
    if (!ok) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const GfxEffectTechniqueDecl& technique : source.techniques) {
        if (technique.passes.empty())
            std::abort();
        for (const GfxEffectPassDecl& pass : technique.passes) {
            bool vertex = false;
            bool fragment = false;
            for (const GfxEffectProgramDecl& program : source.programs) {
                vertex = vertex || (program.name == pass.vertexProgram && program.stage == GfxEffectStage::Vertex);
                fragment =
                    fragment || (program.name == pass.fragmentProgram && program.stage == GfxEffectStage::Fragment);
            }
            if (!vertex || !fragment)
                std::abort();
        }
    }
    for (const GfxEffectParameterDecl& p : source.parameters) {
        if (p.initial.size() * 4 > GfxEffectParser::ElementBytes(p.type) * std::max(1u, p.arraySize))
            std::abort();
    }
    return 0;
}
