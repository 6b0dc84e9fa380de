#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/math/Vec3.h"

// A growable, contiguous array of points (12 bytes each).
class Vec3List
{
public:
    using iterator = std::vector<Vec3>::iterator;
    using const_iterator = std::vector<Vec3>::const_iterator;

    Vec3List() = default;
    Vec3List(std::initializer_list<Vec3> list) : points(list) {}

    int32_t Size() const { return static_cast<int32_t>(points.size()); }
    bool Empty() const { return points.empty(); }
    void Clear() { points.clear(); }
    void Resize(int32_t count) { points.resize(count > 0 ? static_cast<size_t>(count) : 0u); }
    void Reserve(int32_t count)
    {
        if (count > 0)
            points.reserve(static_cast<size_t>(count));
    }

    Vec3& operator[](int32_t i) { return points[static_cast<size_t>(i)]; }
    const Vec3& operator[](int32_t i) const { return points[static_cast<size_t>(i)]; }
    Vec3& Back() { return points.back(); }
    const Vec3& Back() const { return points.back(); }
    Vec3* Data() { return points.data(); }
    const Vec3* Data() const { return points.data(); }

    iterator begin() { return points.begin(); }
    iterator end() { return points.end(); }
    const_iterator begin() const { return points.begin(); }
    const_iterator end() const { return points.end(); }

    void PushBack(const Vec3& p) { points.push_back(p); }
    // Appends and returns the new point's index.
    int32_t Add(const Vec3& p)
    {
        points.push_back(p);
        return Size() - 1;
    }
    // Inserts one point before the position (clamped to 0..Size()); returns its position.
    int32_t Insert(int32_t position, const Vec3& p)
    {
        if (position < 0)
            position = 0;
        if (position > Size())
            position = Size();
        points.insert(points.begin() + position, p);
        return position;
    }
    // Removes the point at the index; later points move down by one. Out-of-range does nothing.
    void RemoveAt(int32_t index)
    {
        if (index >= 0 && index < Size())
            points.erase(points.begin() + index);
    }

    bool operator==(const Vec3List&) const = default;

private:
    std::vector<Vec3> points;
};
