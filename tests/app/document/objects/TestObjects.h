#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/io/Resource.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "support/ObjectTableFixture.h"
#include "support/TestClass.h"

// Scene object classes for the document's tests. They are registered after the program's classes (as the tests'
// TestControl is), so the program's class ids stay as they are, and are created through the object table like any
// other object. Each records the calls it gets in one shared journal ("name:Event").

// A concrete object with a box, a transform, priorities and a screen rectangle the test sets.
class TestObject : public Object
{
public:
    explicit TestObject(const ObjectHandle& handle);
    ~TestObject() override;

    TEST_CLASS(TestObject, Object);
    static std::vector<std::string> journal;

    void Update() override;
    void Draw(DrawContext& context) override;
    void UpdateIfDirty() override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override;
    bool GetPickPlan(Box& plan) override
    {
        plan = bounds;
        return pickInPlan;
    }
    bool IsPickedOnlyBySelection() const override { return selectionOnly; }
    void HitTestPoints(RayQuery& query) override;
    void HitTestOutline(RayQuery& query) override;
    void HitTestSegments(RayQuery& query) override;
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override;
    uint32_t GetRenderPriority() const override;
    void SetUpdatePriority(uint32_t priority) override;
    void SetRenderPriority(uint32_t priority) override;
    const Box& GetBounds() override;
    const Box& GetPickBounds() override { return bounds; }
    Matrix GetTransform() override;
    void SetTransform(const Matrix& matrix) override;
    Object* GetHost() override;
    bool IsAttached() const override;
    void BeginLiveview() override;
    void PrepareLiveview() override;
    void EndLiveview() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void AddToMaterialList() override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void CollectDependents(std::vector<Object*>& out, int mode) override;
    void GetProps(PropList& list) override;
    // Control points without an outline: a selection flag and a screen rectangle per point.
    int GetNumPoints() override;
    bool IsPointSelected(int index) override;
    void SetPointSelected(int index, bool select) override;
    bool GetPointScreenRect(int index, ScreenRect& rect) override;

    std::string name = "?";
    // HitTest records the segment's hit with the box, and with hitsPlane also where the segment crosses the plane
    // y = planeHeight, wherever that is (as a terrain reaches beyond any box). With rectPickWhenSelected, a selected
    // object also records the segment's point nearest its box's centre when that lies over the box's footprint grown
    // by the box's own size each way (as a selected model is picked by its screen rectangle, beyond its box).
    // IsPickBoundedByBox answers pickBounded, and false while such a pick is on.
    Box bounds{Vec3(0, 0, 0), Vec3(1, 1, 1)};
    // When not empty, GetBounds answers the box grown to take this in too, while GetPickBounds answers the box alone
    // (as a wall's bounds take in the ground it cuts, where no ray meets it).
    Box reach;
    bool pickBounded = false;
    bool rectPickWhenSelected = false;
    bool hitsPlane = false;
    float planeHeight = 0.0f;
    // The plane is hit only above or below the box, and GetPickPlan answers the box (a ground area's pick).
    bool pickInPlan = false;
    // HitTest records nothing for a query of another purpose than a selection (IsPickedOnlyBySelection).
    bool selectionOnly = false;
    Matrix transform;
    uint32_t updatePriority = kDefaultUpdatePriority;
    uint32_t renderPriority = kDefaultRenderPriority;
    // GetScreenRect answers screenRect when hasScreenRect is set.
    bool hasScreenRect = false;
    ScreenRect screenRect;
    // The box grown by the reach, as GetBounds last answered it.
    Box reachedBounds;
    Object* host = nullptr;
    // GetProps copies these.
    PropList props;
    // Cancels the job after this object's ComputeLighting.
    bool cancelLighting = false;
    // One entry per control point.
    std::vector<bool> pointSelected;
    std::vector<ScreenRect> pointRects;
    // CollectDependents appends these.
    std::vector<Object*> dependents;
    // Update runs it after recording.
    std::function<void()> onUpdate;
    // A model the object holds a reference on (AssignResource), let go as the object is destroyed.
    Resource* model = nullptr;

private:
    void Record(const char* event) const;
};

// A container that counts as a group for selection (the program's group class comes with the landscape file).
class TestGroup : public TestObject
{
public:
    explicit TestGroup(const ObjectHandle& handle);

    TEST_CLASS(TestGroup, TestObject, ClassIds::Group);
};

// A terrain as far as the object list asks.
class TestTerrain : public TestObject
{
public:
    explicit TestTerrain(const ObjectHandle& handle);

    TEST_CLASS(TestTerrain, TestObject, ClassIds::Terrain);
    bool IsTerrain() const override;
};

// A scene host that counts what objects tell it.
class RecordingSceneHost : public SceneHost
{
public:
    void SelectionChanged() override { ++selectionChanges; }
    void ObjectChanged(Object& object) override { changed.push_back(&object); }
    bool IsTerrainChanged() const override { return terrainChanged; }
    Object* GetTerrain() const override { return ground; }

    bool terrainChanged = false;
    Object* ground = nullptr;
    int selectionChanges = 0;
    std::vector<Object*> changed;
};

// A fresh object table per test with the recording scene host installed and the journal empty.
class ObjectFixture : public ObjectTableFixture
{
protected:
    static void SetUpTestSuite()
    {
        TestObject::Register();
        TestGroup::Register();
        TestTerrain::Register();
    }
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        TestObject::journal.clear();
        hostInstall.Install(&host);
    }
    void TearDown() override
    {
        hostInstall.Restore();
        ObjectTableFixture::TearDown();
    }

    template <class T = TestObject>
    T* Make(const std::string& name)
    {
        auto* object = static_cast<T*>(table.CreateObject(T::classId));
        object->name = name;
        return object;
    }

    RecordingSceneHost host;
    ScopedInstall<SceneHost> hostInstall;
};
