/*
 * Turns a parsed effect source into GLSL programs, parameters and techniques, then drives a device
 * through the passes of a chosen technique. Create parses and calls Build, which lays out
 * registers first because the programs record them, and builds programs before the techniques that
 * link them. Setters only change stored values and their versions; BeginPass sends the whole state
 * of a pass, and CommitChanges sends just what changed since. Calls must nest as SetTechnique,
 * Begin, BeginPass, EndPass, End, with the device state saved in Begin and put back in End. All
 * sending goes through the state manager when one is set, otherwise to the device.
 */
#include "platform/gfx/effect/GfxEffect.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// A handle is a tag in the high byte plus the index + 1 in the low 24 bits. The first parameter is
// 0x01000001 and the third technique 0x02000003, so neither kind can be taken for the other.
constexpr uint32_t kParameterTag = 0x01000000u;
constexpr uint32_t kTechniqueTag = 0x02000000u;
constexpr uint32_t kIndexMask = 0x00FFFFFFu;

// Gives null for a type that cannot be declared as a uniform, such as Texture. Build relies on
// that to leave such parameters out of the GLSL.
const char* GlslType(GfxEffectValueType type)
{
    switch (type) {
    case GfxEffectValueType::Bool:
        return "bool";
    case GfxEffectValueType::Int:
        return "int";
    case GfxEffectValueType::Float:
        return "float";
    case GfxEffectValueType::Float2:
        return "vec2";
    case GfxEffectValueType::Float3:
        return "vec3";
    case GfxEffectValueType::Float4:
        return "vec4";
    case GfxEffectValueType::Matrix:
        return "mat4";
    case GfxEffectValueType::Sampler2D:
        return "sampler2D";
    case GfxEffectValueType::SamplerCube:
        return "samplerCube";
    default:
        return nullptr;
    }
}

// What every vertex program has before the author's code: the attribute locations, the viewport
// the device sets, and the clip position of pre-transformed vertices (pixel centres as the
// graphics layer's rasterizer has them, at whole coordinates).
constexpr const char* kVertexPrelude = R"(#define ATTR_POSITION 0
#define ATTR_NORMAL 1
#define ATTR_COLOR0 2
#define ATTR_COLOR1 3
#define ATTR_TEXCOORD0 4
#define ATTR_TEXCOORD1 5
#define ATTR_TEXCOORD2 6
#define ATTR_TEXCOORD3 7
#define ATTR_TEXCOORD4 8
#define ATTR_TEXCOORD5 9
#define ATTR_TEXCOORD6 10
#define ATTR_TEXCOORD7 11
#define ATTR_BLENDWEIGHT 12
#define ATTR_BLENDINDICES 13
#define ATTR_TANGENT 14
#define ATTR_BINORMAL 15
uniform vec4 gfx_Viewport;
vec4 ScreenToClip(vec4 p)
{
    float w = p.w > 0.0 ? 1.0 / p.w : 1.0;
    vec2 ndc = vec2((p.x + 0.5 - gfx_Viewport.x) / gfx_Viewport.z * 2.0 - 1.0,
                    1.0 - (p.y + 0.5 - gfx_Viewport.y) / gfx_Viewport.w * 2.0);
    return vec4(ndc * w, p.z * w, w);
}
)";

// After the author's main: the graphics layer's clip convention (y up, z from 0 to w) into OpenGL's
// (z from -w to w), with y mirrored because the device keeps its pictures top-down.
constexpr const char* kVertexEpilogue = R"(
#undef main
void main()
{
    gfx_main();
    gl_Position = vec4(gl_Position.x, -gl_Position.y, 2.0 * gl_Position.z - gl_Position.w, gl_Position.w);
}
)";

// The author's code must write its colour to FragColor, because the epilogue reads the alpha from
// there. Functions 0 and 8 skip the test, and 1 discards every fragment. The comparison is done in
// whole steps of 0 to 255: an alpha of 0.5 becomes floor(127.5 + 0.5) = 128, which function 5
// keeps against a reference of 127 but not against 128.
constexpr const char* kFragmentPrelude = R"(layout(location = 0) out vec4 FragColor;
uniform vec4 gfx_AlphaTest;
)";

// The alpha test of the device's render states (function and reference in gfx_AlphaTest).
constexpr const char* kFragmentEpilogue = R"(
#undef main
void main()
{
    gfx_main();
    int f = int(gfx_AlphaTest.x + 0.5);
    if (f != 0 && f != 8) {
        float a = floor(clamp(FragColor.a, 0.0, 1.0) * 255.0 + 0.5);
        float r = gfx_AlphaTest.y;
        bool keep = f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r
                  : f == 6 ? a != r : f == 7 ? a >= r : false;
        if (!keep)
            discard;
    }
}
)";

