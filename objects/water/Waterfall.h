#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/mesh/MeshDisplacer.h"
#include "objects/plants/models/Accessory.h"

class Texture;

// A rock or spillway model over which sheets of water pour during the walkthrough. In the editor it is its model as
// loaded, with the model's own "preview" parts (a still picture of the water). When the walkthrough starts it
// reloads the model, drops the preview parts and builds a sheet for every sheet the model marks with four corner
// parts, "fx_wfall" or "fx_wf", the sheet's number, "_" and the corner 0 to 3: from the lip (corners 0 and 1) toward
// the foot (corners 3 and 2). The sheets move, splash, ripple the water they meet and sound; at the end of the
// walkthrough the plain model returns. Only the placement is saved. Like a fountain it stands on decks and patios
// and goes through a pond's water to the ground.
class Waterfall : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\waterfall\\waterfall5.ism";
    static constexpr const char* kModelFolder = "data\\waterfall\\";
    static constexpr const char* kBumpTexture = "data\\effect\\waterfallbump.jpg";
    static constexpr const char* kSoundEffect = "sound_waterfall_slow";
    static constexpr const char* kIncompleteLog = "%s: Ignoring incomplete waterfall";
    // A model marking more sheets than this builds the first ones only (a damaged or hostile import).
    static constexpr int kMaxSheets = 16;
    static constexpr float kFlow = 30.0f;
    static constexpr float kTransparency = 10.0f;
    static constexpr float kSpraySize = 50.0f;
    static constexpr float kSprayDensity = 50.0f;
    // The corner of a sheet no part has given yet.
    static constexpr float kUnset = 9999999.0f;

    explicit Waterfall(const ObjectHandle& ownHandle);
    ~Waterfall() override;

    BRELLOW_CLASS(Waterfall, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Waterfall); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    // The sheet number and corner a marker part's name gives: false for a name that marks no corner ("fx_wf" with
    // no "_", a corner outside 0 to 3, a number that is negative or does not fit 32 bits); the part is then only
    // removed. number is -1 for a name that is no sheet marker at all.
    static bool ParseCorner(const std::string& name, int32_t& number, int32_t& corner);

    // The placement at the model's own size, upright, then the sheets.
    void Init(const std::string& path, const Vec3& position, float elevation);
    // Reloads the model and, during the walkthrough, builds the sheets (see the class comment).
    void RebuildSheets();

    // ---- Accessory ----

    void Rebuild() override;
    float GroundHeightAt(const Vec3& point, Object** hitObject) override;
    bool CanStandOn(Object* object) override;

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    UpdateNeed GetUpdateNeed() const override { return UpdateNeed::kEveryTick; }
    void SetupDraw(DrawContext& context, Material& material) override;
    void Load(PropertyStream& stream) override;
    void OnAddedToScene() override;
    void OnRemovedFromScene() override;
    void BeginLiveview() override;
    void EndLiveview() override;
    void BeginEdit(int kind) override;
    void EndEdit() override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override;

    bool IsRebuildPending() const { return rebuildPending; }
    int GetSheetCount() const { return static_cast<int>(animatedSheets.size()); }
    const std::vector<std::unique_ptr<MeshDisplacer>>& GetAnimatedSheets() const { return animatedSheets; }

private:
    void RemoveSheets();

    float flow = kFlow;
    float transparency = kTransparency;
    float spraySize = kSpraySize;
    float sprayDensity = kSprayDensity;
    DisplaceLayer motionOne{1.0f, 0.5f, 0.6f, 4.0f};
    DisplaceLayer motionTwo{2.5f, 4.5f, 2.0f, 1.0f};
    Texture* bumpTexture = nullptr;
    std::vector<std::unique_ptr<MeshDisplacer>> animatedSheets;
    bool rebuildPending = true;
};
