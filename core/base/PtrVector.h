#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// A growable array of pointers with an owns-elements flag. When the flag is
// set the array deletes its elements (through their virtual destructors) when
// it is emptied with DeleteAll or destroyed; otherwise it only frees its
// storage. Construction leaves it empty with the flag clear.
template <class T>
class PtrVector
{
public:
    PtrVector() = default;
    explicit PtrVector(bool owns) : ownsElements(owns) {}
    PtrVector(const PtrVector&) = delete;
    PtrVector& operator=(const PtrVector&) = delete;
    PtrVector(PtrVector&& other) noexcept : items(std::move(other.items)), ownsElements(other.ownsElements)
    {
        other.items.clear();
    }
    PtrVector& operator=(PtrVector&& other) noexcept
    {
        if (this != &other) {
            Release();
            items = std::move(other.items);
            ownsElements = other.ownsElements;
            other.items.clear();
        }
        return *this;
    }
    ~PtrVector() { Release(); }

    bool OwnsElements() const { return ownsElements; }
    void SetOwnsElements(bool owns) { ownsElements = owns; }

    // Appends the pointer and returns its position.
    int Add(T* item)
    {
        items.push_back(item);
        return static_cast<int>(items.size()) - 1;
    }
    void Insert(int position, T* item) { items.insert(items.begin() + position, item); }
    // Takes the entry out without deleting it.
    void RemoveAt(int position) { items.erase(items.begin() + position); }
    // Position of the first entry equal to item, or -1.
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] == item)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Empties the array without deleting any element.
    void Clear()
    {
        items.clear();
        items.shrink_to_fit();
    }
    // Deletes every element (whatever the flag says), frees the storage and
    // leaves the array empty.
    void DeleteAll()
    {
        // Deleting through a pointer to an incomplete type skips the destructor (undefined behaviour): where the
        // element's class is only declared, empty the array through its owner instead.
        static_assert(sizeof(T) > 0, "PtrVector deletes its elements only where their class is complete");
        // Take the elements out first: a destructor that looks at this array
        // sees it empty, never a half-deleted element.
        std::vector<T*> doomed;
        doomed.swap(items);
        for (T* item : doomed)
            delete item;
    }

    int GetCount() const { return static_cast<int>(items.size()); }
    bool IsEmpty() const { return items.empty(); }
    T* operator[](int position) const { return items[static_cast<size_t>(position)]; }
    T*& operator[](int position) { return items[static_cast<size_t>(position)]; }
    void Resize(int count) { items.resize(static_cast<size_t>(count), nullptr); }

    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }

private:
    void Release()
    {
        if (ownsElements)
            DeleteAll();
        else
            Clear();
    }

    std::vector<T*> items;
    bool ownsElements = false;
};

// Deletes every element of an owning pointer vector through its virtual
// destructor, frees the storage and leaves the vector empty.
template <class T>
void DeleteOwnedPointers(PtrVector<T>& vector)
{
    vector.DeleteAll();
}
