#include "core/io/PropertyStream.h"

#include "core/base/ObjectHandle.h"
#include "core/base/Program.h"
#include "core/io/DataStream.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenPoint.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/text/PathUtils.h"
#include "core/text/TextUtils.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>

namespace {

bool IsBlank(char c)
{
    // isspace in the "C" locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when line starts with name (without regard to case) followed by "=".
bool StartsWithKey(const char* line, const char* name, size_t nameLength)
{
    for (size_t i = 0; i < nameLength; ++i) {
        if (line[i] == '\0' || FoldCase(line[i]) != FoldCase(name[i]))
            return false;
    }
    return line[nameLength] == '=';
}

// The "C" locale, for the rare numbers that the fast conversion cannot
// represent (overflow to infinity, underflow to zero): there the C runtime's
// own result is wanted.
locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

template <typename Real>
Real OutOfRange(const char* text)
{
    if constexpr (sizeof(Real) == sizeof(float))
        return strtof_l(text, nullptr, CLocale());
    else
        return strtod_l(text, nullptr, CLocale());
}

// Reads one floating-point number at p as strtod does in the "C" locale:
// leading blanks, an optional sign, decimal or "0x" hexadecimal digits,
// "inf"/"nan". Returns the end of the number, or null when there is none.
template <typename Real>
const char* ParseReal(const char* p, const char* end, Real& value)
{
    while (p < end && IsBlank(*p))
        ++p;
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || *p == '+' || *p == '-')
        return nullptr;

    Real magnitude = 0;
    std::from_chars_result result{nullptr, std::errc::invalid_argument};
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '-')
        result = std::from_chars(p + 2, end, magnitude, std::chars_format::hex);
    // "0x" without hexadecimal digits is the number 0 followed by text.
    if (result.ec == std::errc::invalid_argument)
        result = std::from_chars(p, end, magnitude, std::chars_format::general);

    if (result.ec == std::errc::invalid_argument)
        return nullptr;
    if (result.ec == std::errc::result_out_of_range) {
        value = OutOfRange<Real>(start);
        return result.ptr;
    }
    value = negative ? -magnitude : magnitude;
    return result.ptr;
}

// Reads one integer at p: leading blanks, an optional sign, decimal digits
// accumulated modulo 2^32, the sign applied to the 32-bit pattern. Returns the
// end of the digits, or null when there are none.
const char* ParseInteger(const char* p, const char* end, int32_t& value)
{
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || *p < '0' || *p > '9')
        return nullptr;
    uint32_t bits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        bits = bits * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative)
        bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return p;
}

// One number at p of either kind.
const char* ParseNumber(const char* p, const char* end, float& value)
{
    return ParseReal(p, end, value);
}

const char* ParseNumber(const char* p, const char* end, int32_t& value)
{
    return ParseInteger(p, end, value);
}

// The numbers of a list "n,n,...": up to count of them stored in values, stopping at the first missing number or
// comma; answers how many were stored.
template <typename Number>
int ScanList(const char* text, Number* values, int count)
{
    const char* p = text;
    const char* const end = text + std::strlen(text);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (p >= end || *p != ',')
                return i;
            ++p;
        }
        Number number = 0;
        const char* next = ParseNumber(p, end, number);
        if (next == nullptr)
            return i;
        values[i] = number;
        p = next;
    }
    return count;
}

