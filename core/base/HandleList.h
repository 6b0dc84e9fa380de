#pragma once

#include <cstddef>
#include <vector>

#include "core/base/ObjectHandle.h"

// An ordered list of object handles. Two handles are equal when both their
// index and their magic are equal.
class HandleList
{
public:
    HandleList() = default;

    // Appends the handle and returns its position.
    int Add(const ObjectHandle& handle)
    {
        handles.push_back(handle);
        return static_cast<int>(handles.size()) - 1;
    }
    // Position of the first equal handle, or -1.
    int IndexOf(const ObjectHandle& handle) const
    {
        for (size_t i = 0; i < handles.size(); ++i) {
            if (handles[i] == handle)
                return static_cast<int>(i);
        }
        return -1;
    }
    bool Contains(const ObjectHandle& handle) const { return IndexOf(handle) >= 0; }
    // Removes the entry at position; the later entries move down by one.
    void RemoveAt(int position) { handles.erase(handles.begin() + position); }
    void Clear() { handles.clear(); }

    int GetCount() const { return static_cast<int>(handles.size()); }
    bool IsEmpty() const { return handles.empty(); }
    const ObjectHandle& operator[](int position) const { return handles[static_cast<size_t>(position)]; }
    ObjectHandle& operator[](int position) { return handles[static_cast<size_t>(position)]; }

    auto begin() const { return handles.begin(); }
    auto end() const { return handles.end(); }

private:
    std::vector<ObjectHandle> handles;
};
