/*
 * Turns the text of an effect file into a GfxEffectSource in two passes. Preprocessor first splits
 * the bytes into lines, puts the lines of included files in place of the include lines and notes
 * the file and line each one came from. Parser then joins these lines into one string and reads
 * declarations from it by recursive descent, one token ahead. Both share the file list and the
 * error text, so an offset in the joined string can be reported as a place in a file. The first
 * error ends the parse. A texture or program must be declared above its use.
 */
#include "platform/gfx/effect/GfxEffectParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <set>

#include "platform/gfx/GfxTypes.h"

namespace {

// ---- Names of states and values ----

enum class ValueKind
{
    Bool,
    // Has no names of its own in kValueNames: besides true and false it takes whole numbers.
    Int,
    // The number is stored as the bit pattern of a float, see StateValue.
    Float,
    Compare,
    Blend,
    BlendOp,
    Cull,
    Fill,
    Shade,
    StencilOp,
    // The one kind whose names can be joined with |.
    ColorMask,
    Address,
    Filter,
};

// Ties a name in the effect text to the device's state number and to the kind that decides which
// values it takes. The names are string literals, so a pointer to one stays valid for the whole
// run.
struct StateName
{
    const char* name;
    uint32_t state;
    ValueKind kind;
};

// Searched from the front, by name when a pass is parsed and by number in RenderStateName; a
// number listed twice would be reported under its first name. A state whose values have names also
// needs rows of its kind in kValueNames.
constexpr StateName kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE, ValueKind::Bool},
    {"FillMode", D3DRS_FILLMODE, ValueKind::Fill},
    {"ShadeMode", D3DRS_SHADEMODE, ValueKind::Shade},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, ValueKind::Bool},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, ValueKind::Bool},
    {"LastPixel", D3DRS_LASTPIXEL, ValueKind::Bool},
    {"SrcBlend", D3DRS_SRCBLEND, ValueKind::Blend},
    {"DestBlend", D3DRS_DESTBLEND, ValueKind::Blend},
    {"CullMode", D3DRS_CULLMODE, ValueKind::Cull},
    {"ZFunc", D3DRS_ZFUNC, ValueKind::Compare},
    {"AlphaRef", D3DRS_ALPHAREF, ValueKind::Int},
    {"AlphaFunc", D3DRS_ALPHAFUNC, ValueKind::Compare},
    {"DitherEnable", D3DRS_DITHERENABLE, ValueKind::Bool},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, ValueKind::Bool},
    {"FogEnable", D3DRS_FOGENABLE, ValueKind::Bool},
    {"SpecularEnable", D3DRS_SPECULARENABLE, ValueKind::Bool},
    {"StencilEnable", D3DRS_STENCILENABLE, ValueKind::Bool},
    {"StencilFail", D3DRS_STENCILFAIL, ValueKind::StencilOp},
    {"StencilZFail", D3DRS_STENCILZFAIL, ValueKind::StencilOp},
    {"StencilPass", D3DRS_STENCILPASS, ValueKind::StencilOp},
    {"StencilFunc", D3DRS_STENCILFUNC, ValueKind::Compare},
    {"StencilRef", D3DRS_STENCILREF, ValueKind::Int},
    {"StencilMask", D3DRS_STENCILMASK, ValueKind::Int},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, ValueKind::Int},
    {"TextureFactor", D3DRS_TEXTUREFACTOR, ValueKind::Int},
    {"Clipping", D3DRS_CLIPPING, ValueKind::Bool},
    {"Lighting", D3DRS_LIGHTING, ValueKind::Bool},
    {"PointSize", D3DRS_POINTSIZE, ValueKind::Float},
    {"MultiSampleAntialias", D3DRS_MULTISAMPLEANTIALIAS, ValueKind::Bool},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, ValueKind::ColorMask},
    {"BlendOp", D3DRS_BLENDOP, ValueKind::BlendOp},
    {"ScissorTestEnable", D3DRS_SCISSORTESTENABLE, ValueKind::Bool},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, ValueKind::Float},
    {"BlendFactor", 193, ValueKind::Int},
    {"DepthBias", D3DRS_DEPTHBIAS, ValueKind::Float},
    {"SeparateAlphaBlendEnable", D3DRS_SEPARATEALPHABLENDENABLE, ValueKind::Bool},
    {"SrcBlendAlpha", D3DRS_SRCBLENDALPHA, ValueKind::Blend},
    {"DestBlendAlpha", D3DRS_DESTBLENDALPHA, ValueKind::Blend},
    {"BlendOpAlpha", D3DRS_BLENDOPALPHA, ValueKind::BlendOp},
};

// Looked up only inside a sampler block, so a render state name is an error there and the other
// way round. Texture has no row because its value is a parameter name; Sampler handles it before
// this lookup.
constexpr StateName kSamplerStates[] = {
    {"AddressU", D3DSAMP_ADDRESSU, ValueKind::Address},   {"AddressV", D3DSAMP_ADDRESSV, ValueKind::Address},
    {"AddressW", D3DSAMP_ADDRESSW, ValueKind::Address},   {"BorderColor", D3DSAMP_BORDERCOLOR, ValueKind::Int},
    {"MagFilter", D3DSAMP_MAGFILTER, ValueKind::Filter},  {"MinFilter", D3DSAMP_MINFILTER, ValueKind::Filter},
    {"MipFilter", D3DSAMP_MIPFILTER, ValueKind::Filter},  {"MipMapLodBias", D3DSAMP_MIPMAPLODBIAS, ValueKind::Float},
    {"MaxMipLevel", D3DSAMP_MAXMIPLEVEL, ValueKind::Int}, {"MaxAnisotropy", D3DSAMP_MAXANISOTROPY, ValueKind::Int},
};

struct ValueName
{
    ValueKind kind;
    const char* name;
    uint32_t value;
};

