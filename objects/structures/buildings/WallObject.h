#pragma once

#include <cstdint>
#include <string>

#include "app/document/objects/Object.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "objects/structures/OutlineAttachment.h"

class Building;
class Model;
class PropList;
class Texture;

// What hangs on a house wall: windows, doors and house lights. A private copy of a model placed on one wall of a
// house, named by an attachment (the house, the id of the point its wall starts at, the fraction along the wall),
// the height of its origin above the house's base and its width and height. Its placement is never its own: the
// house works it out from the attachment whenever the house changes, so a house that moves or changes shape
// carries its windows along. Attached, the object repaints the trim areas of its model's textures in the house's
// trim colour, so that frames and casings match the house.
//
// The class is abstract; Window, Door and BuildingLight are its kinds.
class WallObject : public Object
{
public:
    enum PropId : int32_t
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropModel = 4,
        kPropWidth = 5,
        kPropHeight = 6,
        kPropElevation = 7,
    };
    // The title row's id in the kinds' lists.
    static constexpr int kKindTitleId = 8;
    static constexpr const char* kDefaultModel = "data\\default\\default.ism";
    static constexpr uint32_t kUpdatePriority = 0x08000000u;
    static constexpr float kMaxElevation = 600.0f;
    // A gable wall lets what hangs on it rise to this height above the base.
    static constexpr float kGableTop = 600.0f;
    // The alpha bands of the models' textures: glass, which is made see-through, and trim, which takes the house's
    // trim colour.
    static constexpr uint8_t kGlassAlphaLow = 101, kGlassAlphaHigh = 128;
    static constexpr uint8_t kTrimAlphaLow = 171, kTrimAlphaHigh = 192;
    static constexpr uint8_t kGlassAlphaHardware = 180;
    static constexpr const char* kOrphanLogLine = "Deleting orphaned wall object";

    ~WallObject() override;
    WallObject(const WallObject&) = delete;
    WallObject& operator=(const WallObject&) = delete;

    BRELLOW_CLASS(WallObject, Object);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::WallObject); }

    // ---- The wall object ----

    // A fresh object: no size (the model's own), the elevation, the model placed at the position.
    virtual void Init(const std::string& path, const Vec3& position, float elevation);
    // A private copy of the model file at the matrix (which the house then overrides); attached, its trim and
    // glass are repainted for the house.
    virtual void SetModel(const std::string& path, const Matrix& transform);

    // Hangs the object on the wall the record names: nothing unless the record's host is a house that can place it
    // there. Then it leaves its old house, takes the record, joins the new house's list and is placed and tinted.
    void AttachTo(const OutlineAttachment& record);
    // Leaves the house: the house forgets it and the record names no host (the fraction stays).
    void Detach();
    // Hangs the object on the wall nearest to the point over every house of the scene (the first house of the
    // scene wins a tie); nothing when the scene has no house with a wall.
    void SnapToNearestWall(const Vec3& position);
    // The elevation, kept between the model's bottom on the house's base and its top at the wall top (the gable
    // top on a gable wall); the stored elevation without a house.
    float GetEffectiveElevation();
    bool HasBuilding() const { return GetBuilding() != nullptr; }
    // The house the record names when it is one; null otherwise.
    Building* GetBuilding() const;
    // The record while the object hangs on a house; null otherwise.
    const OutlineAttachment* GetAttachment() const { return HasBuilding() ? &attachment : nullptr; }
    // The record as it stands, attached or not (files, tests).
    const OutlineAttachment& GetRecord() const { return attachment; }

    Model* GetModel() const { return model; }
    std::string GetModelName() const;
    float GetElevation() const { return elevation; }
    uint32_t GetTrimTint() const { return trimTint; }
    const Vec3& GetObjectSize() const { return size; }
    const Vec3& GetModelSize() const { return modelSize; }
    float GetMinSize() const { return minSize; }
    float GetMaxSize() const { return maxSize; }

    // Repaints level 0 of the texture by its alpha bands: glass becomes see-through (opaque on the software
    // device), trim becomes opaque and takes the colour over the pixel's brightness; every other pixel stays. The
    // texture is then colour-keyed.
    static void TintTexture(Texture& texture, uint32_t color);
    // The name of the tinted copy of a texture: beside it, its title followed by "__", the colour in hexadecimal
    // and "__".
    static std::string TintedTextureName(const std::string& source, uint32_t color);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool IsPickBoundedByBox() const override { return true; }
    // Only the user picks a window, door or light of a wall: no ground probe meets it.
    bool IsPickedOnlyBySelection() const override { return true; }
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
    Vec3 GetSize() override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    // Slides along the walls of its own house to the wall point nearest to the matrix's translation; without a house
    // the model takes the matrix as it is.
    void SetTransform(const Matrix& transform) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;

protected:
    explicit WallObject(const ObjectHandle& handle);

    // Steps shared by every kind's model set-up: the copy, its size, the default size, immediate drawing and the
    // placement.
    // reuse: the copy in hand serves again when it is of the same file.
    void LoadModel(const std::string& path, const Matrix& transform, bool reuse);
    // Repaints the model's textures for the house's trim colour.
    void TintModel(uint32_t color);
    // The rows of a kind's panel: the base's rows with the kind's model picker (folder, category, class id).
    void MakeRows(PropList& list, int displayNameId, const char* folder, int categoryStringId);
    // The kind's class defaults: its title, the base's defaults, the model picker and the default elevation.
    template <class Kind>
    static void InitKindDefaults(int classId, int displayNameId, const char* model, const char* folder,
                                 int categoryStringId, float defaultElevation);
    static void MakeKindDefaults(PropList& list, int classId, const char* model, const char* folder,
                                 int categoryStringId, float defaultElevation);
    // The Test menu's rows: one item of the kind for the model file, hung on the next free place along the front
    // wall of a row of long houses made for the run (a new house when the item would reach past its end).
    static Object* HangForTestRow(int classId, const std::string& file, float elevation);
    // The kind's material-list entry: one item of the model under "Building".
    void AddCountedItem(int wordStringId);
    // The house's placement at the record for the current elevation and scale; false when it refuses.
    bool PlacementOnHouse(Building& house, const OutlineAttachment& record, Matrix& out);
    void SetRootTransform(const Matrix& transform);

    Model* model = nullptr;
    OutlineAttachment attachment;
    float elevation = 0.0f;
    uint32_t trimTint = 0;
    Vec3 size{0.0f, 0.0f, 0.0f};
    Vec3 modelSize{1.0f, 1.0f, 1.0f};
    float minSize = 12.0f;
    float maxSize = 120.0f;
    Box bounds;
    // The orphan's deletion was asked for: it is asked once.
    bool deletionQueued = false;
    // Textures of the model copy were repainted (in trimTint).
    bool tinted = false;
};

template <class Kind>
void WallObject::InitKindDefaults(int classId, int displayNameId, const char* model, const char* folder,
                                  int categoryStringId, float defaultElevation)
{
    InitClassDefaults<WallObject>(classId, Kind::DefaultProps(), kKindTitleId, displayNameId, [&](PropList& list) {
        MakeKindDefaults(list, classId, model, folder, categoryStringId, defaultElevation);
    });
}
