/*
 * Hands out landing places at random while keeping birds apart. A perch's occupant marks the
 * claim: Claim sets it and Release clears it, so a perch is passed over until released.
 */
#include "app/document/PerchList.h"

#include "core/math/Random.h"

// The one instantiation that the header's extern template declaration relies on.
template class Seam<PerchHost>;

void PerchHost::OfferPerch(const Vec3&, Control&) {}

void PerchHost::OfferPerchAtPart(ModelNode&, const Matrix&, Control&) {}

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

Perch* PerchList::Claim(const ObjectHandle& bird)
{
    // No perch offered: nothing to draw from.
    if (perches.empty())
        return nullptr;
    // Compared squared, which saves a root: 48 * 48 = 2304, and a perch exactly 48 away is still
    // accepted.
    const float spacingSq = kSpacing * kSpacing;
    for (int attempt = 0; attempt < kClaimTries; ++attempt) {
        Perch* candidate = perches[static_cast<size_t>(RandomInt(0, GetCount() - 1))].get();
        if (!candidate->occupant.IsNull())
            continue;
        bool crowded = false;
        for (const auto& other : perches) {
            // The bird's own present perch does not crowd it, so it may claim one close by.
            if (other.get() == candidate || other->occupant.IsNull() || other->occupant == bird)
                continue;
            const Vec3 d = other->position - candidate->position;
            if (d.Dot(d) < spacingSq) {
                crowded = true;
                break;
            }
        }
        if (crowded)
            continue;
        candidate->occupant = bird;
        return candidate;
    }
    // Picks can repeat, so this may happen even while a suitable perch exists.
    return nullptr;
}

void PerchList::Release(const ObjectHandle& bird, Perch* perch)
{
    if (!perch || bird.IsNull())
        return;
    perch->occupant = ObjectHandle();
}
