#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/structures/OutlineAttachment.h"

class Model;
class Patio;
class PropList;

// A solid flight of steps against one edge of a patio, leading from the patio's top down to the ground. It lives on
// the patio's outline through an attachment (the patio, the id of the point its edge starts at, the fraction along
// the edge), so its place is always worked out again from the patio: it follows the patio when that moves or
// changes and slides along the patio's edges when dragged, never onto another patio. The flight is built from the
// width, the largest rise of a step, the tread run and the total height, which the stairs can measure themselves
// down to whatever lies below; it takes the patio's paving. Stairs whose patio is gone delete themselves.
//
// The stairs' frame has its origin on the patio edge at the patio's top, y up and z across the edge into the
// patio; the flight runs towards -z, centred on x = 0.
class PatioStairs : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropWidth = 4,
        kPropRise = 5,
        kPropRun = 6,
        kPropAutoHeight = 7,
        kPropHeight = 8,
    };
    static constexpr uint32_t kUpdatePriority = 0x05000000u;
    static constexpr float kDefaultWidth = 36.0f;
    static constexpr float kDefaultRise = 7.0f;
    static constexpr float kDefaultRun = 7.0f;
    static constexpr float kDefaultHeight = 36.0f;
    // The measurement ray runs this many steps down the stairs' slope.
    static constexpr float kMeasureSteps = 600.0f;
    // A flight of more treads than this (only a damaged record asks for one) is built with this many.
    static constexpr int kMaxTreads = 1000;
    // Numbers a damaged record may hold are used within this magnitude, so the geometry stays finite.
    static constexpr float kLargestValue = 1.0e5f;
    static constexpr const char* kOrphanLogLine = "Deleting orphaned patio stairs";
    // String ids.
    static constexpr int kNameStringId = 1841;         // "Patio Stairs" in panel titles
    static constexpr int kMaterialItemStringId = 1410; // "Patio Stairs" in the material list
    static constexpr int kStepsStringId = 1170;        // "Steps"

    explicit PatioStairs(const ObjectHandle& handle);
    ~PatioStairs() override;
    PatioStairs(const PatioStairs&) = delete;
    PatioStairs& operator=(const PatioStairs&) = delete;

    BRELLOW_CLASS(PatioStairs, Object);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::PatioStairs); }

    // Fresh stairs: the numbers stored (the position is not used: the patio places them), then a rebuild.
    void Init(const Vec3& position, float width, float rise, float run, bool autoHeight, float height);
    // Hangs the stairs on the edge of the patio nearest to the point, over every patio of the scene (the first
    // patio of the scene wins a tie); nothing when the scene has no patio with a usable edge.
    void SnapToNearestPatio(const Vec3& point);
    // Takes the record when its host is a patio that can place the stairs there: leaves the old patio, joins the
    // new one and is placed; a new patio rebuilds the flight.
    void AttachTo(const OutlineAttachment& record);
    // Leaves the patio: the patio forgets the stairs and the record names no host (the fraction stays).
    void Detach();
    // The patio the record names when it is one; null otherwise.
    Patio* GetPatio() const;
    bool HasPatio() const { return GetPatio() != nullptr; }
    // The record while the stairs hang on a patio; null otherwise.
    const OutlineAttachment* GetAttachment() const { return HasPatio() ? &attachment : nullptr; }
    // The record as it stands, attached or not (files, tests).
    const OutlineAttachment& GetRecord() const { return attachment; }
    // The flight again at the patio's frame; stairs whose edge is gone are queued for deletion.
    void Rebuild();

    Model* GetModel() const { return model; }
    float GetWidth() const { return width; }
    float GetRise() const { return rise; }
    float GetRun() const { return run; }
    bool GetAutoHeight() const { return autoHeight; }
    float GetStoredHeight() const { return height; }
    float GetBuiltHeight() const { return builtHeight; }
    int32_t GetStepCount() const { return stepCount; }
    // The riser the last build used and how far the flight was raised for a thin slab.
    float GetRiser() const { return riser; }
    float GetOffset() const { return offset; }
    // How many times the flight was built (tests and benchmarks count rebuilds).
    int64_t GetBuildCount() const { return buildCount; }
    // The total height measured down the stairs' slope from the frame's origin; the stored height when the ray
    // meets nothing, at least one rise.
    float MeasureHeight();

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    const Box& GetBounds() override;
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
    // Slides along the edges of its own patio to the edge point nearest to the matrix's translation; without a
    // patio the model takes the matrix as it is.
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    // The rise, run and width the build uses: a rise or run of 0, below or none builds with 7, a width of none with
    // 36, and each is limited to a finite size.
    float UsableRise() const;
    float UsableRun() const;
    float UsableWidth() const;

private:
    // Builds the flight on the patio: the step count, the riser, the geometry and the raise for a thin slab.
    void BuildFlight(Patio& patio);
    void SetRootTransform(const Matrix& transform);
    void QueueDeletion();

    Model* model = nullptr;
    OutlineAttachment attachment;
    float width = 0.0f;
    float rise = 0.0f;
    float run = 0.0f;
    bool autoHeight = false;
    float height = 0.0f;
    float builtHeight = 0.0f;
    int32_t stepCount = 0;
    float riser = 0.0f;
    float offset = 0.0f;
    int64_t buildCount = 0;
    // The deletion was asked for: it is asked once.
    bool deletionQueued = false;
    // Read without a patio to stand on: where the record stood, from which the stairs look for the nearest patio
    // edge once they join the scene (the patios of the same file are in it by then).
    bool snapOnAdding = false;
    Vec3 snapFrom{0.0f, 0.0f, 0.0f};
};
