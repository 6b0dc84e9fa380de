/*
 * Feeds effect texts to GfxEffectParser::Parse and checks the declarations it returns or the file,
 * line and wording of its error. One long effect covers the successful path, a table of short
 * texts covers the errors, and MemoryIncludes serves include files from a map so that nested
 * includes need no disk. The last test cuts and overwrites a valid effect to show that any input
 * ends in a result or an error. Many expectations depend on line numbers, so adding or removing a
 * line in a test text means adjusting them.
 */
#include "platform/gfx/effect/GfxEffectParser.h"

#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/gfx/GfxTypes.h"

namespace {

// Include files from memory; counts what is open.
class MemoryIncludes : public GfxEffectInclude
{
public:
    std::map<std::string, std::string> files;
    // Goes up only for a successful Open and down for every Close, so 0 after a parse means that
    // each opened file was closed exactly once, also when the parse failed.
    int open = 0;
    std::vector<std::string> asked;

    // Hands out a pointer into the stored string instead of a copy, so an entry must not be
    // changed while a parse has it open. The tests change files only between parses.
    GfxResult Open(GfxEffectIncludeType /*type*/, const char* fileName, const void* /*parent*/, const void** data,
                   uint32_t* bytes) override
    {
        asked.push_back(fileName);
        auto found = files.find(fileName);
        if (found == files.end())
            return E_FAIL;
        ++open;
        *data = found->second.data();
        *bytes = static_cast<uint32_t>(found->second.size());
        return S_OK;
    }
    GfxResult Close(const void* /*data*/) override
    {
        --open;
        return S_OK;
    }
};

bool Parse(const std::string& text, GfxEffectSource* out, std::string* error, GfxEffectInclude* include = nullptr)
{
    // Errors in the main text therefore begin with "model.fx(", which the tests compare literally.
    return GfxEffectParser::Parse(text.data(), text.size(), "model.fx", include, out, error);
}

const char* kModelEffect = R"(// A lit, textured model.
shared float4x4 WorldViewProj;
shared texture tex0;
float4 Tint = {1, 0.5, 0.25};
float Weights[3] = {1, 2, 3};
bool Lit = true;
int Count = -2;

sampler2D Diffuse
{
    Texture = <tex0>;
    MinFilter = Linear; MagFilter = linear; MipFilter = POINT;
    AddressU = Clamp; AddressV = Wrap; BorderColor = 0xFF00FF00; MipMapLodBias = -0.5;
};

vertex ModelVS
{
    layout(location = ATTR_POSITION) in vec3 Position;
    void main() { if (true) { gl_Position = WorldViewProj * vec4(Position, 1.0); } } /* } */ // }
}

fragment ModelFS
{
    void main() { FragColor = texture(Diffuse, vec2(0.0)) * Tint; }
}

technique Best
{
    pass First
    {
        VertexProgram = ModelVS;
        FragmentProgram = ModelFS;
        zenable = false; CullMode = None; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
        ColorWriteEnable = Red | Blue; DepthBias = 0.5; AlphaRef = 0x80; StencilPass = Replace;
    }
    pass Second { VertexProgram = ModelVS; FragmentProgram = ModelFS; }
}
technique Fallback { pass Only { VertexProgram = ModelVS; FragmentProgram = ModelFS; } }
)";

