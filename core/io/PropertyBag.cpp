/*
 * Keeps pairs as text in the order they were added and converts a value only when a getter asks
 * for it. Each getter goes through Find, a linear scan, and the numeric ones then hand the text to
 * PropertyStream's static parsers, so no stream is involved. Lookups change nothing in the bag and
 * can be repeated.
 */
#include "core/io/PropertyBag.h"

#include "core/io/PropertyStream.h"
#include "core/math/Vec3.h"

namespace {

bool SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        // Ends the comparison before b is read past its terminator when it is the shorter name.
        if (y == '\0')
            return false;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return b[i] == '\0';
}

} // namespace

void PropertyBag::Add(std::string_view name, std::string_view value)
{
    pairs.push_back(Pair{std::string(name), std::string(value)});
}

// The pointer goes into the vector's storage, so a later Add or Clear can invalidate it.
const PropertyBag::Pair* PropertyBag::Find(const char* name) const
{
    for (const Pair& pair : pairs) {
        if (SameName(pair.name, name))
            return &pair;
    }
    return nullptr;
}

bool PropertyBag::GetFloat(const char* name, float& value, float defaultValue) const
{
    const Pair* pair = Find(name);
    // Text without a number, such as "abc", gives 0 and true; the default serves only a missing
    // name.
    value = pair ? PropertyStream::ParseFloat(pair->value.c_str()) : defaultValue;
    return pair != nullptr;
}

bool PropertyBag::GetInt(const char* name, int32_t& value, int32_t defaultValue) const
{
    const Pair* pair = Find(name);
    value = pair ? PropertyStream::ParseInt(pair->value.c_str()) : defaultValue;
    return pair != nullptr;
}

bool PropertyBag::GetBool(const char* name, bool& value, bool defaultValue) const
{
    const Pair* pair = Find(name);
    // "-1" and "true" both read as false, since the latter parses as 0.
    value = pair ? PropertyStream::ParseInt(pair->value.c_str()) > 0 : defaultValue;
    return pair != nullptr;
}

bool PropertyBag::GetVector(const char* name, Vec3& value, const Vec3& defaultValue) const
{
    const Pair* pair = Find(name);
    if (!pair) {
        value = defaultValue;
        return false;
    }
    // Starts from the caller's components, not the default: "1,2" read into (7,8,9) gives (1,2,9).
    float numbers[3] = {value.x, value.y, value.z};
    PropertyStream::ScanFloats(pair->value.c_str(), numbers, 3);
    value = Vec3(numbers[0], numbers[1], numbers[2]);
    return true;
}

bool PropertyBag::GetString(const char* name, std::string& value, const char* defaultValue) const
{
    const Pair* pair = Find(name);
    if (!pair) {
        value = defaultValue ? defaultValue : "";
        return false;
    }
    value = pair->value;
    return true;
}

bool PropertyBag::GetAngle(const char* name, float& value, float defaultValue) const
{
    const Pair* pair = Find(name);
    // Scales by pi/180, so "180" becomes about 3.14159.
    value = pair ? PropertyStream::ParseFloat(pair->value.c_str()) * 0.017453292f : defaultValue;
    return pair != nullptr;
}