// "%.6f"
char* FormatFloat(char* out, char* end, float value)
{
    return std::to_chars(out, end, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
}

// Cuts text to at most maxBytes without splitting a UTF-8 character.
std::string_view CutText(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t cut = maxBytes;
    // Back up over at most three continuation bytes to the character's start.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut = maxBytes; // not UTF-8 after all: cut the bytes as they are
    return text.substr(0, cut);
}

// The part of a text a writer keeps: CutText's, without carriage returns at its end. The reader takes one there
// for part of a CR LF line end, so a text ending in one (a cut can leave one behind) would not read back as written.
std::string_view KeptText(std::string_view text)
{
    text = CutText(text, PropertyStream::kMaxWrittenString);
    while (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

// Code points of Windows-1252 0x80..0x9F; the five unassigned bytes keep
// their C1 control code points.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
            minimum = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
            minimum = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

PropertyStream::PropertyStream(DataStream* dataStream) : stream(dataStream) {}

PropertyStream::~PropertyStream() = default;

uint32_t PropertyStream::Tell()
{
    return stream->Tell();
}

void PropertyStream::Seek(uint32_t position)
{
    stream->Seek(position);
}

// ---------------------------------------------------------------- writing

uint32_t PropertyStream::WriteValue(const char* name, std::string_view value)
{
    const size_t nameLength = std::strlen(name);
    if (value.size() + nameLength + 4 > kLineSize) {
        Program::Fatal("Persist string exceeds max length: name='%s'", name);
        return 0;
    }
    char line[kLineSize];
    char* out = line;
    std::memcpy(out, name, nameLength);
    out += nameLength;
    *out++ = '=';
    // An empty view may have no data at all.
    if (!value.empty())
        std::memcpy(out, value.data(), value.size());
    out += value.size();
    *out++ = '\n';
    return stream->Write(line, static_cast<uint32_t>(out - line));
}

uint32_t PropertyStream::WriteFloat(const char* name, float value)
{
    char text[64];
    char* end = FormatFloat(text, text + sizeof(text), value);
    return WriteValue(name, std::string_view(text, static_cast<size_t>(end - text)));
}

uint32_t PropertyStream::WriteInt(const char* name, int32_t value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof(text), value).ptr;
    return WriteValue(name, std::string_view(text, static_cast<size_t>(end - text)));
}

uint32_t PropertyStream::WriteUInt(const char* name, uint32_t value)
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof(text), value).ptr;
    return WriteValue(name, std::string_view(text, static_cast<size_t>(end - text)));
}

uint32_t PropertyStream::WriteBool(const char* name, bool value)
{
    return WriteValue(name, value ? "1" : "0");
}

uint32_t PropertyStream::WriteVector(const char* name, const Vec3& value)
{
    char text[3 * 64];
    char* const limit = text + sizeof(text);
    char* out = FormatFloat(text, limit, value.x);
    *out++ = ',';
    out = FormatFloat(out, limit, value.y);
    *out++ = ',';
    out = FormatFloat(out, limit, value.z);
    return WriteValue(name, std::string_view(text, static_cast<size_t>(out - text)));
}

uint32_t PropertyStream::WriteMatrix(const char* name, const Matrix& value)
{
    const float entries[16] = {value._11, value._12, value._13, value._14, value._21, value._22, value._23, value._24,
                               value._31, value._32, value._33, value._34, value._41, value._42, value._43, value._44};
    char text[16 * 64];
    char* const limit = text + sizeof(text);
    char* out = text;
    for (int i = 0; i < 16; ++i) {
        if (i > 0)
            *out++ = ',';
        out = FormatFloat(out, limit, entries[i]);
    }
    return WriteValue(name, std::string_view(text, static_cast<size_t>(out - text)));
}

uint32_t PropertyStream::WriteString(const char* name, std::string_view value)
{
    return WriteValue(name, KeptText(value));
}

uint32_t PropertyStream::WriteText(const char* name, std::string_view value)
{
    std::string text(KeptText(value));
    std::replace(text.begin(), text.end(), '\n', kTextLineFeed);
    return WriteValue(name, text);
}

uint32_t PropertyStream::WriteFileVersion(uint32_t version)
{
    return WriteUInt("FileVersion", version);
}

// ---------------------------------------------------------------- reading

bool PropertyStream::ReadValue(const char* name, char* buffer, size_t bufferSize)
{
    const uint32_t start = stream->Tell();
    char line[kLineSize];
    const size_t nameLength = std::strlen(name);
    if (stream->ReadLine(line, kLineSize) == 0 || !StartsWithKey(line, name, nameLength)) {
        stream->Seek(start);
        return false;
    }
    const char* value = line + nameLength + 1;
    size_t length = std::strlen(value);
    // A CR LF line end read from a binary stream keeps its carriage return.
    if (length > 0 && value[length - 1] == '\r')
        --length;
    if (bufferSize > 0) {
        length = std::min(length, bufferSize - 1);
        std::memcpy(buffer, value, length);
        buffer[length] = '\0';
    }
    return true;
}

