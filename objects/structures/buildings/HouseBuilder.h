#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Material;
class Model;
class ModelNode;
class Shape;
class Texture;

// One roof face, rising from one outline edge: its polygon in the roof node's space (eaves at height 0) starting
// with the edge itself, for each of its edges the gable face on the other side (or 0), its normal, the direction
// each corner moves for the overhang (zero for a gable face), its texture frame and its gable number (0 for a
// sloped face; 1, 2, 3 ... for the gables in outline order).
struct RoofFace
{
    std::vector<Vec3> points;
    std::vector<int> links;
    Vec3 normal;
    std::vector<Vec3> offsets;
    Matrix uvFrame;
    int gableId = 0;
};

// Turns a house outline and the house's numbers into the house model: walls, corner trim, the roof faces with
// overhang, soffits and fascia boards, the gable end walls and the floor. Made on the stack for one build; it
// keeps nothing between builds. The roof is the outline's weighted straight skeleton in which each edge rises at
// the roof pitch (a hip) or nearly vertically (a gable end).
class HouseBuilder
{
public:
    static constexpr double kGableSlope = 1.5620697;
    static constexpr double kDegreesToRadians = 0.017453292;
    static constexpr float kFlatPitch = 0.0174533f;
    static constexpr float kMergeTolerance = 2.0f;
    static constexpr float kSharedEdgeTolerance = 0.5f;
    static constexpr double kVertexTolerance = 5e-5;
    static constexpr float kCornerTrimAngle = 0.34906584f;
    static constexpr float kCornerTrimStandOff = 0.5f;
    static constexpr float kWallTextureScale = 1.0f / 48.0f;
    static constexpr float kTextureScale = 0.02f;
    static constexpr float kOverhangMargin = 0.1f;
    static constexpr float kTiny = 1e-6f;
    static constexpr float kDirectionThreshold = 0.01f;
    static constexpr float kNoLimit = 9999999.0f;
    static constexpr const char* kWallDetail = "data\\building\\wall\\detail\\wall_detail.jpg";
    static constexpr const char* kTrimDetail = "data\\building\\wall\\detail\\trim_detail.jpg";
    static constexpr const char* kInvalidShapeLog = "Invalid building shape";
    static constexpr const char* kInvalidRoofLog = "Invalid shape -- cannot build roof";

    // Rebuilds the model's tree from the outline and the numbers; writes baseHeight. False when the outline keeps
    // fewer than three points or the roof could not be built (the walls and the floor stand then).
    bool Build(Model& model, Shape& outline, float roofPitch, Texture* roofTexture, Texture* wallTexture,
               uint32_t trimColor, float wallHeight, float elevation, float overhang, float fasciaWidth,
               float cornerTrimWidth, float& baseHeight);

    void BuildWalls(ModelNode& walls, float baseHeight, float wallHeight, const Vec3List& points,
                    const Material& wallMaterial);
    void BuildCornerTrim(ModelNode& walls, float baseHeight, float trimWidth, float wallHeight, const Vec3List& points,
                         const Material& trimMaterial);
    void BuildFlatRoof(ModelNode& roof, float height, const Vec3List& points, const Material& roofMaterial);
    void BuildFloor(ModelNode& floor, float height, const Vec3List& points, const Material& trimMaterial);
    // One face per outline edge from the skeleton; false (logged) when the skeleton gives none or a face's chain
    // cannot be followed.
    bool BuildRoofFaces(std::vector<RoofFace>& faces, const Vec3List& points, const std::vector<double>& slopes);
    // The largest overhang before a sloped face would fold.
    float OverhangLimit(const std::vector<RoofFace>& faces, float overhang);
    void ApplyOverhang(std::vector<RoofFace>& faces, float overhang);
    void BuildRoofMeshes(ModelNode& roof, ModelNode& walls, const std::vector<RoofFace>& faces,
                         const Material& roofMaterial, const Material& wallMaterial, float wallTop);
    void BuildFascia(ModelNode& roof, const std::vector<RoofFace>& faces, float fasciaWidth,
                     const Material& trimMaterial);

    // Erases from the values, in turn, the entries at the positions the list names, each a position in the values as
    // they are at that moment: the replay of a point clean-up's removals on a list that runs beside the points. A
    // count of live entries per tree node finds each position's entry in logarithmic time, so that tens of thousands
    // of removals cost no more than the clean-up itself.
    static void EraseInTurn(std::vector<double>& values, const std::vector<int>& positions);

private:
    void BuildLevelPolygon(ModelNode& node, float height, const Vec3List& points, const Vec3& normal,
                           const Material& material);
};