TEST(GfxEffectParser, ReadsParametersSamplersProgramsAndTechniques)
{
    GfxEffectSource source;
    std::string error;
    ASSERT_TRUE(Parse(kModelEffect, &source, &error)) << error;

    // The sampler is not among the six; it has a list of its own. The order is that of the text,
    // and the indices below depend on it.
    ASSERT_EQ(source.parameters.size(), 6u);
    EXPECT_EQ(source.parameters[0].name, "WorldViewProj");
    EXPECT_EQ(source.parameters[0].type, GfxEffectValueType::Matrix);
    EXPECT_TRUE(source.parameters[0].shared);
    EXPECT_EQ(source.parameters[1].type, GfxEffectValueType::Texture);
    const GfxEffectParameterDecl& tint = source.parameters[2];
    EXPECT_FALSE(tint.shared);
    ASSERT_EQ(tint.initial.size(), 3u); // the fourth component stays 0
    // Initial values are kept as 32-bit patterns whatever their type. A float is copied back bit
    // by bit, true is 1, and -2 becomes 0xFFFFFFFE.
    float f;
    std::memcpy(&f, &tint.initial[1], 4);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(source.parameters[3].arraySize, 3u);
    EXPECT_EQ(source.parameters[4].initial, std::vector<uint32_t>{1});
    EXPECT_EQ(source.parameters[5].initial, std::vector<uint32_t>{static_cast<uint32_t>(-2)});
    EXPECT_EQ(source.parameters[4].place.line, 6u);

    ASSERT_EQ(source.samplers.size(), 1u);
    const GfxEffectSamplerDecl& sampler = source.samplers[0];
    EXPECT_EQ(sampler.texture, "tex0");
    const float bias = -0.5f;
    uint32_t biasBits;
    std::memcpy(&biasBits, &bias, 4);
    // Pairs of state and value in the order of the text; the comparison of the vectors includes
    // that order. The texture is not a pair here but is kept by name in the sampler's own field.
    const std::vector<std::pair<uint32_t, uint32_t>> samplerStates = {
        {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},   {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},  {D3DSAMP_MIPFILTER, D3DTEXF_POINT},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}, {D3DSAMP_BORDERCOLOR, 0xFF00FF00u},
        {D3DSAMP_MIPMAPLODBIAS, biasBits},
    };
    EXPECT_EQ(sampler.states, samplerStates);

    ASSERT_EQ(source.programs.size(), 2u);
    const GfxEffectProgramDecl& vs = source.programs[0];
    EXPECT_EQ(vs.stage, GfxEffectStage::Vertex);
    // The braces in the code and in its comments do not end the program early.
    EXPECT_NE(vs.code.find("vec4(Position, 1.0); } }"), std::string::npos);
    // The code starts after the brace on line 17, so its second line is line 18.
    EXPECT_EQ(vs.code.rfind("#line 17 0\n\n    layout", 0), 0u) << vs.code;
    // The identifiers belong to one program each: Tint occurs only in the fragment program, so the
    // vertex program must not list it.
    EXPECT_TRUE(std::count(vs.identifiers.begin(), vs.identifiers.end(), "WorldViewProj"));
    EXPECT_FALSE(std::count(vs.identifiers.begin(), vs.identifiers.end(), "Tint"));
    EXPECT_TRUE(std::count(source.programs[1].identifiers.begin(), source.programs[1].identifiers.end(), "Diffuse"));

    ASSERT_EQ(source.techniques.size(), 2u);
    const GfxEffectTechniqueDecl& best = source.techniques[0];
    EXPECT_EQ(best.name, "Best");
    ASSERT_EQ(best.passes.size(), 2u);
    EXPECT_EQ(best.passes[0].vertexProgram, "ModelVS");
    const float depthBias = 0.5f;
    uint32_t depthBits;
    std::memcpy(&depthBits, &depthBias, 4);
    // The two program assignments of the pass are not render states and do not appear. Red | Blue
    // is 1 | 4 = 5, and Replace is stencil operation 3.
    const std::vector<std::pair<uint32_t, uint32_t>> states = {
        {D3DRS_ZENABLE, 0},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_COLORWRITEENABLE, 5},
        {D3DRS_DEPTHBIAS, depthBits},
        {D3DRS_ALPHAREF, 0x80},
        {D3DRS_STENCILPASS, 3},
    };
    EXPECT_EQ(best.passes[0].renderStates, states);
    // The second pass sets nothing, and the states of the first are not carried over to it.
    EXPECT_TRUE(best.passes[1].renderStates.empty());
    EXPECT_EQ(source.techniques[1].passes[0].name, "Only");
}