namespace {

// The one read of a value: when name is the next line's key, parse turns its text into the value; otherwise the
// value becomes the default and the stream stays where it was.
template <typename Value, typename Parse>
bool ReadParsed(PropertyStream& properties, const char* name, Value& value, const Value& defaultValue, Parse parse)
{
    char text[PropertyStream::kLineSize];
    if (!properties.ReadValue(name, text, sizeof(text))) {
        value = defaultValue;
        return false;
    }
    parse(text, value);
    return true;
}

// The values of several numbers ("%d,%d", "%f,%f,%f", ...): the components named by parts, in their order, take
// the numbers the text holds; those the text does not reach keep what they held.
template <typename Number, typename Value, size_t Count>
bool ReadNumbers(PropertyStream& properties, const char* name, Value& value, const Value& defaultValue,
                 Number Value::*const (&parts)[Count])
{
    return ReadParsed(properties, name, value, defaultValue, [&parts](const char* text, Value& read) {
        Number numbers[Count];
        for (size_t i = 0; i < Count; ++i)
            numbers[i] = read.*parts[i];
        ScanList(text, numbers, static_cast<int>(Count));
        for (size_t i = 0; i < Count; ++i)
            read.*parts[i] = numbers[i];
    });
}

constexpr int32_t ScreenPoint::*kPointParts[] = {&ScreenPoint::x, &ScreenPoint::y};
constexpr float Vec2::*kFloat2Parts[] = {&Vec2::x, &Vec2::y};
constexpr float Vec3::*kVectorParts[] = {&Vec3::x, &Vec3::y, &Vec3::z};
constexpr float Matrix::*kMatrixParts[] = {
    &Matrix::_11, &Matrix::_12, &Matrix::_13, &Matrix::_14, &Matrix::_21, &Matrix::_22, &Matrix::_23, &Matrix::_24,
    &Matrix::_31, &Matrix::_32, &Matrix::_33, &Matrix::_34, &Matrix::_41, &Matrix::_42, &Matrix::_43, &Matrix::_44};

} // namespace

bool PropertyStream::ReadFloat(const char* name, float& value, float defaultValue)
{
    return ReadParsed(*this, name, value, defaultValue, [](const char* text, float& read) { read = ParseFloat(text); });
}

bool PropertyStream::ReadInt(const char* name, int32_t& value, int32_t defaultValue)
{
    return ReadParsed(*this, name, value, defaultValue, [](const char* text, int32_t& read) { read = ParseInt(text); });
}

bool PropertyStream::ReadUInt(const char* name, uint32_t& value, uint32_t defaultValue)
{
    return ReadParsed(*this, name, value, defaultValue,
                      [](const char* text, uint32_t& read) { read = static_cast<uint32_t>(ParseInt(text)); });
}

bool PropertyStream::ReadBool(const char* name, bool& value, bool defaultValue)
{
    return ReadParsed(*this, name, value, defaultValue,
                      [](const char* text, bool& read) { read = ParseInt(text) > 0; });
}

bool PropertyStream::ReadPoint(const char* name, ScreenPoint& value, const ScreenPoint& defaultValue)
{
    return ReadNumbers(*this, name, value, defaultValue, kPointParts);
}

bool PropertyStream::ReadFloat2(const char* name, Vec2& value, const Vec2& defaultValue)
{
    return ReadNumbers(*this, name, value, defaultValue, kFloat2Parts);
}

bool PropertyStream::ReadVector(const char* name, Vec3& value, const Vec3& defaultValue)
{
    return ReadNumbers(*this, name, value, defaultValue, kVectorParts);
}

bool PropertyStream::ReadMatrix(const char* name, Matrix& value, const Matrix& defaultValue)
{
    return ReadNumbers(*this, name, value, defaultValue, kMatrixParts);
}

bool PropertyStream::ReadString(const char* name, std::string& value, const char* defaultValue)
{
    char text[kMaxReadString + 1];
    if (!ReadValue(name, text, sizeof(text))) {
        value = defaultValue ? defaultValue : "";
        return false;
    }
    value = ToUtf8(text);
    return true;
}

