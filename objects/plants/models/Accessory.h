#pragma once

#include <string>

#include "app/document/objects/PlacedObject.h"
#include "app/document/properties/Prop.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Box.h"
#include "engine/water/WaterRippleTarget.h"
#include "objects/plants/models/CustomMaterialList.h"
#include "objects/plants/models/PartEffectList.h"

class Model;
class Texture;

// A model from the catalog placed on the ground: a bench, a bridge, a bird bath. It holds a private copy of its
// model, so that part-by-part material changes stay with the one object, and follows the ground under it (the
// terrain, or a pond, deck or patio standing there), tilting with it when asked. Size is the placed size in scene
// units (all zero takes the model's own); Angles turn it about x, y (vertical) and z in degrees about the centre of
// its scaled box. Every change of a placement value rebuilds the model's matrix; the ground is followed when the
// terrain changes and when an object it may stand on changes. In the walkthrough the model's marker parts come
// alive: "fx_pool" parts become rippling water (which ripple emitters can drop into), "fx_rip" parts ripple it.
class Accessory : public PlacedObject, public WaterRippleTarget
{
public:
    static constexpr const char* kDefaultModel = "data\\accessory\\bridge1.ism";
    static constexpr uint32_t kUpdatePriority = 0x0D000000u;
    static constexpr float kMinSize = 3.0f;
    static constexpr float kMaxSize = 5952.0f;
    // Property ids of the panel rows.
    enum : int
    {
        kPropTitle = 2,
        kPropOptions = 3,
        kPropModel = 4,
        kPropAlign = 5,
        kPropElevation = 6,
        kPropAdvanced = 7,
        kPropWidth = 8,
        kPropHeight = 9,
        kPropDepth = 10,
        kPropAngleX = 11,
        kPropAngleY = 12,
        kPropAngleZ = 13,
        kPropAspect = 14,
        kPropMaterials = 15,
    };

    explicit Accessory(const ObjectHandle& ownHandle);
    ~Accessory() override;

    BRELLOW_CLASS(Accessory, PlacedObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Accessory); }
    // The Test menu's maker: one accessory of the model file at the point, at the model's own size.
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    // Stores the placement and sets the model (which rebuilds).
    void Init(const std::string& path, const Vec3& position, const Vec3& size, const Vec3& angles, float elevation,
              bool alignToTerrain, bool aspect);
    void SetSize(const Vec3& size, bool rebuild);

    // Recomputes the ground point, the tilt when aligned, and the model's matrix.
    virtual void Rebuild();
    // Another model: the custom materials stay only when the same file is set again.
    virtual void SetModel(const std::string& path);
    // The ground under the point for this object: the terrain and the objects it may stand on, itself ignored.
    virtual float GroundHeightAt(const Vec3& point, Object** hitObject);
    virtual bool CanStandOn(Object* object);
    // Whether a change of the object may move this model: another object it stands on, or one it may stand on whose
    // box meets its own in x and z.
    bool IsPlacedBy(Object& object);
    // Ponds, decks, deck stairs, patios and patio stairs.
    static bool CanStandOnFilter(Control* object);
    // The walkthrough's thinning of a model whose largest extent is given, seen from the squared distance: 1 drawn
    // as it is, 0 hidden, between them the share of its width and depth drawn.
    static float FadeAt(float largest, float distanceSquared);

    // The texture of the file from the registry; null where textures cannot be had (no device or no registries: the
    // document's own tests, the fuzz target).
    static Texture* TextureIfAvailable(const std::string& file);

    // ---- Part effects ----

    // The walkthrough's water and ripples of the model's marker parts, made anew; the pick index's box grows over
    // the water.
    void CreatePartEffects();
    // The water goes, with the ripples on it.
    void ClearPartEffects();
    // One drop of the strength on the first water of the model under the point (food falling in); false when none
    // lies there.
    bool UpdatePartEffects(const Vec3& point, float strength);
    PartEffectList& GetPartEffects() { return partEffects; }
    // WaterRippleTarget: an endless ripple at the point of the model's water.
    WaterRippleEmitter* EmitRippleAt(const Vec3& point, float strength, float frequency, Control* owner) override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    // Rebuilds on the ground only when it changed: nothing to do on any other tick.
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kWhenTerrainChanged; }
    void OnNotify(Control* sender, uintptr_t a, uintptr_t b, uintptr_t c) override;
    void OnAddedToScene() override;
    void BeginLiveview() override;
    void EndLiveview() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool ReadyForSharedGroundProbes() override;
    // Only while unselected: a selected accessory is picked anywhere inside its screen rectangle (Model::HitTest),
    // which reaches beyond its box, between its parts and past its corners.
    bool IsPickBoundedByBox() const override { return !IsSelected(); }
    bool GetScreenRect(ScreenRect& rect) override;
    uint32_t GetUpdatePriority() const override { return kUpdatePriority; }
    const Box& GetBounds() override;
    Vec3 GetSize() override;
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    void SaveLighting(DataStream& stream) override;
    bool LoadLighting(DataStream& stream) override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void SetCustomMaterials(const CustomMaterialList& materials) override;
    void GetCustomMaterials(CustomMaterialList& materials) override;
    void AddToMaterialList() override;

    // ---- State ----

    Model* GetModel() const { return model; }
    const CustomMaterialList& GetMaterials() const { return customMaterials; }
    // The model's file name, empty without a model.
    std::string GetModelName() const;
    // The tilts about x and z and the turn about y, in degrees.
    Vec3 GetAngles() const { return Vec3(angleX, angle, angleZ); }
    const Vec3& GetSizeValue() const { return size; }
    const Vec3& GetModelExtent() const { return modelExtent; }
    float GetElevation() const { return elevation; }
    bool IsAlignedToTerrain() const { return alignToTerrain; }
    bool KeepsAspect() const { return aspect; }
    const ObjectHandle& GetStandOn() const { return standOn; }
    float GetSizeSliderMax() const { return sizeSliderMax; }

protected:
    // ---- PlacedObject ----

    void RebuildChanged() override { Rebuild(); }

    // Keeps the model's proportions from Size.x, bounded above by MaxSize.
    void KeepAspect();
    // The smallest and largest size of every axis.
    void SetSizeLimits(float smallest, float largest)
    {
        minSize = smallest;
        maxSize = largest;
    }
    float GetMinSize() const { return minSize; }
    float GetMaxSize() const { return maxSize; }

    float sizeSliderMax = 600.0f;

private:
    void SetAngles(const Vec3& degrees);

    Model* model = nullptr;
    float elevation = 0.0f;
    // The tilts about x and z in degrees; the turn about y is the placement's angle.
    float angleX = 0.0f;
    float angleZ = 0.0f;
    Vec3 size;
    Vec3 modelExtent{1.0f, 1.0f, 1.0f};
    float minSize = kMinSize;
    float maxSize = kMaxSize;
    Vec3 modelCentre;
    bool alignToTerrain = false;
    bool aspect = true;
    ObjectHandle standOn;
    CustomMaterialList customMaterials;
    PartEffectList partEffects;
    Box bounds;
};
