#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/structures/OutlineAttachment.h"

class Fence;
class Model;
class PropList;

// A gate standing in a fence: a private copy of a gate model placed on one segment of a fence by an attachment
// (the fence, the id of the point the segment starts at, the fraction along it). The fence cuts an opening for it;
// the gate stands in the opening stretched to its width, raised with the fence and scaled to the fence's board
// height, painted with the fence's texture, its leaf or leaves swung open by the open angle. A model with nodes
// "gate_l" and "gate_r" is a double gate; any other is a single leaf hinged at its left edge (or its right one). A
// gate never stands alone: the add tool makes one only where it snapped to a fence, and a gate whose fence is gone
// deletes itself.
class FenceGate : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropModel = 4,
        kPropWidth = 5,
        kPropOpenAngle = 6,
        kPropSwitchHinge = 7,
    };
    static constexpr const char* kDefaultModel = "data\\deck_fence\\gate\\gate2.ism";
    static constexpr const char* kModelFolder = "data\\deck_fence\\gate\\";
    static constexpr const char* kLeftLeaf = "gate_l";
    static constexpr const char* kRightLeaf = "gate_r";
    static constexpr const char* kLeafRoot = "$GateRootPart";
    static constexpr const char* kOrphanLogLine = "Deleting orphaned fence gate";
    static constexpr uint32_t kUpdatePriority = 0x0C000000u;
    static constexpr float kDefaultWidth = 36.0f;
    static constexpr float kMinWidth = 12.0f, kMaxWidth = 120.0f;
    static constexpr float kMaxOpenAngle = 160.0f;
    // A gate keeps half its width and this much more from the open ends of its fence.
    static constexpr float kEndClearance = 8.0f;
    // String ids.
    static constexpr int kNameStringId = 1614;         // "Fence Gate"
    static constexpr int kMaterialNameStringId = 1186; // "Fence Gate" in the material list
    static constexpr int kCategoryStringId = 1540;     // "Fence Gates"

    explicit FenceGate(const ObjectHandle& handle);
    ~FenceGate() override;
    FenceGate(const FenceGate&) = delete;
    FenceGate& operator=(const FenceGate&) = delete;

    BRELLOW_CLASS(FenceGate, Object);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::FenceGate); }

    // A new gate: the three values, then the model.
    void Init(const std::string& path, float width, float openAngle, bool switchHingeSide);
    // A private copy of the model file; its own width when the gate has none; the leaves found. rebuild: then the
    // gate is placed in its fence again.
    void SetModel(const std::string& path, bool rebuild);

    // Attaches to the segment nearest to the point over every fence of the scene (the first of equally near fences
    // wins); nothing when no fence has a segment.
    void SnapToNearestFence(const Vec3& point);
    // Stands in the fence the record names: nothing unless the record's host is a fence that can place the gate
    // there. Then it leaves its old fence, takes the record, joins the new fence's list and is placed.
    void AttachTo(const OutlineAttachment& record);
    // Leaves the fence: the fence forgets it and the record names no host (the fraction stays).
    void Detach();
    // Attaches again with its own record (after an undo brought it back).
    void Reattach();
    // Placed at its attachment again, its leaves posed and painted with the fence's texture; a fence that refuses
    // the record deletes the gate.
    void Rebuild();
    // The leaves at the open angle, stretched to the width.
    void PoseLeaves();

    bool HasFence() const { return GetFence() != nullptr; }
    Fence* GetFence() const;
    const OutlineAttachment* GetAttachment() const { return HasFence() ? &attachment : nullptr; }
    const OutlineAttachment& GetRecord() const { return attachment; }
    Model* GetModel() const { return model; }
    std::string GetModelName() const;
    float GetWidth() const { return width; }
    float GetModelWidth() const { return modelWidth; }
    float GetOpenAngle() const { return openAngle; }
    bool HasTwoLeaves() const { return twoLeaves; }
    bool IsHingeSwitched() const { return switchHingeSide; }
    const Matrix& GetLeafRest() const { return leafRest; }
    const Matrix& GetRightLeafRest() const { return rightLeafRest; }
    // The model's root transform set directly (the fence moves its gates so while it is dragged).
    void SetRootTransform(const Matrix& transform);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    const Box& GetBounds() override { return bounds; }
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    Object* GetHost() override;
    bool IsAttached() const override { return true; }
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void SaveLighting(DataStream& stream) override;
    bool LoadLighting(DataStream& stream) override;
    void EndEdit() override;
    Matrix GetTransform() override;
    // Slides along its own fence to the point nearest to the matrix's translation; without a fence the model
    // takes the matrix as it is.
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    Model* model = nullptr;
    // The file the model copy was made of, as given.
    std::string modelPath;
    OutlineAttachment attachment;
    float width = 0.0f;
    float modelWidth = 1.0f;
    float openAngle = 0.0f;
    Matrix leafRest;
    Matrix rightLeafRest;
    bool twoLeaves = false;
    bool switchHingeSide = false;
    Box bounds;
    // The orphan's deletion was asked for: it is asked once.
    bool deletionQueued = false;
};