// Checks the half-open range from..to. An empty range is not a number, so a message that starts
// with a colon or a bracket is not taken for a place.
bool IsDigits(const std::string& s, size_t from, size_t to)
{
    if (from >= to)
        return false;
    for (size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// Compiler messages name places as "file:line(col)" (Mesa) or "file(line)" (others), with the
// file as the number of our #line directives; they are put back into the effect's file names.
std::string RewriteLog(const std::string& log, const std::vector<std::string>& files)
{
    std::string out;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        if (end == std::string::npos)
            end = log.size();
        std::string line = log.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        const size_t paren = line.find('(');
        size_t fileEnd = std::string::npos;
        size_t lineStart = 0;
        size_t lineEnd = 0;
        if (colon != std::string::npos && paren != std::string::npos && colon < paren && IsDigits(line, 0, colon) &&
            IsDigits(line, colon + 1, paren)) {
            fileEnd = colon;
            lineStart = colon + 1;
            lineEnd = paren;
        } else if (paren != std::string::npos && IsDigits(line, 0, paren)) {
            const size_t close = line.find(')', paren);
            if (close != std::string::npos && IsDigits(line, paren + 1, close)) {
                fileEnd = paren;
                lineStart = paren + 1;
                lineEnd = close;
            }
        }
        if (fileEnd != std::string::npos) {
            const size_t file = std::stoul(line.substr(0, fileEnd));
            // A file number outside the table leaves the message as it was. Otherwise the text
            // after the next colon is kept, so both forms end up as "name(12): error: x"; the
            // column is dropped.
            if (file < files.size()) {
                size_t rest = line.find(':', lineEnd);
                rest = rest == std::string::npos ? line.size() : rest + 1;
                while (rest < line.size() && line[rest] == ' ')
                    ++rest;
                line = files[file] + "(" + line.substr(lineStart, lineEnd - lineStart) + "): " + line.substr(rest);
            }
        }
        // Blank lines are dropped, and each line kept ends in a newline even if the log's last one
        // did not.
        if (!line.empty())
            out += line + "\n";
    }
    return out;
}

} // namespace

// The order matters: RestoreState still sends through the state manager or the device, so it must
// run before either is released. Shaders and parameter values go before the pool and the device
// for the same reason. The null checks also let an object whose Build failed early be destroyed.
GfxEffect::~GfxEffect()
{
    if (saved)
        RestoreState();
    for (Program& p : programList)
        p.shader.Reset();
    parameters.clear();
    if (stateManager)
        stateManager->Release();
    if (pool)
        pool->Release();
    if (device)
        device->Release();
}

// Null data is accepted only with a size of 0. A parse error or a failed Build gives no effect,
// but a program that does not compile or link still gives one: its techniques are marked invalid
// and the messages arrive in errors together with D3D_OK.
GfxResult GfxEffect::Create(GfxDevice* device, const void* data, size_t size, const char* fileName,
                            GfxEffectInclude* include, uint32_t /*flags*/, GfxEffectPool* pool, GfxEffect** effect,
                            std::string* errors)
{
    if (!effect)
        return D3DERR_INVALIDCALL;
    *effect = nullptr;
    if (!device || (!data && size > 0))
        return D3DERR_INVALIDCALL;
    GfxEffectSource source;
    std::string error;
    if (!GfxEffectParser::Parse(data, size, fileName, include, &source, &error)) {
        if (errors)
            *errors = error;
        return E_FAIL;
    }
    auto* created = new GfxEffect();
    // Build takes its references to the device and the pool before it can fail, so a half-built
    // object is given up through Release, which lets the destructor return them.
    GfxResult r = created->Build(device, source, pool, errors);
    if (GfxFailed(r)) {
        created->Release();
        return r;
    }
    // This overwrites the caller's string on success too, leaving it empty when there was nothing
    // to report.
    if (errors)
        *errors = created->compileLog;
    *effect = created;
    return D3D_OK;
}