bool PropertyStream::ReadDataName(const char* name, std::string& value, const char* defaultValue,
                                  std::initializer_list<std::string_view> words)
{
    if (!ReadString(name, value, defaultValue))
        return false;
    if (value.empty() || IsDataFolderName(value))
        return true;
    for (std::string_view word : words)
        if (EqualsNoCase(value, word))
            return true;
    Program::Log("Ignoring %s=%s: not a file of the data folder", name, value.c_str());
    value = defaultValue ? defaultValue : "";
    return true;
}

bool PropertyStream::ReadText(const char* name, std::string& value, const char* defaultValue)
{
    if (!ReadString(name, value, defaultValue))
        return false;
    std::replace(value.begin(), value.end(), kTextLineFeed, '\n');
    return true;
}

uint32_t PropertyStream::ReadFileVersion()
{
    uint32_t version = 0;
    ReadUInt("FileVersion", version, 0);
    return version;
}

bool PropertyStream::SeekKey(const char* name)
{
    const size_t nameLength = std::strlen(name);
    char line[kLineSize];
    for (;;) {
        const uint32_t start = stream->Tell();
        if (stream->ReadLine(line, kLineSize) == 0)
            return false;
        if (StartsWithKey(line, name, nameLength)) {
            stream->Seek(start);
            return true;
        }
    }
}

bool PropertyStream::IsKeyOf(const char* line, const char* name)
{
    return StartsWithKey(line, name, std::strlen(name));
}

// ---------------------------------------------------------------- handles

Control* PropertyStream::RemapHandle(const ObjectHandle& saved) const
{
    const auto found = remap.find({saved.Index, saved.Magic});
    return found == remap.end() ? nullptr : found->second;
}

void PropertyStream::AddRemap(const ObjectHandle& saved, Control* object)
{
    remap[{saved.Index, saved.Magic}] = object;
}

bool PropertyStream::FindKeptHandle(const ObjectHandle& saved, ObjectHandle& handle) const
{
    for (const KeptHandles* handles : kept)
        if (handles->Find(saved, handle))
            return true;
    return false;
}

void PropertyStream::AddKeptHandles(const KeptHandles* handles)
{
    kept.push_back(handles);
}

void PropertyStream::RemoveKeptHandles(const KeptHandles* handles)
{
    kept.erase(std::remove(kept.begin(), kept.end(), handles), kept.end());
}

// ---------------------------------------------------------------- conversions

float PropertyStream::ParseFloat(const char* text)
{
    // As the C runtime's text-to-float: a double, then stored as float.
    double number = 0.0;
    if (ParseReal(text, text + std::strlen(text), number) == nullptr)
        return 0.0f;
    // Beyond the float range the conversion itself is undefined: round as the
    // hardware does (to the largest float up to half a step above it, else
    // to infinity).
    const double magnitude = std::fabs(number);
    if (std::isfinite(number) && magnitude > static_cast<double>(FLT_MAX)) {
        constexpr double kHalfStepAboveMax = 0x1.ffffffp127;
        const float limit = magnitude < kHalfStepAboveMax ? FLT_MAX : HUGE_VALF;
        return number > 0 ? limit : -limit;
    }
    return static_cast<float>(number);
}

int32_t PropertyStream::ParseInt(const char* text)
{
    int32_t number = 0;
    ParseInteger(text, text + std::strlen(text), number);
    return number;
}

int PropertyStream::ScanFloats(const char* text, float* values, int count)
{
    return ScanList(text, values, count);
}

int PropertyStream::ScanInts(const char* text, int32_t* values, int count)
{
    return ScanList(text, values, count);
}

const char* PropertyStream::ScanFloat(const char* p, const char* end, float& value)
{
    return ParseNumber(p, end, value);
}

const char* PropertyStream::ScanInt(const char* p, const char* end, int32_t& value)
{
    return ParseNumber(p, end, value);
}

std::string PropertyStream::ToUtf8(std::string_view text)
{
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else if (byte < 0xA0)
            AppendUtf8(out, kCp1252High[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}
