#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/document/objects/PlacedObject.h"
#include "core/base/ClassIdentity.h"
#include "core/math/Vec3.h"

class Model;
class Texture;

// The numbers a designed tree grows from. The row table of TreeEditor.cpp names each one's key, panel row, limits
// and starting value.
struct TreeParams
{
    float trunkHeight = 0.0f;
    float trunkTopDiam = 0.0f;
    float trunkBotDiam = 0.0f;
    float trunkCurveFactor = 0.0f;
    int32_t trunkNumSegs = 0;
    int32_t trunkNumSides = 0;
    int32_t trunkSeed = 0;
    int32_t numBranches = 0;
    float branchStartHeight = 0.0f;
    float branchEndHeight = 0.0f;
    float branchSpacingDist = 0.0f;
    float branchSpacingAngle = 0.0f;
    float branchMinScaleTop = 0.0f;
    float branchMaxScaleTop = 0.0f;
    float branchMinScaleBottom = 0.0f;
    float branchMaxScaleBottom = 0.0f;
    float branchMinTiltTop = 0.0f;
    float branchMaxTiltTop = 0.0f;
    float branchMinTiltBottom = 0.0f;
    float branchMaxTiltBottom = 0.0f;
    float branchMinRollTop = 0.0f;
    float branchMaxRollTop = 0.0f;
    float branchMinRollBottom = 0.0f;
    float branchMaxRollBottom = 0.0f;
    int32_t branchSeed = 0;
    int32_t foliageMinTop = 0;
    int32_t foliageMaxTop = 0;
    int32_t foliageMinBottom = 0;
    int32_t foliageMaxBottom = 0;
    float foliageMinTiltTop = 0.0f;
    float foliageMaxTiltTop = 0.0f;
    float foliageMinTiltBottom = 0.0f;
    float foliageMaxTiltBottom = 0.0f;
    float foliageMinRollTop = 0.0f;
    float foliageMaxRollTop = 0.0f;
    float foliageMinRollBottom = 0.0f;
    float foliageMaxRollBottom = 0.0f;
    float foliageMinScaleTop = 0.0f;
    float foliageMaxScaleTop = 0.0f;
    float foliageMinScaleBottom = 0.0f;
    float foliageMaxScaleBottom = 0.0f;
    int32_t foliageSeed = 0;

    bool operator==(const TreeParams&) const = default;
};

// A tree grown from numbers instead of loaded finished: a tapered, gently wandering trunk, copies of a branch model's
// branches set around it in a spiral, scaled, tilted and rolled by ranges that blend from the bottom to the top of the
// branch zone, and leaf clusters from a foliage model on marked points of every branch. Three seeds make every choice,
// so the same numbers always grow the same tree and the leaves never move a branch. The tree regenerates in the frame
// after a number changes, stands on the ground, sways its branches in the wind, and can be written out as a model file
// that the catalogue then offers like any other plant. Only its numbers and file names are saved, never the geometry.
class TreeEditor : public PlacedObject
{
public:
    enum : int
    {
        kPropTitle = 2,
        kPropTrunkSection = 3,
        kPropTrunkTex = 4,
        kPropTrunkHeight = 5,
        kPropTrunkNumSegs = 9,
        kPropTrunkNumSides = 10,
        kPropTrunkSeed = 11,
        kPropBranchSection = 12,
        kPropBranchModel = 13,
        kPropNumBranches = 14,
        kPropBranchSpacingDist = 17,
        kPropBranchSeed = 31,
        kPropFoliageSection = 32,
        kPropFoliageModel = 33,
        kPropFoliageMinTop = 34,
        kPropFoliageMinScaleTop = 46,
        kPropFoliageSeed = 50,
        kPropSave = 56,
    };
    static constexpr int kNameStringId = 1638;
    static constexpr const char* kDataFolder = "data\\tree\\";
    // Foliage pieces are merged per branch into meshes closed beyond this many vertices.
    static constexpr int32_t kMergedMeshVertices = 1024;

    // Where one branch went, as the generator chose it (the tests and the panel's readers look at it).
    struct BranchRecord
    {
        int32_t templateIndex = 0;
        float height = 0.0f;
        // Radians about the trunk, and the tilt and roll in radians.
        float angle = 0.0f;
        float tilt = 0.0f;
        float roll = 0.0f;
        Vec3 scale;
        Vec3 base;
        float t = 0.0f;
        int32_t clusters = 0;
    };