// Fails only on a shared parameter that does not match the pool or on too many registers.
// Everything else that goes wrong is written to compileLog and shows up as an invalid technique.
GfxResult GfxEffect::Build(GfxDevice* targetDevice, const GfxEffectSource& source, GfxEffectPool* effectPool,
                           std::string* errors)
{
    device = targetDevice;
    device->AddRef();
    // This is null when the device has no effect interface. The effect is still built and its
    // parameters can be used, but no technique becomes valid.
    programs = GfxEffectDevice::Of(device);
    pool = effectPool;
    if (pool)
        pool->AddRef();
    files = source.files;
    auto fail = [&](const std::string& message) {
        if (errors)
            *errors = message;
        return E_FAIL;
    };

    // Parameters: shared ones from the pool, registers in declaration order.
    uint32_t nextFloat = 0;
    uint32_t nextInt = 0;
    uint32_t nextBool = 0;
    for (const GfxEffectParameterDecl& decl : source.parameters) {
        Parameter p;
        p.shared = decl.shared;
        // A shared parameter without a pool gets a private value like any other, though its
        // description still reports it as shared.
        if (decl.shared && pool) {
            p.value = pool->Share(decl.name, decl.type, decl.arraySize, decl.initial);
            if (!p.value)
                return fail(files[decl.place.file] + "(" + std::to_string(decl.place.line) +
                            "): error: shared parameter '" + decl.name +
                            "' differs from the pool's parameter of that name");
        } else {
            p.value = std::make_shared<GfxEffectParameterValue>();
            p.value->name = decl.name;
            p.value->type = decl.type;
            p.value->arraySize = decl.arraySize;
            // Values are stored tightly packed in 4-byte words, without the padding registers
            // need; SendParameter adds that. Zero filling covers an initializer that is too short,
            // and the min below cuts one that is too long.
            p.value->words.assign(GfxEffectParser::ElementBytes(decl.type) / 4 * std::max(1u, decl.arraySize), 0);
            std::copy_n(decl.initial.begin(), std::min(decl.initial.size(), p.value->words.size()),
                        p.value->words.begin());
        }
        // An array size of 0 marks a parameter that is not an array, which still needs room for
        // one element.
        const uint32_t n = std::max(1u, decl.arraySize);
        // Each register set has its own counter. A Matrix, a Float3[2] and an Int declared in that
        // order get float registers 0 to 3, float registers 4 to 5 and int register 0. Textures
        // take no register, as they reach a program through a sampler.
        switch (decl.type) {
        case GfxEffectValueType::Texture:
            break;
        case GfxEffectValueType::Int:
            p.set = GfxEffectRegisterSet::Int;
            p.registerIndex = nextInt;
            p.registerCount = n;
            nextInt += n;
            break;
        case GfxEffectValueType::Bool:
            p.set = GfxEffectRegisterSet::Bool;
            p.registerIndex = nextBool;
            p.registerCount = n;
            nextBool += n;
            break;
        default:
            p.set = GfxEffectRegisterSet::Float;
            p.registerIndex = nextFloat;
            p.registerCount = decl.type == GfxEffectValueType::Matrix ? 4 * n : n;
            nextFloat += p.registerCount;
            break;
        }
        // Checked after each parameter so that the message names the one that went over.
        // SendParameter also depends on this limit, because its local register arrays have exactly
        // these sizes.
        if (nextFloat > kEffectFloatRegisters || nextInt > kEffectIntRegisters || nextBool > kEffectBoolRegisters)
            return fail(files[decl.place.file] + "(" + std::to_string(decl.place.line) +
                        "): error: the parameters need more constant registers than a program has");
        // Parameters, parameterNames and source.parameters share one index, which handles,
        // programs and samplers use as well. Skipping or reordering an entry here would break them
        // all.
        parameters.push_back(std::move(p));
        parameterNames.push_back(decl.name);
    }

    for (const GfxEffectSamplerDecl& decl : source.samplers) {
        Sampler s;
        s.decl = decl;
        // The texture name is resolved to a parameter index once, so that sending needs no lookup
        // by name. SendSampler takes a negative index as no texture.
        for (size_t i = 0; i < source.parameters.size(); ++i) {
            if (source.parameters[i].name == decl.texture)
                s.textureParameter = static_cast<int32_t>(i);
        }
        samplers.push_back(std::move(s));
    }

    // Programs: the GLSL with the declarations of what they read.
    for (const GfxEffectProgramDecl& decl : source.programs) {
        Program program;
        program.name = decl.name;
        program.stage = decl.stage;
        // A program declares only the parameters and samplers whose names occur in its code. The
        // same selection decides what BeginPass sends for it.
        const std::set<std::string> used(decl.identifiers.begin(), decl.identifiers.end());
        GfxEffectShaderDesc desc;
        desc.stage = decl.stage;
        desc.name = decl.name;
        std::string declarations;
        for (size_t i = 0; i < source.parameters.size(); ++i) {
            const GfxEffectParameterDecl& pd = source.parameters[i];
            const char* type = GlslType(pd.type);
            if (!type || !used.count(pd.name))
                continue;
            program.parameters.push_back(static_cast<uint32_t>(i));
            // A Float3 named tint with array size 2 gives "uniform vec3 tint[2];", and with size 0
            // "uniform vec3 tint;".
            declarations += std::string("uniform ") + type + " " + pd.name +
                            (pd.arraySize ? "[" + std::to_string(pd.arraySize) + "]" : std::string()) + ";\n";
            const Parameter& p = parameters[i];
            // This tells the device which registers feed the uniform of that name. They are the
            // same in every program that uses the parameter, because they were handed out for the
            // effect as a whole.
            desc.constants.push_back(
                GfxEffectConstant{pd.name, pd.type, pd.arraySize, p.set, p.registerIndex, p.registerCount});
        }
        for (size_t i = 0; i < source.samplers.size(); ++i) {
            const GfxEffectSamplerDecl& sd = source.samplers[i];
            if (!used.count(sd.name))
                continue;
            program.samplers.push_back(static_cast<uint32_t>(i));
            declarations += std::string("uniform ") + GlslType(sd.type) + " " + sd.name + ";\n";
            // A sampler's register is its index in the effect's sampler list, which is also the
            // texture stage SendSampler uses. Both programs of a pass therefore find a sampler at
            // the same stage.
            desc.constants.push_back(
                GfxEffectConstant{sd.name, sd.type, 0, GfxEffectRegisterSet::Sampler, static_cast<uint32_t>(i), 1});
        }
        const bool vertex = decl.stage == GfxEffectStage::Vertex;
        // The version line has to come first in GLSL, and the declarations must stand before the
        // code that uses them. The define renames the author's main to gfx_main; the epilogue
        // removes the define and adds the real main, which calls gfx_main and then adjusts its
        // result.
        desc.source = std::string("#version 330 core\n") + (vertex ? kVertexPrelude : kFragmentPrelude) + declarations +
                      "#define main gfx_main\n" + decl.code + (vertex ? kVertexEpilogue : kFragmentEpilogue);
        program.source = desc.source;
        if (programs) {
            std::string log;
            // A program that fails to compile stays in the list with a null shader, so the indices
            // of later programs hold and the remaining programs still get their messages into the
            // log.
            if (GfxFailed(programs->CreateShader(desc, program.shader.Put(), &log))) {
                program.shader.Reset();
                compileLog += "program '" + decl.name + "' does not compile:\n" + RewriteLog(log, files);
            }
        }
        programList.push_back(std::move(program));
    }

    auto programIndex = [&](const std::string& name) {
        for (size_t i = 0; i < programList.size(); ++i) {
            if (programList[i].name == name)
                return static_cast<uint32_t>(i);
        }
        return 0u; // the parser made sure it exists
    };
    for (const GfxEffectTechniqueDecl& decl : source.techniques) {
        Technique t;
        t.name = decl.name;
        // A technique is valid only if the device can run programs and each of its passes is
        // valid; one bad pass rules out the whole technique.
        t.valid = programs != nullptr;
        for (const GfxEffectPassDecl& pd : decl.passes) {
            Pass pass;
            pass.name = pd.name;
            pass.vertexProgram = programIndex(pd.vertexProgram);
            pass.fragmentProgram = programIndex(pd.fragmentProgram);
            pass.renderStates = pd.renderStates;
            // The set joins the samplers of both programs, so one used by both is sent once per
            // pass.
            std::set<uint32_t> used(programList[pass.vertexProgram].samplers.begin(),
                                    programList[pass.vertexProgram].samplers.end());
            used.insert(programList[pass.fragmentProgram].samplers.begin(),
                        programList[pass.fragmentProgram].samplers.end());
            pass.samplers.assign(used.begin(), used.end());
            GfxEffectShader* vs = programList[pass.vertexProgram].shader.Get();
            GfxEffectShader* fs = programList[pass.fragmentProgram].shader.Get();
            if (programs && vs && fs) {
                std::string log;
                // Two shaders that compile alone can still fail together, for instance when their
                // inputs and outputs do not match, so each pair is tried here instead of at the
                // first draw.
                const GfxResult linked = programs->ValidateShaders(vs, fs, &log);
                pass.valid = GfxSucceeded(linked);
                // Only E_FAIL is reported as a link error. Any other failure makes the pass
                // invalid without a message.
                if (!pass.valid && linked == E_FAIL)
                    compileLog += "technique '" + decl.name + "', pass '" + pd.name + "' does not link:\n" +
                                  RewriteLog(log, files);
            }
            t.valid = t.valid && pass.valid;
            t.passes.push_back(std::move(pass));
        }
        techniques.push_back(std::move(t));
    }
    // The zeros are placeholders. CommitChanges compares these entries only inside a pass, and
    // BeginPass has filled them in by then.
    sentVersions.assign(parameters.size(), 0);
    return D3D_OK;
}

