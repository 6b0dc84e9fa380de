#pragma once

// The groups the landscape makers build through the program's classes: houses with what hangs on their walls and
// their decks, and ponds with their edges, water features, plants and rocks. Each maker adds to the kit's scene and
// answers the objects it made, in the order it made them.

#include <cmath>
#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Rock.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/buildings/WallObjectKinds.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "objects/water/Fountain.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "objects/water/Waterfall.h"
#include "utilities/LandscapeKit.h"

namespace maker {

inline Vec3List Points(const std::vector<Vec3>& points)
{
    Vec3List list;
    for (const Vec3& p : points)
        list.PushBack(p);
    return list;
}

// A closed outline of n points on an ellipse of radii (rx, rz) around the centre, each point's radius scaled by
// shape(angle), starting east and turning toward north.
template <class Shape>
inline Vec3List Blob(const Vec3& centre, float rx, float rz, int n, Shape shape)
{
    Vec3List list;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const float k = shape(a);
        list.PushBack(
            Vec3(std::round(centre.x + rx * k * std::cos(a)), 0.0f, std::round(centre.z + rz * k * std::sin(a))));
    }
    return list;
}

// ---- Houses

struct WallItem
{
    int classId;
    const char* model;
    Vec3 near;
};

// A house of the outline (gables: 1 on the walls that end in a gable, from each point to the next), its wall items
// hung on the walls nearest to their points, each with its kind's default elevation.
inline std::vector<Object*> AddHouse(LandscapeKit& kit, const std::vector<Vec3>& outline, float wallHeight, float pitch,
                                     const char* roof, const char* wall, uint32_t trim,
                                     const std::vector<float>& gables, const std::vector<WallItem>& items,
                                     uint32_t lightColor = 0xFFFFE0B0u)
{
    std::vector<Object*> made;
    auto* house = kit.Make<Building>(ClassIds::Building);
    house->Init(Points(outline), wallHeight, 0.0f, pitch, roof, wall, trim);
    if (!gables.empty()) {
        std::vector<float> values = gables;
        values.resize(outline.size(), 0.0f);
        house->GetShape()->SetChannelInfo(0, 0.0f, 1.0f, &values, true);
        house->Rebuild();
    }
    kit.Add(house);
    made.push_back(house);
    for (const WallItem& item : items) {
        WallObject* object = nullptr;
        if (item.classId == ClassIds::BuildingLight) {
            auto* light = kit.Make<BuildingLight>(item.classId);
            light->Init(item.model, Vec3(0, 0, 0), BuildingLight::kDefaultElevation, lightColor);
            object = light;
        } else {
            object = kit.Make<WallObject>(item.classId);
            object->Init(item.model, Vec3(0, 0, 0),
                         item.classId == ClassIds::Window ? Window::kDefaultElevation : Door::kDefaultElevation);
        }
        object->SnapToNearestWall(item.near);
        kit.Add(object);
        made.push_back(object);
    }
    return made;
}

// A deck of the outline with railings, and stairs down from the edge nearest to stairsAt.
inline std::vector<Object*> AddDeck(LandscapeKit& kit, const std::vector<Vec3>& outline, const char* texture,
                                    float elevation, const Vec3& stairsAt, float stairsWidth = 48.0f)
{
    auto* deck = kit.Make<Deck>(ClassIds::Deck);
    deck->Init(Points(outline), texture, elevation, 0.0f, 1, true);
    kit.Add(deck);
    auto* stairs = kit.Make<DeckStairs>(ClassIds::DeckStairs);
    stairs->Init(stairsWidth, 7.5f, 10.0f, true, elevation, true, true);
    stairs->SnapToNearestDeck(stairsAt);
    kit.Add(stairs);
    return {deck, stairs};
}

// ---- Ponds

// Water shows over a bed of pebbles.
constexpr const char* kWaterBed = "data\\region\\gravel.jpg";

inline Pond* AddPond(LandscapeKit& kit, const Vec3List& outline, float sharp, float depth, bool rockEdge,
                     const char* rockTexture = RockBorder::kDefaultTexture, float rockSize = RockBorder::kDefaultSize)
{
    auto* pond = kit.Make<Pond>(ClassIds::Pond);
    pond->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), sharp), depth, rockSize, false,
               rockTexture, rockEdge, 36.0f);
    pond->SetPropertyText(Region::kPropMaterial, kWaterBed, nullptr);
    return kit.Add(pond);
}

inline Plant* AddPlant(LandscapeKit& kit, const char* file, const Vec3& at, float elevation = 0.0f)
{
    auto* plant = kit.Make<Plant>(ClassIds::Plant);
    plant->Init(file, at, elevation);
    return kit.Add(plant);
}

inline Rock* AddRock(LandscapeKit& kit, const char* file, const Vec3& at, const char* texture)
{
    auto* rock = kit.Make<Rock>(ClassIds::Rock);
    rock->Init(file, at, 0.0f, texture);
    return kit.Add(rock);
}

inline Stream* AddStream(LandscapeKit& kit, const std::vector<Vec3>& points, float width)
{
    auto* stream = kit.Make<Stream>(ClassIds::Stream);
    stream->Init(Points(points), std::vector<float>(points.size(), 0.0f), std::vector<float>(points.size(), width));
    stream->SetPropertyText(Region::kPropMaterial, kWaterBed, nullptr);
    return kit.Add(stream);
}

template <class T>
inline T* AddModel(LandscapeKit& kit, int classId, const char* file, const Vec3& at, float elevation = 0.0f)
{
    auto* object = kit.Make<T>(classId);
    object->Init(file, at, elevation);
    return kit.Add(object);
}

} // namespace maker