struct ErrorCase
{
    const char* text;
    const char* message; // part of the error
    int line;
};

const char* kPrograms = "vertex V { void main() {} }\nfragment F { void main() {} }\n";

TEST(GfxEffectParser, ErrorsNameTheLine)
{
    const ErrorCase cases[] = {
        {"", "no technique", 1},
        {"float4 a;\nfloat4 a;\n", "'a' is declared twice", 2},
        {"float4 a\ntechnique T {}", "';' expected", 2},
        {"float3 v = {1, 2, 3, 4};", "too many initial values", 1},
        {"int n = 1.5;", "whole number expected", 1},
        {"float x[0];", "array size", 1},
        {"float x[100000];", "array size", 1},
        {"texture t = 1;", "no initial value", 1},
        {"vec4 x;", "unknown declaration 'vec4'", 1},
        {"float gfx_Thing;", "reserved", 1},
        {"\n\nsampler2D s { Texture = nothing; }", "not a texture parameter", 3},
        {"sampler2D s { MinFilter = Cubic; }", "unknown value 'Cubic'", 1},
        {"sampler2D s { Fancy = 1; }", "unknown sampler state 'Fancy'", 1},
        {"vertex V { void main() {\n\n", "no closing '}'", 1},
        {"vertex V {\n#version 330\n}", "no #version line", 2},
        {"technique T { }", "has no pass", 1},
        {"technique T { pass P { VertexProgram = V; } }", "unknown program 'V'", 1},
        {"vertex V { void main() {} }\ntechnique T {\n pass P {\n VertexProgram = V;\n } }", "no fragment program", 3},
        {"vertex V { void main() {} }\ntechnique T { pass P { FragmentProgram = V; } }", "not a fragment program", 2},
        {"technique T { pass P { ZEnabel = true; } }", "unknown render state 'ZEnabel'", 1},
        {"technique T { pass P { CullMode = Sideways; } }", "unknown value 'Sideways'", 1},
        {"technique T { pass P { DepthBias = ; } }", "value expected", 1},
        {"/* never closed\n\n", "comment without its end", 1},
        {"float x = 1e99999;", "bad number", 1},
        {"float x = 0x1FFFFFFFF;", "bad number", 1},
        {"float x; @", "unexpected character '@'", 1},
        {"#include \"missing.fxh\"\n", "cannot open include file 'missing.fxh'", 1},
        {"#include missing.fxh\n", "malformed #include", 1},
    };
    for (const ErrorCase& c : cases) {
        GfxEffectSource source;
        std::string error;
        std::string text = c.text;
        EXPECT_FALSE(Parse(text, &source, &error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        // rfind with position 0 matches only at the start, so this checks the file name and the
        // line at the head of the error, while the message may stand anywhere.
        EXPECT_EQ(error.rfind("model.fx(" + std::to_string(c.line) + "): error: ", 0), 0u) << c.text << " -> " << error;
    }
    // Two passes of one name, programs that exist: the error is on the second pass's line.
    std::string error;
    GfxEffectSource source;
    EXPECT_FALSE(Parse(std::string(kPrograms) + "technique T {\n pass P { VertexProgram = V; FragmentProgram = F; }\n"
                                                " pass P { VertexProgram = V; FragmentProgram = F; } }",
                       &source, &error));
    EXPECT_EQ(error, "model.fx(5): error: pass 'P' is declared twice");
}

TEST(GfxEffectParser, IncludesAreReadThroughTheServiceAndKeepTheirLines)
{
    MemoryIncludes includes;
    // The carriage returns check that a Windows line ending counts as one line and does not spoil
    // the #include.
    includes.files["common.fxh"] = "shared float4 LightDir;\r\n#include \"deeper.fxh\"\r\n";
    includes.files["deeper.fxh"] = "float Bad = ;\n";
    GfxEffectSource source;
    std::string error;
    EXPECT_FALSE(Parse("// top\n#include \"common.fxh\"\n", &source, &error, &includes));
    EXPECT_EQ(error.rfind("deeper.fxh(1): error: initial value expected", 0), 0u) << error;
    // The error arises two includes deep, so both files must be closed on the way out.
    EXPECT_EQ(includes.open, 0);

    // A program whose text spans an include carries #line directives for both files.
    includes.files["deeper.fxh"] = "float Extra;\n";
    includes.files["helper.glsl"] = "float helper() { return 1.0; }\n";
    const std::string text = std::string("#include \"common.fxh\"\nvertex V\n{\n#include <helper.glsl>\n"
                                         "void main() { gl_Position = vec4(helper()); }\n}\n"
                                         "fragment F { void main() {} }\n") +
                             "technique T { pass P { VertexProgram = V; FragmentProgram = F; } }\n";
    // The source object was already used for the failed parse above. The count of 4 files holds
    // only if nothing from that parse remains in it.
    ASSERT_TRUE(Parse(text, &source, &error, &includes)) << error;
    EXPECT_EQ(includes.open, 0);
    ASSERT_EQ(source.files.size(), 4u); // the effect, common, deeper from common, deeper from the program
    EXPECT_EQ(source.files[3], "helper.glsl");
    EXPECT_EQ(source.parameters.at(0).name, "LightDir");
    const std::string& code = source.programs.at(0).code;
    EXPECT_NE(code.find("#line 1 3\nfloat helper()"), std::string::npos) << code;
    EXPECT_NE(code.find("#line 5 0\nvoid main()"), std::string::npos) << code;

    // An include that includes itself stops at the nesting limit.
    includes.files["loop.fxh"] = "#include \"loop.fxh\"\n";
    // Every level keeps its file open while the next is read, so the nesting limit ends the
    // recursion and all these files must then be closed again.
    EXPECT_FALSE(Parse("#include \"loop.fxh\"\n", &source, &error, &includes));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
    EXPECT_EQ(includes.open, 0);
}

TEST(GfxEffectParser, DamagedDataGivesAnErrorNeverACrash)
{
    const std::string good = std::string(kPrograms) +
                             "float4 c = {1, 2};\nsampler2D s { MinFilter = Linear; }\n"
                             "technique T { pass P { VertexProgram = V; FragmentProgram = F; ZFunc = Less; } }\n";
    GfxEffectSource source;
    std::string error;
    ASSERT_TRUE(Parse(good, &source, &error)) << error;
    // Every cut of a valid file, and bytes flipped through it, parse or fail cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        // The result itself is not asserted, since some cuts are still valid: the last one merely
        // loses the final newline. The cut is passed as a size and no zero byte follows it, so the
        // parser has to go by the size.
        error.clear();
        if (!GfxEffectParser::Parse(good.data(), cut, "cut.fx", nullptr, &source, &error)) {
            EXPECT_EQ(error.rfind("cut.fx(", 0), 0u) << error;
        }
    }
    // The damage adds up: the text is never restored, so early rounds see a nearly valid effect
    // and later ones little but noise.
    std::string damaged = good;
    uint32_t seed = 7;
    for (int round = 0; round < 2000; ++round) {
        // Unsigned arithmetic wraps round, and with the fixed start every run makes the same 2000
        // changes. The first seed is 3429651764, whose top byte 0xCC is written; bytes outside
        // ASCII therefore occur as well.
        seed = seed * 1103515245u + 12345u;
        damaged[(seed >> 8) % damaged.size()] = static_cast<char>(seed >> 24);
        error.clear();
        if (!Parse(damaged, &source, &error)) {
            EXPECT_FALSE(error.empty());
        }
    }
    // A null text with a size other than zero must be refused before anything is read from it.
    EXPECT_FALSE(GfxEffectParser::Parse(nullptr, 10, "null.fx", nullptr, &source, &error));
}

} // namespace