// A name has a meaning only together with its kind: Zero is a blend factor and also a stencil
// operation, Point a fill mode and also a filter. A lookup must therefore pass the kind of the
// state being set.
constexpr ValueName kValueNames[] = {
    {ValueKind::Bool, "true", 1},
    {ValueKind::Bool, "false", 0},
    {ValueKind::Compare, "Never", D3DCMP_NEVER},
    {ValueKind::Compare, "Less", D3DCMP_LESS},
    {ValueKind::Compare, "Equal", D3DCMP_EQUAL},
    {ValueKind::Compare, "LessEqual", D3DCMP_LESSEQUAL},
    {ValueKind::Compare, "Greater", D3DCMP_GREATER},
    {ValueKind::Compare, "NotEqual", D3DCMP_NOTEQUAL},
    {ValueKind::Compare, "GreaterEqual", D3DCMP_GREATEREQUAL},
    {ValueKind::Compare, "Always", D3DCMP_ALWAYS},
    {ValueKind::Blend, "Zero", D3DBLEND_ZERO},
    {ValueKind::Blend, "One", D3DBLEND_ONE},
    {ValueKind::Blend, "SrcColor", D3DBLEND_SRCCOLOR},
    {ValueKind::Blend, "InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {ValueKind::Blend, "SrcAlpha", D3DBLEND_SRCALPHA},
    {ValueKind::Blend, "InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {ValueKind::Blend, "DestAlpha", D3DBLEND_DESTALPHA},
    {ValueKind::Blend, "InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {ValueKind::Blend, "DestColor", D3DBLEND_DESTCOLOR},
    {ValueKind::Blend, "InvDestColor", D3DBLEND_INVDESTCOLOR},
    {ValueKind::Blend, "SrcAlphaSat", 11},
    {ValueKind::Blend, "BlendFactor", 14},
    {ValueKind::Blend, "InvBlendFactor", 15},
    {ValueKind::BlendOp, "Add", D3DBLENDOP_ADD},
    {ValueKind::BlendOp, "Subtract", D3DBLENDOP_SUBTRACT},
    {ValueKind::BlendOp, "RevSubtract", D3DBLENDOP_REVSUBTRACT},
    {ValueKind::BlendOp, "Min", D3DBLENDOP_MIN},
    {ValueKind::BlendOp, "Max", D3DBLENDOP_MAX},
    {ValueKind::Cull, "None", D3DCULL_NONE},
    {ValueKind::Cull, "CW", D3DCULL_CW},
    {ValueKind::Cull, "CCW", D3DCULL_CCW},
    {ValueKind::Fill, "Point", D3DFILL_POINT},
    {ValueKind::Fill, "Wireframe", D3DFILL_WIREFRAME},
    {ValueKind::Fill, "Solid", D3DFILL_SOLID},
    {ValueKind::Shade, "Flat", D3DSHADE_FLAT},
    {ValueKind::Shade, "Gouraud", D3DSHADE_GOURAUD},
    {ValueKind::StencilOp, "Keep", 1},
    {ValueKind::StencilOp, "Zero", 2},
    {ValueKind::StencilOp, "Replace", 3},
    {ValueKind::StencilOp, "IncrSat", 4},
    {ValueKind::StencilOp, "DecrSat", 5},
    {ValueKind::StencilOp, "Invert", 6},
    {ValueKind::StencilOp, "Incr", 7},
    {ValueKind::StencilOp, "Decr", 8},
    {ValueKind::ColorMask, "Red", 1},
    {ValueKind::ColorMask, "Green", 2},
    {ValueKind::ColorMask, "Blue", 4},
    {ValueKind::ColorMask, "Alpha", 8},
    {ValueKind::Address, "Wrap", D3DTADDRESS_WRAP},
    {ValueKind::Address, "Mirror", D3DTADDRESS_MIRROR},
    {ValueKind::Address, "Clamp", D3DTADDRESS_CLAMP},
    {ValueKind::Address, "Border", D3DTADDRESS_BORDER},
    {ValueKind::Address, "MirrorOnce", 5},
    {ValueKind::Filter, "None", D3DTEXF_NONE},
    {ValueKind::Filter, "Point", D3DTEXF_POINT},
    {ValueKind::Filter, "Linear", D3DTEXF_LINEAR},
    {ValueKind::Filter, "Anisotropic", D3DTEXF_ANISOTROPIC},
};

// Folds only the letters A to Z, so the result does not depend on the locale. Comparing the
// lengths first keeps both indices in range and stops Less from matching LessEqual.
bool EqualNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// N is deduced from the argument, so one function serves both state tables. Null means an unknown
// name, which the callers report at the place of that name.
template <size_t N>
const StateName* FindState(const StateName (&table)[N], const std::string& name)
{
    for (const StateName& s : table) {
        if (EqualNoCase(name, s.name))
            return &s;
    }
    return nullptr;
}

// Leaves *value alone when nothing matches, so StateValue can try a second kind with the same
// variable.
bool FindValue(ValueKind kind, const std::string& name, uint32_t* value)
{
    for (const ValueName& v : kValueNames) {
        if (v.kind == kind && EqualNoCase(name, v.name)) {
            *value = v.value;
            return true;
        }
    }
    return false;
}

// Compares ranges instead of calling std::isalpha, which depends on the locale and must not be
// given a negative char. Bytes above 127 are not letters here.
bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ---- Preprocessing: lines with their origin, includes replaced ----

struct SourceLine
{
    // Without its line feed, and without a carriage return before it.
    std::string text;
    // Index into the list of file names.
    uint32_t file;
    // Counted from 1 within its own file.
    uint32_t line;
};

// Flattens the root file and its includes, depth first, into one list of lines. The size and
// include counters run over the whole tree and are not reset, so an object serves a single Run.
class Preprocessor
{
public:
    Preprocessor(GfxEffectInclude* includeService, std::vector<std::string>& fileNames, std::string& errorText)
        : include(includeService), files(fileNames), error(errorText)
    {
    }

    // The root's name must land at index 0, because Process is told that its file is 0; the name
    // list therefore has to be empty on entry.
    bool Run(const char* data, size_t size, const std::string& fileName, std::vector<SourceLine>& out)
    {
        files.push_back(fileName);
        return Process(data, size, 0, 0, out);
    }

private:
    bool Fail(uint32_t file, uint32_t line, const std::string& message)
    {
        error = files[file] + "(" + std::to_string(line) + "): error: " + message;
        return false;
    }

    // An include line: '#', "include", a quoted or bracketed name, nothing but a comment after.
    static bool ParseInclude(const std::string& text, std::string* name, GfxEffectIncludeType* type, bool* isInclude)
    {
        // Answers two questions: true with *isInclude false passes the line on as ordinary text,
        // while false means an include line that is malformed. `#define X` gives the first,
        // `#include foo` the second.
        size_t i = 0;
        auto skipBlank = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                ++i;
        };
        skipBlank();
        *isInclude = false;
        if (i >= text.size() || text[i] != '#')
            return true;
        ++i;
        skipBlank();
        // The next character must not continue the word, so `#includes` stays ordinary text, while
        // `#include<a>` without a blank is accepted.
        if (text.compare(i, 7, "include") != 0 || (i + 7 < text.size() && IsIdentChar(text[i + 7])))
            return true;
        *isInclude = true;
        i += 7;
        skipBlank();
        if (i >= text.size() || (text[i] != '"' && text[i] != '<'))
            return false;
        const char close = text[i] == '"' ? '"' : '>';
        *type = close == '"' ? EffectIncludeLocal : EffectIncludeSystem;
        const size_t start = ++i;
        while (i < text.size() && text[i] != close)
            ++i;
        // The closing mark must be on the same line. i - start is the length of the name, 4 for
        // a.fx, and may be 1 to 260.
        if (i >= text.size() || i == start || i - start > 260)
            return false;
        *name = text.substr(start, i - start);
        ++i;
        skipBlank();
        // Only a line comment may follow the name; a block comment makes the line malformed.
        return i >= text.size() || text.compare(i, 2, "//") == 0;
    }

    bool Process(const char* data, size_t size, uint32_t file, uint32_t depth, std::vector<SourceLine>& out)
    {
        // A file counts again each time it is included, so this bounds the expanded text and not
        // the size of the distinct files.
        total += size;
        if (total > GfxEffectParser::kMaxSourceBytes)
            return Fail(file, 1, "the effect and its includes are too large");
        uint32_t lineNumber = 0;
        size_t pos = 0;
        while (pos < size) {
            // A last line without a line feed still counts, while a line feed at the very end
            // starts no further line. In the first case pos ends one beyond size, which also stops
            // the loop.
            size_t end = pos;
            while (end < size && data[end] != '\n')
                ++end;
            std::string text(data + pos, end - pos);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            ++lineNumber;
            pos = end + 1;
            std::string name;
            GfxEffectIncludeType type = EffectIncludeLocal;
            bool isInclude = false;
            if (!ParseInclude(text, &name, &type, &isInclude))
                return Fail(file, lineNumber, "malformed #include");
            if (!isInclude) {
                out.push_back(SourceLine{std::move(text), file, lineNumber});
                continue;
            }
            // The root runs at depth 0, so this tests the depth the new file would have; exactly
            // kMaxIncludeDepth levels below the root are accepted.
            if (depth + 1 > GfxEffectParser::kMaxIncludeDepth)
                return Fail(file, lineNumber, "includes nested too deeply at '" + name + "'");
            if (++includes > GfxEffectParser::kMaxIncludes)
                return Fail(file, lineNumber, "too many includes");
            const void* bytes = nullptr;
            uint32_t length = 0;
            // A null service counts as a file that cannot be opened, so an effect without includes
            // parses without one. Null bytes pass only with length 0, as an empty file. data tells
            // the service which file is asking.
            if (!include || GfxFailed(include->Open(type, name.c_str(), data, &bytes, &length)) ||
                (!bytes && length > 0))
                return Fail(file, lineNumber, "cannot open include file '" + name + "'");
            // A file included twice gets two indices. The index is taken before the recursion, as
            // nested includes add names of their own.
            files.push_back(name);
            const auto included = static_cast<uint32_t>(files.size() - 1);
            const bool ok = Process(static_cast<const char*>(bytes), length, included, depth + 1, out);
            // Closed before ok is tested, so the bytes go back on the error path too. Process has
            // copied each line into a string, so nothing in out points into them.
            include->Close(bytes);
            if (!ok)
                return false;
        }
        return true;
    }

    GfxEffectInclude* include;
    std::vector<std::string>& files;
    std::string& error;
    // Bytes of the root and of each include opened so far.
    size_t total = 0;
    uint32_t includes = 0;
};

// ---- The parser ----

enum class TokenKind
{
    // The kind of a fresh Token, which Advance leaves in place at the end of the text.
    End,
    Identifier,
    Number,
    Punct,
};

struct Token
{
    TokenKind kind = TokenKind::End;
    std::string text;
    // Position of the first character in Parser::text; PlaceOf turns it into a file and line.
    size_t offset = 0;
};

// token is the look-ahead: a parsing method starts with it on its first token and leaves it on the
// first one after what it has read. On failure callers return false at once, and out may then hold
// a half-read effect, which Parse throws away.
class Parser
{
public:
    Parser(const std::vector<SourceLine>& sourceLines, GfxEffectSource& result, std::string& errorText)
        : lines(sourceLines), out(result), error(errorText)
    {
        // starts runs parallel to lines: starts[k] is where lines[k] begins in text. The lines ab
        // and c give starts 0 and 3, as each line gets a line feed. That also keeps a word or a
        // line comment from running on into the next line, even across a file border.
        for (const SourceLine& l : lines) {
            starts.push_back(text.size());
            text += l.text;
            text += '\n';
        }
    }

    bool Run()
    {
        // Item expects its first token to be loaded already.
        if (!Advance())
            return false;
        while (token.kind != TokenKind::End) {
            if (!Item())
                return false;
        }
        // Tested after all items, so a file that is empty or holds only comments fails here.
        if (out.techniques.empty())
            return FailAt(text.size(), "the effect has no technique");
        return true;
    }

private:
    // ---- Positions and errors ----

    size_t LineIndex(size_t offset) const
    {
        if (starts.empty())
            return 0;
        // upper_bound finds the first line that starts after offset, so the line before it holds
        // the offset. With starts 0, 3 and 9, offset 5 gives index 2 and so line index 1; offset
        // 3, exactly on a start, gives 1 as well.
        auto it = std::upper_bound(starts.begin(), starts.end(), offset);
        return static_cast<size_t>(it - starts.begin()) - (it == starts.begin() ? 0 : 1);
    }

    GfxEffectSourcePlace PlaceOf(size_t offset) const
    {
        // Without lines the error still needs a place: file 0 is the root, whose name is already
        // in the list. An offset at the end of the text otherwise gets the last line.
        if (lines.empty())
            return GfxEffectSourcePlace{0, 1};
        const SourceLine& l = lines[std::min(LineIndex(offset), lines.size() - 1)];
        return GfxEffectSourcePlace{l.file, l.line};
    }

    bool FailAt(size_t offset, const std::string& message)
    {
        // The first message wins, as it is the one nearest the cause; a later call only returns
        // false.
        if (error.empty()) {
            const GfxEffectSourcePlace p = PlaceOf(offset);
            error = out.files[p.file] + "(" + std::to_string(p.line) + "): error: " + message;
        }
        return false;
    }

    // Reports at the current token. Once a name or number has been read that is already the next
    // token, so a method that judges it afterwards saves the offset first and calls FailAt.
    bool Fail(const std::string& message) { return FailAt(token.offset, message); }

    // ---- Lexing ----

    bool SkipSpaceAndComments()
    {
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                while (pos < text.size() && text[pos] != '\n')
                    ++pos;
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                // Searching from pos + 2 keeps the star that opens the comment from also serving
                // as the star that closes it.
                const size_t end = text.find("*/", pos + 2);
                if (end == std::string::npos)
                    return FailAt(pos, "comment without its end");
                pos = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Replaces token with the next one. At the end of the text it succeeds with kind End, again on
    // each further call, so loops must test for End or for the token they need. It fails on an
    // unclosed comment, an overlong name or number, or a character that starts no token.
    bool Advance()
    {
        if (!SkipSpaceAndComments())
            return false;
        token = Token{};
        token.offset = pos;
        if (pos >= text.size())
            return true;
        const char c = text[pos];
        if (IsIdentStart(c)) {
            const size_t start = pos;
            while (pos < text.size() && IsIdentChar(text[pos]))
                ++pos;
            if (pos - start > GfxEffectParser::kMaxNameLength)
                return FailAt(start, "name too long");
            token.kind = TokenKind::Identifier;
            token.text = text.substr(start, pos - start);
            return true;
        }
        // A number may begin with a dot, as in .5, but a lone dot is an error. A minus sign is a
        // token of its own; callers that allow one consume it and pass negative to ParseNumber.
        if (IsDigit(c) || (c == '.' && pos + 1 < text.size() && IsDigit(text[pos + 1]))) {
            const size_t start = pos;
            if (c == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
                pos += 2;
                while (pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])))
                    ++pos;
            } else {
                // Takes any run of digits and dots, so 1.2.3 becomes one token here and is refused
                // by ParseNumber, as is 1e without an exponent.
                while (pos < text.size() && (IsDigit(text[pos]) || text[pos] == '.'))
                    ++pos;
                if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
                    ++pos;
                    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                        ++pos;
                    while (pos < text.size() && IsDigit(text[pos]))
                        ++pos;
                }
                if (pos < text.size() && (text[pos] == 'f' || text[pos] == 'F'))
                    ++pos;
            }
            if (pos - start > 64)
                return FailAt(start, "number too long");
            token.kind = TokenKind::Number;
            token.text = text.substr(start, pos - start);
            return true;
        }
        // strchr also finds the zero that ends its string, so a zero byte in the text has to be
        // excluded separately.
        if (std::strchr("{}[]();=,<>|-", c) != nullptr && c != '\0') {
            ++pos;
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            return true;
        }
        // Quotes the character only when it is printable ASCII, which keeps control bytes and
        // pieces of UTF-8 sequences out of the message.
        return FailAt(pos, std::string("unexpected character") +
                               (c >= 32 && c < 127 ? std::string(" '") + c + "'" : std::string()));
    }

    bool Is(const char* punct) const { return token.kind == TokenKind::Punct && token.text == punct; }

    bool Expect(const char* punct)
    {
        if (!Is(punct))
            return Fail(std::string("'") + punct + "' expected" + Found());
        return Advance();
    }

    std::string Found() const
    {
        if (token.kind == TokenKind::End)
            return " at the end of the file";
        return " before '" + token.text + "'";
    }

    // Accepts any identifier, also words such as pass or technique. It moves on to the next token,
    // so a caller that needs the name's place takes token.offset before the call.
    bool Name(std::string* name, const char* what)
    {
        if (token.kind != TokenKind::Identifier)
            return Fail(std::string(what) + " expected" + Found());
        *name = token.text;
        return Advance();
    }

    // ---- Numbers and values ----

    bool ParseNumber(bool negative, double* value, bool* integral, uint32_t* bits)
    {
        // Gives one number in two forms: as a double and, when it is whole, as a 32-bit pattern in
        // bits. Callers must look at integral before using bits. t refers to token.text, which
        // Advance replaces, so all results are stored before that call.
        const std::string& t = token.text;
        *integral = false;
        // Comes before the suffix is removed, because the F in 0x1F is a digit. A bare 0x is too
        // short for this branch and fails below, where the x is left over.
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            uint64_t v = 0;
            auto [p, ec] = std::from_chars(t.data() + 2, t.data() + t.size(), v, 16);
            // Reading into 64 bits lets a value above 32 bits be refused instead of cut. A
            // negative one wraps: -0x1 gives the bits 0xFFFFFFFF.
            if (ec != std::errc() || p != t.data() + t.size() || v > 0xFFFFFFFFu)
                return Fail("bad number '" + t + "'");
            *integral = true;
            *bits = static_cast<uint32_t>(negative ? (0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v));
            *value = negative ? -static_cast<double>(v) : static_cast<double>(v);
            return Advance();
        }
        // integral later also asks that no suffix was removed, so 2f counts as a float although it
        // has no dot or exponent.
        std::string digits = t;
        if (!digits.empty() && (digits.back() == 'f' || digits.back() == 'F'))
            digits.pop_back();
        double v = 0.0;
        // from_chars does not depend on the locale, so the decimal sign is always a dot. It must
        // use up the whole text; a rest means a malformed number.
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec != std::errc() || p != digits.data() + digits.size())
            return Fail("bad number '" + t + "'");
        *integral = digits.find_first_of(".eE") == std::string::npos && t == digits;
        if (negative)
            v = -v;
        *value = v;
        if (*integral) {
            // Covers the signed and the unsigned 32-bit range together: -1 and 4294967295 both
            // give the bits 0xFFFFFFFF. The detour through int64_t keeps the conversion of a
            // negative double defined.
            if (v > 4294967295.0 || v < -2147483648.0)
                return Fail("number out of range '" + t + "'");
            *bits = v < 0 ? static_cast<uint32_t>(static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
        } else {
            *bits = 0;
        }
        return Advance();
    }

    // A state value of the kind: a name of the kind, true/false, or a number.
    bool StateValue(ValueKind kind, uint32_t* value)
    {
        if (token.kind == TokenKind::Identifier) {
            // The bits of the names are joined: Red | Green | Blue is 1 | 2 | 4 = 7. Repeating a
            // name changes nothing, and a | at the end fails because a name must follow it. A
            // plain number such as 7 takes the path further down.
            if (kind == ValueKind::ColorMask) {
                uint32_t mask = 0;
                for (;;) {
                    uint32_t bit = 0;
                    if (token.kind != TokenKind::Identifier || !FindValue(kind, token.text, &bit))
                        return Fail("unknown value" + Found());
                    mask |= bit;
                    if (!Advance())
                        return false;
                    if (!Is("|"))
                        break;
                    if (!Advance())
                        return false;
                }
                *value = mask;
                return true;
            }
            uint32_t v = 0;
            // The names of the state's own kind go first, then true and false as 1 and 0.
            if (FindValue(kind, token.text, &v) || FindValue(ValueKind::Bool, token.text, &v)) {
                *value = v;
                return Advance();
            }
            return Fail("unknown value '" + token.text + "'");
        }
        bool negative = false;
        if (Is("-")) {
            negative = true;
            if (!Advance())
                return false;
        }
        // A number is accepted for each kind, not only for Int and Float, and is not compared with
        // the values that have names.
        if (token.kind != TokenKind::Number)
            return Fail("value expected" + Found());
        double number = 0.0;
        bool integral = false;
        uint32_t bits = 0;
        if (!ParseNumber(negative, &number, &integral, &bits))
            return false;
        // States are 32-bit words, so a float travels as its bit pattern: DepthBias = 1 stores
        // 0x3F800000. This uses number rather than bits, since bits would hold the whole number 1.
        if (kind == ValueKind::Float) {
            const auto f = static_cast<float>(number);
            std::memcpy(value, &f, 4);
            return true;
        }
        if (!integral)
            return FailAt(token.offset, "whole number expected");
        *value = bits;
        return true;
    }

    // ---- Items ----

    static bool TypeOf(const std::string& name, GfxEffectValueType* type)
    {
        // Case counts here, unlike in state names. The three texture words give one type; whether
        // a texture is sampled as 2D or cube is said by the keyword of the sampler.
        static const std::pair<const char*, GfxEffectValueType> kTypes[] = {
            {"bool", GfxEffectValueType::Bool},           {"int", GfxEffectValueType::Int},
            {"float", GfxEffectValueType::Float},         {"float2", GfxEffectValueType::Float2},
            {"float3", GfxEffectValueType::Float3},       {"float4", GfxEffectValueType::Float4},
            {"float4x4", GfxEffectValueType::Matrix},     {"matrix", GfxEffectValueType::Matrix},
            {"texture", GfxEffectValueType::Texture},     {"texture2D", GfxEffectValueType::Texture},
            {"textureCube", GfxEffectValueType::Texture},
        };
        for (const auto& [n, t] : kTypes) {
            if (name == n) {
                *type = t;
                return true;
            }
        }
        return false;
    }

    bool NameIsFree(const std::string& name, size_t offset)
    {
        // Parameters, samplers and programs share this set, so a sampler cannot have the name of
        // its texture. Techniques and passes are checked within their own lists and may repeat a
        // name from here.
        if (!names.insert(name).second)
            return FailAt(offset, "'" + name + "' is declared twice");
        // The first two tests refuse whole prefixes, the others exact names; GLSL keeps gl_ for
        // its built-ins. compare limits its count to the length of the name, so a shorter name
        // simply differs.
        if (name.compare(0, 4, "gfx_") == 0 || name.compare(0, 3, "gl_") == 0 || name == "FragColor" ||
            name == "main" || name == "ScreenToClip")
            return FailAt(offset, "'" + name + "' is a reserved name");
        return true;
    }

    bool Item()
    {
        if (token.kind != TokenKind::Identifier)
            return Fail("declaration expected" + Found());
        // word refers to token.text and changes with the first Advance. The stage and the sampler
        // type are therefore computed as arguments, before the called method moves on.
        const std::string& word = token.text;
        GfxEffectValueType type = GfxEffectValueType::Float;
        if (word == "technique")
            return Technique();
        if (word == "vertex" || word == "fragment")
            return Program(word == "vertex" ? GfxEffectStage::Vertex : GfxEffectStage::Fragment);
        if (word == "sampler2D" || word == "samplerCube")
            return Sampler(word == "sampler2D" ? GfxEffectValueType::Sampler2D : GfxEffectValueType::SamplerCube);
        if (word == "shared" || TypeOf(word, &type))
            return Parameter();
        return Fail("unknown declaration '" + word + "'");
    }

    // Reads an optional shared, the type, the name, an optional array size and an optional initial
    // value, as in `float3 Dir[2] = {1, 0, 0};`. The array size has to come before the value,
    // because Initializer needs it to know how many values fit.
    bool Parameter()
    {
        GfxEffectParameterDecl p;
        p.place = PlaceOf(token.offset);
        if (token.text == "shared") {
            p.shared = true;
            if (!Advance())
                return false;
        }
        if (token.kind != TokenKind::Identifier || !TypeOf(token.text, &p.type))
            return Fail("parameter type expected" + Found());
        if (!Advance())
            return false;
        const size_t nameOffset = token.offset;
        if (!Name(&p.name, "parameter name") || !NameIsFree(p.name, nameOffset))
            return false;
        if (Is("[")) {
            if (!Advance())
                return false;
            if (token.kind != TokenKind::Number)
                return Fail("array size expected" + Found());
            double n = 0;
            bool integral = false;
            uint32_t bits = 0;
            const size_t sizeOffset = token.offset;
            if (!ParseNumber(false, &n, &integral, &bits))
                return false;
            // 0 is refused because an arraySize of 0 stands for a parameter that is not an array;
            // a size of 1 is still an array.
            if (!integral || bits == 0 || bits > GfxEffectParser::kMaxArraySize)
                return FailAt(sizeOffset, "array size must be 1 to " + std::to_string(GfxEffectParser::kMaxArraySize));
            if (p.type == GfxEffectValueType::Texture)
                return FailAt(sizeOffset, "textures cannot be arrays");
            p.arraySize = bits;
            if (!Expect("]"))
                return false;
        }
        if (Is("=")) {
            if (p.type == GfxEffectValueType::Texture)
                return Fail("a texture has no initial value");
            if (!Advance() || !Initializer(p))
                return false;
        }
        if (out.parameters.size() >= GfxEffectParser::kMaxItems)
            return Fail("too many parameters");
        // p is moved into the list before the semicolon is checked; if that is absent, the whole
        // result is dropped anyway.
        out.parameters.push_back(std::move(p));
        return Expect(";");
    }

    bool Initializer(GfxEffectParameterDecl& p)
    {
        // The room in 32-bit words: a float3 array of 2 has 12 / 4 * 2 = 6, a single matrix 64 / 4
        // = 16. Fewer values are accepted and leave initial shorter, so code that reads it must go
        // by its size.
        const uint32_t words = GfxEffectParser::ElementBytes(p.type) / 4 * std::max(1u, p.arraySize);
        // Appends one value as one word in the form of the parameter's type: 1 is stored as 1 for
        // int and bool, but as 0x3F800000 for the float kinds. The list is flat; braces around
        // rows or elements are not read.
        auto one = [&]() {
            // Tested before the value is read, so the error points at the first value too many.
            if (p.initial.size() >= words)
                return Fail("too many initial values");
            // Exact spelling only, whereas state values also accept True or TRUE.
            if (token.kind == TokenKind::Identifier && (token.text == "true" || token.text == "false")) {
                const bool on = token.text == "true";
                uint32_t word = 0;
                if (p.type == GfxEffectValueType::Bool || p.type == GfxEffectValueType::Int) {
                    word = on ? 1 : 0;
                } else {
                    const float f = on ? 1.0f : 0.0f;
                    std::memcpy(&word, &f, 4);
                }
                p.initial.push_back(word);
                return Advance();
            }
            bool negative = false;
            if (Is("-")) {
                negative = true;
                if (!Advance())
                    return false;
            }
            if (token.kind != TokenKind::Number)
                return Fail("initial value expected" + Found());
            double v = 0;
            bool integral = false;
            uint32_t bits = 0;
            const size_t offset = token.offset;
            if (!ParseNumber(negative, &v, &integral, &bits))
                return false;
            uint32_t word = 0;
            if (p.type == GfxEffectValueType::Bool) {
                // Any number other than 0 is true, so 0.5 gives 1.
                word = v != 0.0 ? 1 : 0;
            } else if (p.type == GfxEffectValueType::Int) {
                if (!integral)
                    return FailAt(offset, "whole number expected");
                word = bits;
            } else {
                const auto f = static_cast<float>(v);
                std::memcpy(&word, &f, 4);
            }
            p.initial.push_back(word);
            return true;
        };
        // Without braces exactly one value is read, also for a vector, matrix or array, and it
        // becomes the first word.
        if (!Is("{"))
            return one();
        if (!Advance())
            return false;
        // The closing brace is tested first on each turn, so an empty list and a comma before the
        // brace are both accepted.
        while (!Is("}")) {
            if (!one())
                return false;
            if (Is(",")) {
                if (!Advance())
                    return false;
            } else if (!Is("}")) {
                return Fail("',' or '}' expected" + Found());
            }
        }
        return Advance();
    }

    bool Sampler(GfxEffectValueType type)
    {
        GfxEffectSamplerDecl s;
        s.type = type;
        s.place = PlaceOf(token.offset);
        if (!Advance())
            return false;
        const size_t nameOffset = token.offset;
        if (!Name(&s.name, "sampler name") || !NameIsFree(s.name, nameOffset) || !Expect("{"))
            return false;
        while (!Is("}")) {
            std::string state;
            const size_t stateOffset = token.offset;
            if (!Name(&state, "sampler state") || !Expect("="))
                return false;
            // Handled ahead of the table because the value is a name, with or without angle
            // brackets: `Texture = <Diffuse>;` or `Texture = Diffuse;`. The parameter must already
            // be declared. A sampler without this entry is accepted and keeps an empty texture
            // name.
            if (EqualNoCase(state, "Texture")) {
                const bool angled = Is("<");
                if (angled && !Advance())
                    return false;
                const size_t textureOffset = token.offset;
                if (!Name(&s.texture, "texture parameter"))
                    return false;
                if (angled && !Expect(">"))
                    return false;
                const GfxEffectParameterDecl* p = FindParameter(s.texture);
                if (!p || p->type != GfxEffectValueType::Texture)
                    return FailAt(textureOffset, "'" + s.texture + "' is not a texture parameter");
            } else {
                const StateName* known = FindState(kSamplerStates, state);
                if (!known)
                    return FailAt(stateOffset, "unknown sampler state '" + state + "'");
                uint32_t value = 0;
                if (!StateValue(known->kind, &value))
                    return false;
                // A state given twice is stored twice, in the order of the file.
                s.states.emplace_back(known->state, value);
            }
            if (!Expect(";"))
                return false;
        }
        if (!Advance())
            return false;
        // The semicolon after the block is optional here and after a technique; a program or a
        // pass takes none.
        if (Is(";") && !Advance())
            return false;
        if (out.samplers.size() >= kEffectSamplerStages)
            return FailAt(nameOffset, "more than " + std::to_string(kEffectSamplerStages) + " samplers");
        // The position in this list is also the sampler's stage, so moving a declaration in the
        // effect file changes stages.
        out.samplers.push_back(std::move(s));
        return true;
    }

    // Compares exact names. The pointer goes stale when a parameter is added to the list, so it is
    // for immediate use.
    const GfxEffectParameterDecl* FindParameter(const std::string& name) const
    {
        for (const GfxEffectParameterDecl& p : out.parameters) {
            if (p.name == name)
                return &p;
        }
        return nullptr;
    }

    // The GLSL of a program: the text between its braces, with #line directives where its lines
    // do not follow one another in one file.
    bool Program(GfxEffectStage stage)
    {
        GfxEffectProgramDecl p;
        p.stage = stage;
        p.place = PlaceOf(token.offset);
        if (!Advance())
            return false;
        const size_t nameOffset = token.offset;
        if (!Name(&p.name, "program name") || !NameIsFree(p.name, nameOffset))
            return false;
        // Uses Is and not Expect, because Expect would go on to read a token of the GLSL, where a
        // character such as + is an error.
        if (!Is("{"))
            return Fail("'{' expected" + Found());
        // From here the raw text is walked with i, and pos and token stay behind until the closing
        // brace is found.
        const size_t open = token.offset;
        size_t i = open + 1;
        int depth = 1;
        // Holds each word of the body outside comments once. Keywords, members and letters after
        // digits come along too: v.xyz adds v and xyz, and 1.0f adds f.
        std::set<std::string> identifiers;
        while (i < text.size() && depth > 0) {
            const char c = text[i];
            // Comments are stepped over, because a brace in one would upset the depth count and
            // end the program too early or too late.
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                const size_t end = text.find("*/", i + 2);
                if (end == std::string::npos)
                    return FailAt(i, "comment without its end");
                i = end + 2;
            } else if (IsIdentStart(c)) {
                const size_t start = i;
                while (i < text.size() && IsIdentChar(text[i]))
                    ++i;
                identifiers.insert(text.substr(start, i - start));
            } else {
                if (c == '{')
                    ++depth;
                else if (c == '}')
                    --depth;
                ++i;
            }
        }
        if (depth > 0)
            return FailAt(open, "program '" + p.name + "' has no closing '}'");
        // The loop stopped one past the closing brace, so i - 1 is the brace itself. The code lies
        // between open and close, without either.
        const size_t close = i - 1;
        // The text is scanned only when the word version occurs outside comments, as it does
        // wherever there is such a directive.
        if (identifiers.count("version"))
            for (size_t k = open + 1; k < close; ++k)
                if (text.compare(k, 8, "#version") == 0)
                    return FailAt(k, "programs have no #version line (the framework writes it)");
        // The code, line by line, with its origin.
        GfxEffectSourcePlace previous{~0u, 0};
        for (size_t k = LineIndex(open); k < lines.size() && starts[k] <= close; ++k) {
            // Trims the first line to what follows the opening brace and the last to what precedes
            // the closing one, as both may share their line with other text.
            const size_t lineStart = std::max(starts[k], open + 1);
            const size_t lineEnd = std::min(starts[k] + lines[k].text.size(), close);
            if (lineStart > lineEnd)
                continue;
            const GfxEffectSourcePlace here{lines[k].file, lines[k].line};
            if (here.file != previous.file || here.line != previous.line + 1)
                p.code += "#line " + std::to_string(here.line) + " " + std::to_string(here.file) + "\n";
            p.code.append(text, lineStart, lineEnd - lineStart);
            p.code += '\n';
            previous = here;
        }
        p.identifiers.assign(identifiers.begin(), identifiers.end());
        // Moves the lexer behind the closing brace; until here pos still stood just after the
        // opening one.
        pos = close + 1;
        if (!Advance())
            return false;
        if (out.programs.size() >= GfxEffectParser::kMaxItems)
            return FailAt(nameOffset, "too many programs");
        out.programs.push_back(std::move(p));
        return true;
    }

    // Finds programs of either stage. Pass compares the stage itself and can so tell a wrong stage
    // from an unknown name.
    const GfxEffectProgramDecl* FindProgram(const std::string& name) const
    {
        for (const GfxEffectProgramDecl& p : out.programs) {
            if (p.name == name)
                return &p;
        }
        return nullptr;
    }

    bool Technique()
    {
        GfxEffectTechniqueDecl t;
        t.place = PlaceOf(token.offset);
        if (!Advance())
            return false;
        const size_t nameOffset = token.offset;
        if (!Name(&t.name, "technique name"))
            return false;
        for (const GfxEffectTechniqueDecl& other : out.techniques) {
            if (other.name == t.name)
                return FailAt(nameOffset, "technique '" + t.name + "' is declared twice");
        }
        if (!Expect("{"))
            return false;
        while (!Is("}")) {
            if (token.kind != TokenKind::Identifier || token.text != "pass")
                return Fail("'pass' expected" + Found());
            if (!Pass(t))
                return false;
        }
        // An empty technique is refused, so code that uses the result can rely on at least one
        // pass.
        if (t.passes.empty())
            return FailAt(nameOffset, "technique '" + t.name + "' has no pass");
        if (!Advance())
            return false;
        if (Is(";") && !Advance())
            return false;
        if (out.techniques.size() >= GfxEffectParser::kMaxItems)
            return FailAt(nameOffset, "too many techniques");
        out.techniques.push_back(std::move(t));
        return true;
    }

    // Adds the pass to t, which the caller is still building and has not yet put into out. Pass
    // names need to differ only within one technique.
    bool Pass(GfxEffectTechniqueDecl& t)
    {
        GfxEffectPassDecl p;
        p.place = PlaceOf(token.offset);
        const size_t passOffset = token.offset;
        if (!Advance())
            return false;
        const size_t nameOffset = token.offset;
        if (!Name(&p.name, "pass name"))
            return false;
        for (const GfxEffectPassDecl& other : t.passes) {
            if (other.name == p.name)
                return FailAt(nameOffset, "pass '" + p.name + "' is declared twice");
        }
        if (!Expect("{"))
            return false;
        while (!Is("}")) {
            std::string state;
            const size_t stateOffset = token.offset;
            if (!Name(&state, "render state") || !Expect("="))
                return false;
            // vertex decides the expected stage, the word in the message and the field that is
            // filled. A second program line for a stage replaces the first, while a repeated
            // render state is stored again.
            const bool vertex = EqualNoCase(state, "VertexProgram");
            if (vertex || EqualNoCase(state, "FragmentProgram")) {
                std::string program;
                const size_t programOffset = token.offset;
                if (!Name(&program, "program name"))
                    return false;
                const GfxEffectProgramDecl* found = FindProgram(program);
                const GfxEffectStage stage = vertex ? GfxEffectStage::Vertex : GfxEffectStage::Fragment;
                if (!found)
                    return FailAt(programOffset, "unknown program '" + program + "'");
                if (found->stage != stage)
                    return FailAt(programOffset,
                                  "'" + program + "' is not a " + (vertex ? "vertex" : "fragment") + " program");
                (vertex ? p.vertexProgram : p.fragmentProgram) = program;
            } else {
                const StateName* known = FindState(kRenderStates, state);
                if (!known)
                    return FailAt(stateOffset, "unknown render state '" + state + "'");
                uint32_t value = 0;
                if (!StateValue(known->kind, &value))
                    return false;
                p.renderStates.emplace_back(known->state, value);
            }
            if (!Expect(";"))
                return false;
        }
        // Both programs are required. With no entry to point at, the error is placed at the word
        // pass.
        if (p.vertexProgram.empty())
            return FailAt(passOffset, "pass '" + p.name + "' has no vertex program");
        if (p.fragmentProgram.empty())
            return FailAt(passOffset, "pass '" + p.name + "' has no fragment program");
        if (t.passes.size() >= GfxEffectParser::kMaxItems)
            return FailAt(passOffset, "too many passes");
        t.passes.push_back(std::move(p));
        return Advance();
    }

    // This and the next two refer to the caller's objects, which must outlive the parser.
    // out.files has to be filled beforehand, as FailAt takes the file name from it.
    const std::vector<SourceLine>& lines;
    GfxEffectSource& out;
    std::string& error;
    // Not changed after the constructor, so saved offsets stay valid.
    std::string text;
    std::vector<size_t> starts;
    // The next character to read, normally just after token.
    size_t pos = 0;
    Token token;
    // Names of parameters, samplers and programs, for NameIsFree.
    std::set<std::string> names;
};

} // namespace