// ---- Parameters ----

const GfxEffect::Parameter* GfxEffect::ParameterOf(GfxEffectHandle handle) const
{
    // A technique handle or a handle without a tag stops here.
    if ((handle & ~kIndexMask) != kParameterTag)
        return nullptr;
    // An index part of 0 wraps round to 0xFFFFFFFF, which the range check below then refuses.
    const uint32_t index = (handle & kIndexMask) - 1;
    return index < parameters.size() ? &parameters[index] : nullptr;
}

// Parameters have no members, so any parent handle gives no result.
GfxEffectHandle GfxEffect::GetParameter(GfxEffectHandle parent, uint32_t index) const
{
    if (parent != kNoEffectHandle || index >= parameters.size())
        return kNoEffectHandle;
    return kParameterTag | (index + 1);
}

// Compares the names one by one with case respected, so callers that set a value often do better
// to keep the handle.
GfxEffectHandle GfxEffect::GetParameterByName(GfxEffectHandle parent, const char* name) const
{
    if (parent != kNoEffectHandle || !name)
        return kNoEffectHandle;
    for (size_t i = 0; i < parameterNames.size(); ++i) {
        if (parameterNames[i] == name)
            return kParameterTag | static_cast<uint32_t>(i + 1);
    }
    return kNoEffectHandle;
}

GfxResult GfxEffect::GetParameterDesc(GfxEffectHandle parameter, GfxEffectParameterDesc* desc) const
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !desc)
        return D3DERR_INVALIDCALL;
    desc->Name = p->value->name;
    desc->Type = p->value->type;
    desc->Elements = p->value->arraySize;
    // This is the size of the whole value with all array elements, and the most that SetValue and
    // GetValue accept.
    desc->Bytes = static_cast<uint32_t>(p->value->words.size() * 4);
    desc->Shared = p->shared;
    return D3D_OK;
}

// All numeric setters write through here. Fewer bytes than the parameter holds are fine and leave
// the rest unchanged; zero bytes or too many are refused. Raising the version is what makes
// CommitChanges send the value again. It lies in the value itself, so other effects sharing it
// through a pool notice the write as well.
GfxResult GfxEffect::Touch(GfxEffectHandle handle, const void* data, uint32_t bytes, bool numeric)
{
    const Parameter* p = ParameterOf(handle);
    if (!p || !data || (numeric && p->value->type == GfxEffectValueType::Texture))
        return D3DERR_INVALIDCALL;
    if (bytes > p->value->words.size() * 4 || bytes == 0)
        return D3DERR_INVALIDCALL;
    std::memcpy(p->value->words.data(), data, bytes);
    ++p->value->version;
    return D3D_OK;
}

// Copies the bytes as they are, so the caller must supply the parameter's own type: an int written
// to a Float parameter would be read as a bit pattern.
GfxResult GfxEffect::SetValue(GfxEffectHandle parameter, const void* data, uint32_t bytes)
{
    return Touch(parameter, data, bytes, true);
}

