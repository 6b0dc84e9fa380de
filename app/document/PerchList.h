#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

class Control;
class ModelNode;
struct Matrix;

// One place a bird may land on during the walkthrough.
struct Perch
{
    // The perch point (on the ground or a surface under the offered point).
    Vec3 position;
    // The base direction (radians); the four take-off directions are angle + k * pi / 2, k = 0 .. 3.
    float angle = 0.0f;
    // Bit k set: take-off direction k is free of obstacles.
    uint32_t directions = 0;
    // The bird that claimed the perch; none while it is free.
    ObjectHandle occupant;
};

// The perches of one walkthrough: the scene makes the list empty when the walkthrough starts, the objects offer
// their perches into it while they prepare for the walkthrough, the birds claim and release them, and the list goes
// when the walkthrough ends. The records keep their places while the list lives, so a bird may hold on to one.
class PerchList
{
public:
    PerchList() = default;
    PerchList(const PerchList&) = delete;
    PerchList& operator=(const PerchList&) = delete;

    // Appends the record and answers it.
    Perch& Add(const Perch& perch);
    int GetCount() const { return static_cast<int>(perches.size()); }
    // The record at the index; null outside the list.
    Perch* GetAt(int index);

    // A free perch for the bird, which becomes its occupant: up to kClaimTries random picks, the first whose perch
    // is free and has no perch occupied by another bird within kSpacing. Null when every try fails, and at once on
    // an empty list.
    Perch* Claim(const ObjectHandle& bird);
    // The perch is free again (nothing unless both are given).
    static void Release(const ObjectHandle& bird, Perch* perch);

    static constexpr int kClaimTries = 50;
    static constexpr float kSpacing = 48.0f;

private:
    // One allocation per record, so a record never moves once added.
    std::vector<std::unique_ptr<Perch>> perches;
};

// Where placed models offer perches during the walkthrough (a fountain's "fx_bird" parts): the walkthrough's wildlife
// installs the answer that adds the perch for its birds. Until then an offer does nothing.
class PerchHost : public Seam<PerchHost>
{
public:
    // A perch at the point, offered by the owner. Default: nothing.
    virtual void OfferPerch(const Vec3& point, Control& owner);
    // A perch at the centre of a model part (the node's meshes and its children's, placed by the node's matrix times
    // the parent's world matrix), offered by the owner (a placed model's "fx_bird" part). Default: nothing.
    virtual void OfferPerchAtPart(ModelNode& node, const Matrix& parentMatrix, Control& owner);
};

extern template class Seam<PerchHost>;
