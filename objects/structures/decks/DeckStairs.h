#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/structures/OutlineAttachment.h"

class Deck;
class Model;
class PropList;

// A flight of steps hanging on a deck edge and running down to the ground. The deck decides where the stairs stand
// and how they are turned (the attachment: the deck, the id of the edge's first point, the fraction along it); the
// stairs decide their own shape: width, largest rise, tread run, the total height (or measured from the ground below)
// and a railing on either side. In the stairs' own frame the origin lies on the deck edge at board height, y is up,
// z points across the edge into the deck and the flight runs down along -z, centred on x = 0.
//
// Stairs whose deck is gone delete themselves at their next update; stairs loaded or pasted without their deck snap
// to the nearest deck first.
class DeckStairs : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropWidth = 4,
        kPropMaxRise = 5,
        kPropRun = 6,
        kPropAutoHeight = 7,
        kPropHeight = 8,
        kPropLeftRailing = 9,
        kPropRightRailing = 10,
    };
    static constexpr uint32_t kUpdatePriority = 0x0A000000u;
    static constexpr const char* kOrphanLogLine = "Deleting orphaned deck stairs";
    // What a rise or run of 0 or below (a record without the key) builds with; the stored value stays.
    static constexpr float kFallbackStep = 7.0f;
    // The tread lines leave this margin above the ground, so a height of exactly two rises gives one tread.
    static constexpr float kStepMargin = 0.01f;
    // The measuring ray runs this many of the steepest steps down.
    static constexpr float kMeasureSteps = 600.0f;
    // The most treads a flight gets and the largest height and width it is built with, whatever a record holds.
    static constexpr int kMaxSteps = 500;
    static constexpr float kMaxHeight = 12000.0f;
    static constexpr float kMaxWidth = 12000.0f;
    // String ids.
    static constexpr int kNameStringId = 1632;   // "Deck Stairs"
    static constexpr int kMaterialNameId = 1145; // "Deck Stairs"
    static constexpr int kStepsWordId = 1170;    // "Steps"
    static constexpr int kRailingWordId = 1171;  // "Railing"

    explicit DeckStairs(const ObjectHandle& handle);
    ~DeckStairs() override;
    DeckStairs(const DeckStairs&) = delete;
    DeckStairs& operator=(const DeckStairs&) = delete;

    BRELLOW_CLASS(DeckStairs, Object);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::DeckStairs); }

    // Stores the values and rebuilds.
    void Init(float width, float maxRise, float run, bool autoHeight, float height, bool leftRailing,
              bool rightRailing);
    // Hangs the stairs on the edge of the deck nearest to the point over every deck of the scene (the first deck of
    // the scene wins a tie); nothing when the scene has no deck with a usable edge.
    void SnapToNearestDeck(const Vec3& point);
    // Hangs the stairs on the edge the record names: nothing unless the record's host is a deck that can place
    // them. A new deck rebuilds the stairs; the same deck only moves them.
    void AttachTo(const OutlineAttachment& record);
    // Leaves the deck: the deck forgets the stairs and the record names no host (the fraction stays).
    void Detach();
    // The deck the record names when it is one; null otherwise.
    Deck* GetDeck() const;
    bool HasDeck() const { return GetDeck() != nullptr; }
    // The record while the stairs hang on a deck; null otherwise.
    const OutlineAttachment* GetAttachment() const { return HasDeck() ? &attachment : nullptr; }
    const OutlineAttachment& GetRecord() const { return attachment; }

    // Places the model on the deck and builds the flight: nothing without a deck; a deck that lost the edge's point
    // queues the stairs for deletion.
    void Rebuild();
    // The total height from the ground below: the steepest allowed pitch line is cast down from the origin over the
    // terrain, decks, houses and patios (never the stairs' own deck); no hit gives the stored height, a drop smaller
    // than the rise gives the rise.
    float ComputeAutoHeight();
    // Moves the model to the deck's current placement at the record, without building (a deck being dragged).
    void FollowDeck();

    Model* GetModel() const { return model; }
    float GetWidth() const { return width; }
    float GetMaxRise() const { return maxRise; }
    float GetRun() const { return run; }
    bool IsAutoHeight() const { return autoHeight; }
    float GetHeight() const { return height; }
    bool HasLeftRailing() const { return leftRailing; }
    bool HasRightRailing() const { return rightRailing; }
    int32_t GetStepCount() const { return stepCount; }
    float GetRailingLength() const { return railingLength; }
    float GetBuiltHeight() const { return builtHeight; }
    // The rise of the last build's steps and the total run.
    float GetBuiltRise() const { return builtRise; }
    float GetTotalRun() const { return totalRun; }
    int64_t GetBuildCount() const { return buildCount; }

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
    // Slides along its own deck to the edge point nearest to the matrix's translation; without a deck the model
    // takes the matrix as it is.
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

private:
    // The geometry at height h in the stairs' own frame.
    void Build(float h);
    void AddRailing(class MeshBuilder& frame, float x, float h, float rise, float total, float stepRun,
                    const class Material& material);
    void SetRootTransform(const Matrix& transform);
    void QueueDeletion();

    Model* model = nullptr;
    OutlineAttachment attachment;
    float width = 0.0f;
    float maxRise = 0.0f;
    float run = 0.0f;
    bool autoHeight = false;
    float height = 0.0f;
    bool leftRailing = false;
    bool rightRailing = false;
    int32_t stepCount = 0;
    float railingLength = 0.0f;
    float builtHeight = 0.0f;
    float builtRise = 0.0f;
    float totalRun = 0.0f;
    int64_t buildCount = 0;
    Box bounds;
    bool deletionQueued = false;
};
