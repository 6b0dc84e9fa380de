#include "app/document/PerchList.h"

template class Seam<PerchHost>;

void PerchHost::OfferPerch(const Vec3&, Control&) {}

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
