#pragma once

// The ground-shaping object of the terrain family's tests.

#include <cstdint>

#include "app/document/Scene.h"
#include "core/geometry/GridRect.h"
#include "core/geometry/HeightGrid.h"
#include "core/io/PropertyStream.h"
#include "objects/terrain/Terrain.h"
#include "tests/app/document/objects/TestObjects.h"

// Shapes the samples of its box's cells by its rule: adds its value, overwrites them with it, or adds (saturated) a
// plane through height 0 at x0 rising by `rise` units a unit along x. It tells the terrain its box when it enters and
// leaves the scene and when it moves, as the real ones do; its file keys are its box, value, priority and whether it
// overwrites.
class TestModifier : public TestObject
{
public:
    enum class Rule
    {
        kAdd,
        kOverwrite,
        kTilt,
    };

    explicit TestModifier(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(TestModifier, TestObject);

    int ModifiesTerrain() const override { return 1; }
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override
    {
        GridRect rect;
        if (!terrain.WorldBoxToCellRect(bounds, rect))
            return;
        ++applied;
        for (int z = rect.top; z < rect.bottom; ++z)
            for (int x = rect.left; x < rect.right; ++x) {
                int16_t& h = heights[z * terrain.GetWidth() + x];
                if (rule == Rule::kTilt) {
                    int16_t sample = 0;
                    HeightToSample((static_cast<float>(x) * terrain.GetCellSize() - x0) * rise, sample);
                    h = AddHeightsSaturated(h, sample);
                } else {
                    h = rule == Rule::kOverwrite ? value : static_cast<int16_t>(h + value);
                }
            }
    }
    void OnAddedToScene() override { Invalidate(); }
    void OnRemovedFromScene() override { Invalidate(); }
    void Update() override
    {
        if (Scene* scene = Scene::Get())
            sawTerrainChanged = scene->terrainChanged;
    }
    void Save(PropertyStream& stream) override
    {
        Object::Save(stream);
        stream.WriteVector("Min", bounds.min);
        stream.WriteVector("Max", bounds.max);
        stream.WriteInt("Value", value);
        stream.WriteUInt("Priority", updatePriority);
        stream.WriteBool("Overwrite", rule == Rule::kOverwrite);
    }
    void Load(PropertyStream& stream) override
    {
        Object::Load(stream);
        stream.ReadVector("Min", bounds.min, Vec3());
        stream.ReadVector("Max", bounds.max, Vec3());
        int32_t v = 0;
        stream.ReadInt("Value", v, 0);
        value = static_cast<int16_t>(v);
        stream.ReadUInt("Priority", updatePriority, 0);
        bool overwrite = false;
        stream.ReadBool("Overwrite", overwrite, false);
        rule = overwrite ? Rule::kOverwrite : Rule::kAdd;
    }
    void MoveTo(const Box& box)
    {
        Invalidate();
        bounds = box;
        Invalidate();
    }
    void Invalidate()
    {
        if (Terrain* terrain = SceneTerrain())
            terrain->InvalidateBox(bounds);
    }

    Rule rule = Rule::kAdd;
    int16_t value = 16;
    float x0 = 0.0f;
    float rise = 0.0f;
    int applied = 0;
    bool sawTerrainChanged = false;
};
