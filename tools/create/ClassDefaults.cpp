#include "tools/create/ClassDefaults.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/document/objects/Object.h"
#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"
#include "core/io/PropertyStream.h"

namespace {

// The range of a number record; none for the other kinds (and for a number whose limits do not read).
struct Range
{
    float min = 0.0f;
    float max = 0.0f;
};

std::optional<Range> RangeOf(const Prop& prop)
{
    if (prop.type != Prop::kTypeNumber)
        return std::nullopt;
    int32_t unitKind = 0;
    int32_t decimals = 0;
    Range range;
    float sliderMin = 0.0f;
    float sliderMax = 0.0f;
    std::string label;
    if (prop.ParseFloatParams(unitKind, decimals, range.min, range.max, sliderMin, sliderMax, label) < 4)
        return std::nullopt;
    if (!std::isfinite(range.min) || !std::isfinite(range.max) || range.min > range.max)
        return std::nullopt;
    return range;
}

const Prop* FindProp(const PropList* list, int id)
{
    if (!list)
        return nullptr;
    const int index = list->Find(id);
    return index < 0 ? nullptr : &(*list)[index];
}

// The value as one whole finite number (blanks around it allowed); none for anything else: the empty text,
// "(NOSEL)", text, a number followed by other text, infinities and values beyond a float.
std::optional<double> WholeNumber(const std::string& text)
{
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    if (begin == end)
        return std::nullopt;
    float value = 0.0f;
    const char* stop = PropertyStream::ScanFloat(begin, end, value);
    if (!stop || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The record's value when it is a number its range holds.
std::optional<float> SoundNumber(const Prop* prop, const std::optional<Range>& range)
{
    if (!prop)
        return std::nullopt;
    const std::optional<double> value = WholeNumber(prop->value);
    if (!value)
        return std::nullopt;
    if (range && (*value < range->min || *value > range->max))
        return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

ClassDefaults::ClassDefaults(const PropList* defaults)
    : list(defaults), designed(defaults ? Object::FindDesignedDefaults(*defaults) : nullptr)
{
}

ClassDefaults::~ClassDefaults() = default;

float ClassDefaults::Number(int id)
{
    const Prop* current = FindProp(list, id);
    const Prop* original = FindProp(designed, id);
    // The class's own range: the designed record's where there is one.
    std::optional<Range> range = original ? RangeOf(*original) : std::nullopt;
    if (!range && current)
        range = RangeOf(*current);
    if (const std::optional<float> value = SoundNumber(current, range))
        return *value;
    if (const std::optional<float> value = SoundNumber(original, range))
        return *value;
    return range ? std::clamp(0.0f, range->min, range->max) : 0.0f;
}

bool ClassDefaults::GetRange(int id, float& min, float& max) const
{
    const Prop* record = FindProp(designed, id);
    if (!record)
        record = FindProp(list, id);
    const std::optional<Range> range = record ? RangeOf(*record) : std::nullopt;
    if (!range)
        return false;
    min = range->min;
    max = range->max;
    return true;
}

float ClassDefaults::Share(int id)
{
    return std::clamp(Number(id), 0.0f, 100.0f) * 0.01f;
}

int32_t ClassDefaults::Integer(int id, int32_t missing)
{
    const Prop* current = FindProp(list, id);
    if (!current)
        return missing;
    if (current->type != Prop::kTypeNumber)
        return list->GetInt(id, missing);
    const float number = Number(id);
    return static_cast<int32_t>(std::lround(number));
}

bool ClassDefaults::Flag(int id)
{
    return list && list->GetBool(id, false);
}

std::string ClassDefaults::Text(int id)
{
    return list ? list->GetString(id, "") : std::string();
}
