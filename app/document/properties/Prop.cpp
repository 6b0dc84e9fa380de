/*
 * Turns numbers and parameters into the text a property record carries, and back. FloatNumber and
 * IntNumber send their number through the value-text helpers, which map the sentinels to the
 * special texts, and pack range and label into one comma-separated params string; ParseFloatParams
 * and SplitOptions take such strings apart. LoadValue and SaveValue move the value alone, keyed by
 * the id, so type, params and label are not stored.
 */
#include "app/document/properties/Prop.h"

#include "core/io/PropertyStream.h"

#include <charconv>
#include <string>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The characters a number's label may hold.
bool IsLabelChar(char c)
{
    // Compared by range, so the answer does not depend on the locale and a negative char is
    // refused like other foreign characters.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c))
        return true;
    switch (c) {
    case '.':
    case '=':
    case '_':
    case '+':
    case '#':
    case '$':
    case '/':
    case ' ':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

std::string IdKey(int32_t id)
{
    return "ID" + std::to_string(id);
}

} // namespace

Prop::Prop(int32_t propId, std::string valueText, uint32_t propType, std::string paramsText, std::string labelText)
    : id(propId), value(std::move(valueText)), type(propType), params(std::move(paramsText)),
      label(std::move(labelText))
{
}

Prop::Prop(int32_t propId, std::string valueText, uint32_t propType, std::string paramsText, std::string labelText,
           std::string extraText, uint32_t flagWord)
    : id(propId), value(std::move(valueText)), type(propType), params(std::move(paramsText)),
      label(std::move(labelText)), extra(std::move(extraText)), flags(flagWord)
{
}

std::string Prop::FormatFloat(float number)
{
    // The longest finite float takes 47 characters (sign, 39 digits, point, 6 decimals), so the
    // buffer suffices and the error code need not be looked at. For example, 0.5 gives "0.500000".
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, static_cast<double>(number), std::chars_format::fixed, 6).ptr;
    return std::string(text, end);
}

std::string Prop::FloatValueText(float number)
{
    // An exact comparison works because both sentinels are whole numbers below 2^24 in size, which
    // a float holds exactly. A number merely close to one is written as a number.
    if (number == kDiffersFloat)
        return std::string();
    if (number == kNoValueFloat)
        return kNoSel;
    return FormatFloat(number);
}

std::string Prop::IntValueText(int32_t number)
{
    // The two sentinels are 2147483647 and -2147483647; the lowest integer, -2147483648, is
    // neither and is written as digits.
    if (number == kDiffersInt)
        return std::string();
    if (number == kNoValueInt)
        return kNoSel;
    return std::to_string(number);
}

Prop Prop::FloatNumber(int32_t propId, int32_t unitKind, float number, int32_t decimals, float min, float max,
                       std::string_view caption, float sliderMin, float sliderMax)
{
    if (sliderMin == kNoValueFloat)
        sliderMin = min;
    if (sliderMax == kDiffersFloat)
        sliderMax = max;
    // With unit kind 0, 2 decimals, range 0 to 10, caption "Size" and no slider range, this gives
    // "0,2,0.000000,10.000000,0.000000,10.000000,Size".
    std::string text = std::to_string(unitKind) + "," + std::to_string(decimals) + "," + FormatFloat(min) + "," +
                       FormatFloat(max) + "," + FormatFloat(sliderMin) + "," + FormatFloat(sliderMax) + ",";
    // The caption comes last because it has no closing mark. ParseFloatParams cuts it at the first
    // character IsLabelChar refuses, such as a comma.
    text += caption;
    return Prop(propId, FloatValueText(number), kTypeNumber, std::move(text), std::string());
}

Prop Prop::IntNumber(int32_t propId, int32_t number, int32_t min, int32_t max, std::string_view caption,
                     int32_t sliderMin, int32_t sliderMax)
{
    if (sliderMin == kNoValueInt)
        sliderMin = min;
    if (sliderMax == kDiffersInt)
        sliderMax = max;
    // The leading zeros fill the unit kind and decimals, which keeps the seven-field layout of the
    // float form.
    std::string text = "0,0," + std::to_string(min) + "," + std::to_string(max) + "," + std::to_string(sliderMin) +
                       "," + std::to_string(sliderMax) + ",";
    text += caption;
    return Prop(propId, IntValueText(number), kTypeNumber, std::move(text), std::string());
}