// A smaller buffer gets the leading bytes, while asking for more than the parameter holds is an
// error and not a short read.
GfxResult GfxEffect::GetValue(GfxEffectHandle parameter, void* data, uint32_t bytes) const
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !data || bytes > p->value->words.size() * 4)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, p->value->words.data(), bytes);
    return D3D_OK;
}

GfxResult GfxEffect::SetBool(GfxEffectHandle parameter, bool value)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p)
        return D3DERR_INVALIDCALL;
    // Bool and Int parameters store integers and the others floats, so the value is converted to
    // the stored form first. Only one word is written: on a vector or an array, just the first
    // component changes.
    if (p->value->type == GfxEffectValueType::Bool || p->value->type == GfxEffectValueType::Int) {
        const int32_t v = value ? 1 : 0;
        return Touch(parameter, &v, 4, true);
    }
    const float v = value ? 1.0f : 0.0f;
    return Touch(parameter, &v, 4, true);
}

GfxResult GfxEffect::SetInt(GfxEffectHandle parameter, int32_t value)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p)
        return D3DERR_INVALIDCALL;
    if (p->value->type == GfxEffectValueType::Bool || p->value->type == GfxEffectValueType::Int) {
        // A Bool is kept as 0 or 1. Setting 7 stores 1 in a Bool, 7 in an Int and 7.0 in a Float.
        const int32_t v = p->value->type == GfxEffectValueType::Bool ? (value != 0) : value;
        return Touch(parameter, &v, 4, true);
    }
    const auto v = static_cast<float>(value);
    return Touch(parameter, &v, 4, true);
}

GfxResult GfxEffect::SetFloat(GfxEffectHandle parameter, float value)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p)
        return D3DERR_INVALIDCALL;
    if (p->value->type == GfxEffectValueType::Bool || p->value->type == GfxEffectValueType::Int) {
        // A Bool tests against zero, while an Int drops the fraction: 0.5 gives 1 in a Bool but 0
        // in an Int, and 2.9 gives 2.
        const int32_t v = p->value->type == GfxEffectValueType::Bool ? (value != 0.0f) : static_cast<int32_t>(value);
        return Touch(parameter, &v, 4, true);
    }
    return Touch(parameter, &value, 4, true);
}

GfxResult GfxEffect::SetVector(GfxEffectHandle parameter, const float value[4])
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !value)
        return D3DERR_INVALIDCALL;
    // Only as many components as the type has are taken, so a Float2 uses value[0] and value[1].
    // In an array this sets the first element only.
    const uint32_t bytes = std::min<uint32_t>(16, GfxEffectParser::ElementBytes(p->value->type));
    if (p->value->type == GfxEffectValueType::Bool || p->value->type == GfxEffectValueType::Int ||
        p->value->type == GfxEffectValueType::Matrix)
        return D3DERR_INVALIDCALL;
    return Touch(parameter, value, bytes, true);
}

GfxResult GfxEffect::SetMatrix(GfxEffectHandle parameter, const GfxMatrix* value)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !value || p->value->type != GfxEffectValueType::Matrix)
        return D3DERR_INVALIDCALL;
    // The 64 bytes are 16 floats. For an array of matrices only the first is set; SetFloatArray or
    // SetValue can write more.
    return Touch(parameter, value->m, 64, true);
}

// The count is in floats, not elements, and the floats are packed: a Float3[2] takes 6. Matrices
// may be filled this way too.
GfxResult GfxEffect::SetFloatArray(GfxEffectHandle parameter, const float* values, uint32_t count)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !values || p->value->type == GfxEffectValueType::Bool || p->value->type == GfxEffectValueType::Int)
        return D3DERR_INVALIDCALL;
    return Touch(parameter, values, count * 4, true);
}

GfxResult GfxEffect::SetTexture(GfxEffectHandle parameter, GfxBaseTexture* texture)
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || p->value->type != GfxEffectValueType::Texture)
        return D3DERR_INVALIDCALL;
    // Null is allowed and clears the texture. The value takes its own reference and raises its
    // version.
    p->value->SetTexture(texture);
    return D3D_OK;
}