// Counts 4 bytes for each component without padding, so a float3 is 12 and a matrix 16 * 4 = 64.
// Types without a numeric value, such as textures, give 0.
uint32_t GfxEffectParser::ElementBytes(GfxEffectValueType type)
{
    switch (type) {
    case GfxEffectValueType::Bool:
    case GfxEffectValueType::Int:
    case GfxEffectValueType::Float:
        return 4;
    case GfxEffectValueType::Float2:
        return 8;
    case GfxEffectValueType::Float3:
        return 12;
    case GfxEffectValueType::Float4:
        return 16;
    case GfxEffectValueType::Matrix:
        return 64;
    default:
        return 0;
    }
}

// The inverse of the name lookup. The result is a string literal that the caller must not free, or
// null for a number that is not in the table.
const char* GfxEffectParser::RenderStateName(uint32_t state)
{
    for (const StateName& s : kRenderStates) {
        if (s.state == state)
            return s.name;
    }
    return nullptr;
}

// Works on local objects and moves the result to *out only on success, so a failed parse leaves
// the caller's object as it was. *error is written only on failure. Either pointer may be null.
bool GfxEffectParser::Parse(const void* data, size_t size, const char* fileName, GfxEffectInclude* include,
                            GfxEffectSource* out, std::string* error)
{
    std::string message;
    GfxEffectSource source;
    std::vector<SourceLine> lines;
    Preprocessor preprocessor(include, source.files, message);
    const std::string name = fileName && *fileName ? fileName : "effect";
    // Null data with size 0 passes as an empty file and then fails for want of a technique. Null
    // data with a size never reaches the preprocessor, so message stays empty and the text about
    // absent data is used below.
    bool ok = (data || size == 0) && preprocessor.Run(static_cast<const char*>(data), data ? size : 0, name, lines);
    if (ok) {
        Parser parser(lines, source, message);
        ok = parser.Run();
    }
    if (!ok) {
        if (error)
            *error = message.empty() ? name + "(1): error: no effect data" : message;
        return false;
    }
    if (out)
        *out = std::move(source);
    return true;
}