Prop Prop::IntWithParams(int32_t propId, int32_t number, std::string paramsText, uint32_t propType)
{
    return Prop(propId, IntValueText(number), propType, std::move(paramsText), std::string());
}

Prop Prop::Int(int32_t propId, int32_t number, uint32_t propType, std::string paramsText)
{
    // The sentinel numbers get no special text here: kDiffersInt comes out as "2147483647".
    return Prop(propId, std::to_string(number), propType, std::move(paramsText), std::string());
}

Prop Prop::Unsigned(int32_t propId, uint32_t number, uint32_t propType, std::string paramsText)
{
    // Kept unsigned so that a word with its top bit set stays positive: 0xFF000000 gives
    // "4278190080".
    return Prop(propId, std::to_string(number), propType, std::move(paramsText), std::string());
}

int Prop::ParseFloatParams(int32_t& unitKind, int32_t& decimals, float& min, float& max, float& sliderMin,
                           float& sliderMax, std::string& outLabel) const
{
    const char* p = params.data();
    const char* const end = p + params.size();
    // A literal comma must follow each number at once.
    auto comma = [&]() {
        if (p < end && *p == ',') {
            ++p;
            return true;
        }
        return false;
    };

    int read = 0;
    int32_t integer = 0;
    // A failed scan answers null and overwrites p, so each failure has to return at once, before p
    // is used again. The number goes through a local, which leaves the caller's variable untouched
    // on failure.
    if (!(p = PropertyStream::ScanInt(p, end, integer)))
        return read;
    unitKind = integer;
    ++read;
    if (!comma() || !(p = PropertyStream::ScanInt(p, end, integer)))
        return read;
    decimals = integer;
    ++read;
    float* floats[] = {&min, &max, &sliderMin, &sliderMax};
    // For "0,2,0.0,5.0" the third turn finds no comma and answers 4: min and max are set, while
    // both slider limits keep the caller's values.
    for (float* out : floats) {
        float number = 0.0f;
        if (!comma() || !(p = PropertyStream::ScanFloat(p, end, number)))
            return read;
        *out = number;
        ++read;
    }
    if (!comma())
        return read;
    // The label runs as far as its characters go; it needs at least one.
    const char* start = p;
    while (p < end && IsLabelChar(*p))
        ++p;
    // Params that end right after the sixth comma answer 6, with outLabel unchanged.
    if (p == start)
        return read;
    outLabel.assign(start, p);
    return read + 1;
}

void Prop::SplitOptions(std::string& first, std::vector<std::string>& others) const
{
    first.clear();
    others.clear();
    size_t position = 0;
    // A flag rather than a test for an empty first, because a piece made of blanks alone counts as
    // an item and becomes empty text.
    bool haveFirst = false;
    // "A,, B ,C" gives first "A" and others "B " and "C": the empty piece is skipped, and blanks
    // after an item stay. A comma at the very end adds nothing, since position then equals the
    // size.
    while (position < params.size()) {
        const size_t comma = params.find(',', position);
        const size_t stop = comma == std::string::npos ? params.size() : comma;
        if (stop > position) {
            size_t start = position;
            while (start < stop && (params[start] == ' ' || params[start] == '\t'))
                ++start;
            std::string item = params.substr(start, stop - start);
            if (!haveFirst) {
                first = std::move(item);
                haveFirst = true;
            } else {
                others.push_back(std::move(item));
            }
        }
        if (comma == std::string::npos)
            break;
        position = comma + 1;
    }
}

bool Prop::LoadValue(PropertyStream& stream)
{
    const bool found = stream.ReadText(IdKey(id).c_str(), value, nullptr);
    // A line end converted twice on its way ("\r\r\n") leaves carriage returns at the end of the value; they are
    // line ends, not text, and kept they would be taken for a line end once more at every save.
    while (!value.empty() && value.back() == '\r')
        value.pop_back();
    return found;
}

bool Prop::SaveValue(PropertyStream& stream) const
{
    return stream.WriteText(IdKey(id).c_str(), value) > 0;
}