GfxResult GfxEffect::GetTexture(GfxEffectHandle parameter, GfxBaseTexture** texture) const
{
    const Parameter* p = ParameterOf(parameter);
    if (!p || !texture || p->value->type != GfxEffectValueType::Texture)
        return D3DERR_INVALIDCALL;
    *texture = p->value->texture;
    // The caller gets a reference of its own and must release it. A parameter without a texture
    // gives null and still succeeds.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

// ---- Techniques ----

const GfxEffect::Technique* GfxEffect::TechniqueOf(GfxEffectHandle handle) const
{
    if ((handle & ~kIndexMask) != kTechniqueTag)
        return nullptr;
    const uint32_t index = (handle & kIndexMask) - 1;
    return index < techniques.size() ? &techniques[index] : nullptr;
}

GfxEffectHandle GfxEffect::GetTechnique(uint32_t index) const
{
    return index < techniques.size() ? kTechniqueTag | (index + 1) : kNoEffectHandle;
}

GfxEffectHandle GfxEffect::GetTechniqueByName(const char* name) const
{
    if (!name)
        return kNoEffectHandle;
    for (size_t i = 0; i < techniques.size(); ++i) {
        if (techniques[i].name == name)
            return kTechniqueTag | static_cast<uint32_t>(i + 1);
    }
    return kNoEffectHandle;
}

GfxResult GfxEffect::GetTechniqueDesc(GfxEffectHandle technique, GfxEffectTechniqueDesc* desc) const
{
    const Technique* t = TechniqueOf(technique);
    if (!t || !desc)
        return D3DERR_INVALIDCALL;
    desc->Name = t->name;
    desc->Passes = static_cast<uint32_t>(t->passes.size());
    return D3D_OK;
}

// Returns the result worked out in Build, without asking the device again.
GfxResult GfxEffect::ValidateTechnique(GfxEffectHandle technique) const
{
    const Technique* t = TechniqueOf(technique);
    if (!t)
        return D3DERR_INVALIDCALL;
    return t->valid ? D3D_OK : E_FAIL;
}

GfxResult GfxEffect::FindNextValidTechnique(GfxEffectHandle after, GfxEffectHandle* next) const
{
    if (!next)
        return D3DERR_INVALIDCALL;
    *next = kNoEffectHandle;
    // Passing no handle starts the search at the first technique. When no further valid one
    // exists, the call still succeeds and next stays at no handle, so callers must test the handle
    // and not the result.
    uint32_t start = 0;
    if (after != kNoEffectHandle) {
        if (!TechniqueOf(after))
            return D3DERR_INVALIDCALL;
        // The low bits already hold the index + 1: after technique 0, handle 0x02000001, the
        // search starts at 1.
        start = after & kIndexMask; // the index after it
    }
    for (uint32_t i = start; i < techniques.size(); ++i) {
        if (techniques[i].valid) {
            *next = kTechniqueTag | (i + 1);
            return D3D_OK;
        }
    }
    return D3D_OK;
}

GfxResult GfxEffect::SetTechnique(GfxEffectHandle technique)
{
    // The technique cannot change between Begin and End, because BeginPass and CommitChanges look
    // up their pass in the current one and the saved state was gathered for it.
    if (!TechniqueOf(technique) || begun)
        return D3DERR_INVALIDCALL;
    currentTechnique = technique;
    return D3D_OK;
}

// ---- Sending ----

GfxResult GfxEffect::SendRenderState(uint32_t state, uint32_t value)
{
    const auto s = static_cast<GfxRenderState>(state);
    // With a state manager set, the device is not called from here; passing the state on is left
    // to the manager. The other Send methods do the same.
    return stateManager ? stateManager->SetRenderState(s, value) : device->SetRenderState(s, value);
}

GfxResult GfxEffect::SendSamplerState(uint32_t stage, uint32_t type, uint32_t value)
{
    const auto t = static_cast<GfxSamplerState>(type);
    return stateManager ? stateManager->SetSamplerState(stage, t, value) : device->SetSamplerState(stage, t, value);
}

GfxResult GfxEffect::SendTexture(uint32_t stage, GfxBaseTexture* texture)
{
    return stateManager ? stateManager->SetTexture(stage, texture) : device->SetTexture(stage, texture);
}

// The fragment program takes the device's pixel shader slot. If the vertex shader is refused, the
// pixel shader is not touched.
GfxResult GfxEffect::SendShaders(GfxEffectShader* vertex, GfxEffectShader* fragment)
{
    if (stateManager) {
        GfxResult r = stateManager->SetVertexShader(vertex);
        return GfxFailed(r) ? r : stateManager->SetPixelShader(fragment);
    }
    if (!programs)
        return D3DERR_INVALIDCALL;
    GfxResult r = programs->SetVertexShader(vertex);
    return GfxFailed(r) ? r : programs->SetPixelShader(fragment);
}

// Unpacks a stored value into registers for one stage. The direct calls on programs need no null
// check, since Begin accepts only a valid technique and none is valid without programs.
GfxResult GfxEffect::SendParameter(uint32_t index, GfxEffectStage stage)
{
    const Parameter& p = parameters[index];
    const GfxEffectParameterValue& v = *p.value;
    const bool vertex = stage == GfxEffectStage::Vertex;
    const uint32_t n = std::max(1u, v.arraySize);
    switch (p.set) {
    case GfxEffectRegisterSet::Float: {
        // A float register has four components, and those a value does not fill stay zero.
        float registers[kEffectFloatRegisters * 4] = {};
        if (v.type == GfxEffectValueType::Matrix) {
            // A matrix is already four full registers for each element, so it can be copied in one
            // piece.
            std::memcpy(registers, v.words.data(), v.words.size() * 4);
        } else {
            const uint32_t components = GfxEffectParser::ElementBytes(v.type) / 4;
            // A Float3[2] puts words 0 to 2 at floats 0 to 2 and words 3 to 5 at floats 4 to 6,
            // leaving floats 3 and 7 zero.
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(registers + i * 4, v.words.data() + i * components, components * 4);
        }
        if (stateManager)
            return vertex ? stateManager->SetVertexShaderConstantF(p.registerIndex, registers, p.registerCount)
                          : stateManager->SetPixelShaderConstantF(p.registerIndex, registers, p.registerCount);
        return vertex ? programs->SetVertexShaderConstantF(p.registerIndex, registers, p.registerCount)
                      : programs->SetPixelShaderConstantF(p.registerIndex, registers, p.registerCount);
    }
    case GfxEffectRegisterSet::Int: {
        // An int register is four ints wide as well. Each element goes into the first one: element
        // 1 lands at index 4.
        int32_t registers[kEffectIntRegisters * 4] = {};
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(registers + i * 4, v.words.data() + i, 4);
        if (stateManager)
            return vertex ? stateManager->SetVertexShaderConstantI(p.registerIndex, registers, n)
                          : stateManager->SetPixelShaderConstantI(p.registerIndex, registers, n);
        return vertex ? programs->SetVertexShaderConstantI(p.registerIndex, registers, n)
                      : programs->SetPixelShaderConstantI(p.registerIndex, registers, n);
    }
    case GfxEffectRegisterSet::Bool: {
        // Bool registers are one word each, so the packed words fit without spreading.
        int32_t registers[kEffectBoolRegisters] = {};
        std::memcpy(registers, v.words.data(), n * 4);
        if (stateManager)
            return vertex ? stateManager->SetVertexShaderConstantB(p.registerIndex, registers, n)
                          : stateManager->SetPixelShaderConstantB(p.registerIndex, registers, n);
        return vertex ? programs->SetVertexShaderConstantB(p.registerIndex, registers, n)
                      : programs->SetPixelShaderConstantB(p.registerIndex, registers, n);
    }
    default:
        return D3D_OK;
    }
}

GfxResult GfxEffect::SendSampler(uint32_t index)
{
    const Sampler& s = samplers[index];
    GfxBaseTexture* texture =
        s.textureParameter >= 0 ? parameters[static_cast<size_t>(s.textureParameter)].value->texture : nullptr;
    // The index serves as the texture stage. A null texture is sent too, so that a texture bound
    // earlier does not stay on this stage.
    GfxResult r = SendTexture(index, texture);
    for (const auto& [type, value] : s.decl.states) {
        if (GfxFailed(r))
            break;
        r = SendSamplerState(index, type, value);
    }
    return r;
}

// Records what any pass of the technique may change, so one save in Begin covers all passes. The
// values are read from the device even when a state manager is set. Shader constants are not saved
// and keep the effect's values after End.
void GfxEffect::SaveState(const Technique& technique, uint32_t flags)
{
    saved = std::make_unique<SavedState>();
    std::set<uint32_t> states;
    std::set<uint32_t> stages;
    for (const Pass& pass : technique.passes) {
        for (const auto& rs : pass.renderStates)
            states.insert(rs.first);
        stages.insert(pass.samplers.begin(), pass.samplers.end());
    }
    for (uint32_t state : states) {
        uint32_t value = 0;
        // A state the device cannot report is left out, and RestoreState will not touch it.
        if (GfxSucceeded(device->GetRenderState(static_cast<GfxRenderState>(state), &value)))
            saved->renderStates.emplace_back(state, value);
    }
    // This flag leaves out the textures as well as the sampler states.
    if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
        for (uint32_t stage : stages) {
            GfxBaseTexture* texture = nullptr;
            // A null texture is recorded too, so that restoring empties the stage again. Any
            // reference received here is held until RestoreState.
            if (GfxSucceeded(device->GetTexture(stage, &texture)))
                saved->textures.emplace_back(stage, texture);
            for (const auto& st : samplers[stage].decl.states) {
                uint32_t value = 0;
                if (GfxSucceeded(device->GetSamplerState(stage, static_cast<GfxSamplerState>(st.first), &value)))
                    saved->samplerStates.emplace_back(stage, st.first, value);
            }
        }
    }
    if (!(flags & D3DXFX_DONOTSAVESHADERSTATE) && programs) {
        // The shaders flag is needed because null is a valid saved shader: it tells "no shader was
        // set" from "shaders were not saved".
        saved->shaders = true;
        programs->GetVertexShader(&saved->vertexShader);
        programs->GetPixelShader(&saved->pixelShader);
    }
}

