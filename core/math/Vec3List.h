#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/math/Vec3.h"

// A growable, contiguous array of points (12 bytes each).
class Vec3List {
public:
    using iterator = std::vector<Vec3>::iterator;
    using const_iterator = std::vector<Vec3>::const_iterator;

    Vec3List() = default;
    Vec3List(std::initializer_list<Vec3> points) : m_points(points) {}

    int32_t Size() const { return static_cast<int32_t>(m_points.size()); }
    bool Empty() const { return m_points.empty(); }
    void Clear() { m_points.clear(); }
    void Resize(int32_t count) { m_points.resize(count > 0 ? static_cast<size_t>(count) : 0u); }
    void Reserve(int32_t count) { if (count > 0) m_points.reserve(static_cast<size_t>(count)); }

    Vec3& operator[](int32_t i) { return m_points[static_cast<size_t>(i)]; }
    const Vec3& operator[](int32_t i) const { return m_points[static_cast<size_t>(i)]; }
    Vec3& Back() { return m_points.back(); }
    const Vec3& Back() const { return m_points.back(); }
    Vec3* Data() { return m_points.data(); }
    const Vec3* Data() const { return m_points.data(); }

    iterator begin() { return m_points.begin(); }
    iterator end() { return m_points.end(); }
    const_iterator begin() const { return m_points.begin(); }
    const_iterator end() const { return m_points.end(); }

    void PushBack(const Vec3& p) { m_points.push_back(p); }
    // Appends and returns the new point's index.
    int32_t Add(const Vec3& p) { m_points.push_back(p); return Size() - 1; }
    // Inserts one point before the position (clamped to 0..Size()); returns its position.
    int32_t Insert(int32_t position, const Vec3& p) {
        if (position < 0) position = 0;
        if (position > Size()) position = Size();
        m_points.insert(m_points.begin() + position, p);
        return position;
    }
    // Removes the point at the index; later points move down by one. Out-of-range does nothing.
    void RemoveAt(int32_t index) {
        if (index >= 0 && index < Size()) m_points.erase(m_points.begin() + index);
    }

    bool operator==(const Vec3List&) const = default;

private:
    std::vector<Vec3> m_points;
};
