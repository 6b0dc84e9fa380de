#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Vec3;

// A read-only list of name and value pairs looked up by name in any order
// (effect definitions). Names are compared without regard to case; the
// first pair of a name wins. Values convert as in PropertyStream.
class PropertyBag
{
public:
    struct Pair
    {
        std::string name;
        std::string value;
    };

    // Filled by its owner, in file order.
    void Add(std::string_view name, std::string_view value);
    void Clear() { pairs.clear(); }
    size_t GetCount() const { return pairs.size(); }
    const std::vector<Pair>& GetPairs() const { return pairs; }

    // The first pair with that name, or null.
    const Pair* Find(const char* name) const;

    // Each returns true when the name was found; otherwise the destination
    // becomes the default.
    bool GetFloat(const char* name, float& value, float defaultValue) const;
    bool GetInt(const char* name, int32_t& value, int32_t defaultValue) const;
    bool GetBool(const char* name, bool& value, bool defaultValue) const;
    bool GetVector(const char* name, Vec3& value, const Vec3& defaultValue) const;
    bool GetString(const char* name, std::string& value, const char* defaultValue = nullptr) const;
    // The value in degrees, returned in radians; a missing name leaves the
    // default as it is (it is already in radians).
    bool GetAngle(const char* name, float& value, float defaultValue) const;

private:
    std::vector<Pair> pairs;
};