void GfxEffect::RestoreState()
{
    // Moving the saved state out first means a second call finds nothing and releases nothing
    // twice. It is also empty when Begin was told not to save.
    std::unique_ptr<SavedState> s = std::move(saved);
    if (!s)
        return;
    for (const auto& [state, value] : s->renderStates)
        SendRenderState(state, value);
    for (const auto& [stage, type, value] : s->samplerStates)
        SendSamplerState(stage, type, value);
    for (auto& [stage, texture] : s->textures) {
        // The texture is set before the saved reference is dropped, as that may be the last one.
        // The shaders below follow the same order.
        SendTexture(stage, texture);
        if (texture)
            texture->Release();
    }
    if (s->shaders) {
        SendShaders(s->vertexShader, s->pixelShader);
        if (s->vertexShader)
            s->vertexShader->Release();
        if (s->pixelShader)
            s->pixelShader->Release();
    }
}

// ---- Drawing ----

GfxResult GfxEffect::Begin(uint32_t* passes, uint32_t flags)
{
    // Begin sends nothing to the device; it checks the technique, saves the state and opens the
    // effect for BeginPass.
    const Technique* t = TechniqueOf(currentTechnique);
    if (!t || begun)
        return D3DERR_INVALIDCALL;
    if (!t->valid)
        return E_FAIL;
    // The state has to be saved before the first pass overwrites it.
    if (!(flags & D3DXFX_DONOTSAVESTATE))
        SaveState(*t, flags);
    begun = true;
    if (passes)
        *passes = static_cast<uint32_t>(t->passes.size());
    return D3D_OK;
}