    explicit TreeEditor(const ObjectHandle& ownHandle);
    ~TreeEditor() override;

    BRELLOW_CLASS(TreeEditor, PlacedObject);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::TreeEditor); }

    // Stands the tree at the point and grows it now (the add tool does this at every cursor move).
    void Place(const Vec3& point);
    // Grows the whole model again from the numbers and files.
    void Generate();
    // Seats the model on the ground under the position, turned by the angle; the position keeps its own height.
    void PlaceOnGround();
    // Asks for a file name and writes the model there at the origin, unturned; false when the user cancelled or
    // the write failed (reported). The model in the scene keeps its place either way.
    virtual bool Export(const std::string& folder);

    // ---- Object ----

    void Draw(DrawContext& context) override;
    void Update() override;
    void Load(PropertyStream& stream) override;
    void Save(PropertyStream& stream) override;
    void HitTest(RayQuery& query) override;
    bool GetScreenRect(ScreenRect& rect) override;
    const Box& GetBounds() override;
    void ComputeLighting(LightingJob& job) override;
    void ReleaseLighting() override;
    Vec3 GetSize() override { return Vec3(1.0f, 1.0f, 1.0f); }
    void Scale(const Matrix& start, const Vec3& centre, const Vec3& position, const Vec3& factors,
               const Vec3& extraFactors) override;
    Matrix GetTransform() override;
    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    void GetProps(PropList& list) override;
    void AddToMaterialList() override {}

    // ---- State ----

    const TreeParams& GetParams() const { return params; }
    const std::string& GetTrunkTextureName() const { return trunkTexName; }
    const std::string& GetBranchModelName() const { return branchModelName; }
    const std::string& GetFoliageModelName() const { return foliageModelName; }
    Model* GetModel() const { return model; }
    bool IsRebuildNeeded() const { return rebuildNeeded; }
    int32_t GetTriangleCount() const { return triangleCount; }
    // How many times the tree was grown since it was made.
    int32_t GetGenerationCount() const { return generationCount; }
    const std::vector<Vec3>& GetTrunkCenterline() const { return trunkCenterline; }
    const std::vector<float>& GetTrunkRadii() const { return trunkRadii; }
    const std::vector<BranchRecord>& GetBranches() const { return branches; }

protected:
    // The class's own texts and folders: the shrub designer answers its own.
    virtual int GetTitleId() const { return kPropTitle; }
    virtual int GetNameStringId() const { return kNameStringId; }
    virtual const char* GetDataFolder() const { return kDataFolder; }
    // The panel rows after the title, with this designer's values (object) or the class's defaults (tool: the
    // foliage seed before the foliage scales, no button).
    static void MakeRows(PropList& list, PanelMode mode, const TreeParams& values, const std::string files[3],
                         const char* folder, int classId);
    // The starting values and the default files under the folder.
    static TreeParams DefaultParams();
    static void DefaultFiles(const char* folder, std::string files[3]);
    // A new empty model for the generated tree under the word's name ("Tree%d").
    void CreateModel(const char* word);
    // Sets the three file names (without loading).
    void SetFiles(const std::string files[3]);

    // ---- PlacedObject ----

    void RebuildChanged() override { PlaceOnGround(); }

private:
    struct Geometry;
    // The texture and the two models of the current names, got again where a name changed.
    void ApplyFiles();

    Model* model = nullptr;
    bool rebuildNeeded = true;
    int32_t triangleCount = 0;
    int32_t generationCount = 0;
    TreeParams params;
    std::string trunkTexName;
    std::string branchModelName;
    std::string foliageModelName;
    // The resources of the names above, and the names they were got for.
    Texture* trunkTex = nullptr;
    Model* branchModel = nullptr;
    Model* foliageModel = nullptr;
    std::string loadedTex;
    std::string loadedBranch;
    std::string loadedFoliage;
    bool filesLoaded = false;
    std::vector<Vec3> trunkCenterline;
    std::vector<float> trunkRadii;
    std::vector<BranchRecord> branches;
};
