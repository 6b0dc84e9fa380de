#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/math/Vec3.h"

class Object;

// The makers of the hidden Test menu's content rows, by the class name of the row: one object for a content file
// at a point. Each library of object classes registers the rows it can fill when it installs its classes; a row
// without a maker logs that its class is not in this build and does nothing.
class TestRowFactories
{
public:
    TestRowFactories() = delete;

    using Factory = std::function<Object*(const std::string& file, const Vec3& position)>;

    // Registers (or replaces) the maker of the class's rows; an empty maker removes it.
    static void Register(std::string_view className, Factory factory);
    // The maker of the class's rows; null when none is registered.
    static const Factory* Find(std::string_view className);
};