// Sends everything the pass needs, whether or not it changed, so passes may be run in any order.
// If a call fails, the pass is not opened and what was already sent stays set until End restores
// it.
GfxResult GfxEffect::BeginPass(uint32_t pass)
{
    const Technique* t = TechniqueOf(currentTechnique);
    if (!t || !begun || inPass || pass >= t->passes.size())
        return D3DERR_INVALIDCALL;
    const Pass& p = t->passes[pass];
    GfxResult r = D3D_OK;
    for (const auto& [state, value] : p.renderStates) {
        r = SendRenderState(state, value);
        if (GfxFailed(r))
            return r;
    }
    for (uint32_t sampler : p.samplers) {
        r = SendSampler(sampler);
        if (GfxFailed(r))
            return r;
    }
    const Program& vs = programList[p.vertexProgram];
    const Program& fs = programList[p.fragmentProgram];
    r = SendShaders(vs.shader.Get(), fs.shader.Get());
    if (GfxFailed(r))
        return r;
    // Vertex and fragment constants are set by separate calls, so a parameter used by both
    // programs is sent twice.
    for (const Program* program : {&vs, &fs}) {
        for (uint32_t index : program->parameters) {
            r = SendParameter(index, program->stage);
            if (GfxFailed(r))
                return r;
        }
    }
    // Versions are noted for all parameters, even those this pass does not use. That is enough,
    // because the next BeginPass sends its own in full.
    for (size_t i = 0; i < parameters.size(); ++i)
        sentVersions[i] = parameters[i].value->version;
    inPass = true;
    currentPass = pass;
    return D3D_OK;
}

// Needed after setting parameters inside an open pass, as the setters alone do not reach the
// device. Render states, sampler states and shaders cannot change during a pass and are not sent
// again.
GfxResult GfxEffect::CommitChanges()
{
    const Technique* t = TechniqueOf(currentTechnique);
    if (!t || !inPass)
        return D3DERR_INVALIDCALL;
    const Pass& p = t->passes[currentPass];
    GfxResult r = D3D_OK;
    for (uint32_t sampler : p.samplers) {
        const int32_t texture = samplers[sampler].textureParameter;
        // Only the texture is sent for a sampler whose parameter has a new version. Setting the
        // same texture again counts as a change, since versions are compared and not pointers.
        if (texture >= 0 &&
            parameters[static_cast<size_t>(texture)].value->version != sentVersions[static_cast<size_t>(texture)]) {
            r = SendTexture(sampler, parameters[static_cast<size_t>(texture)].value->texture);
            if (GfxFailed(r))
                return r;
        }
    }
    for (const Program* program : {&programList[p.vertexProgram], &programList[p.fragmentProgram]}) {
        for (uint32_t index : program->parameters) {
            // The version also differs when another effect wrote a parameter shared through the
            // pool.
            if (parameters[index].value->version != sentVersions[index]) {
                r = SendParameter(index, program->stage);
                if (GfxFailed(r))
                    return r;
            }
        }
    }
    // Reached only when all calls succeeded. After a failure the old versions stay, so the next
    // call tries the changes again.
    for (size_t i = 0; i < parameters.size(); ++i)
        sentVersions[i] = parameters[i].value->version;
    return D3D_OK;
}

GfxResult GfxEffect::EndPass()
{
    if (!inPass)
        return D3DERR_INVALIDCALL;
    // The pass's states stay on the device until the next pass or End replaces them.
    inPass = false;
    return D3D_OK;
}

GfxResult GfxEffect::End()
{
    if (!begun)
        return D3DERR_INVALIDCALL;
    // A pass still open is closed here, so End may be called without EndPass.
    inPass = false;
    begun = false;
    // This does nothing when Begin was told not to save.
    RestoreState();
    return D3D_OK;
}

// ---- Device ----

GfxResult GfxEffect::SetStateManager(GfxEffectStateHook* manager)
{
    // Taking the new reference first keeps the manager alive when the same one is set again. Null
    // sends later calls to the device directly. A change between Begin and End means the state is
    // restored through the new manager.
    if (manager)
        manager->AddRef();
    if (stateManager)
        stateManager->Release();
    stateManager = manager;
    return D3D_OK;
}

GfxResult GfxEffect::GetStateManager(GfxEffectStateHook** manager) const
{
    if (!manager)
        return D3DERR_INVALIDCALL;
    *manager = stateManager;
    // The caller owns this reference; without a manager the result is null and the call still
    // succeeds.
    if (stateManager)
        stateManager->AddRef();
    return D3D_OK;
}

GfxResult GfxEffect::OnLostDevice()
{
    // Ending an open effect releases the saved textures and shaders, which would otherwise be held
    // while the device is lost. The effect's own shaders are kept.
    if (begun)
        End();
    return D3D_OK;
}

GfxResult GfxEffect::OnResetDevice()
{
    // Nothing has to be sent here, because the next BeginPass sends its whole pass again.
    return D3D_OK;
}

// Gives the caller a reference of its own to release.
GfxResult GfxEffect::GetDevice(GfxDevice** out) const
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = device;
    device->AddRef();
    return D3D_OK;
}

// Returns the full GLSL given to the compiler, with prelude and epilogue, even for a program that
// failed to compile. An unknown or null name gives an empty string.
std::string GfxEffect::ProgramSource(const char* name) const
{
    for (const Program& p : programList) {
        if (name && p.name == name)
            return p.source;
    }
    return {};
}
