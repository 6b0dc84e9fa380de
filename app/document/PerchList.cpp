#include "app/document/PerchList.h"

Perch& PerchList::Add(const Perch& perch)
{
    perches.push_back(std::make_unique<Perch>(perch));
    return *perches.back();
}

Perch* PerchList::GetAt(int index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return perches[static_cast<size_t>(index)].get();
}
