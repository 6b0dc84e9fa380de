#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"

class Material;
class Mesh;
class MeshBuilder;
class Model;
class ModelNode;
class Shape;
class Texture;

// Where stairs stand on a deck edge: the id of the edge's first point, the fraction along the edge and the stairs'
// width.
struct StairOpening
{
    int32_t pointId = 0;
    float dist = 0.0f;
    float width = 0.0f;
};

// What a deck build needs besides the model and the outline.
struct DeckSettings
{
    Texture* deckTexture = nullptr;
    Texture* boardTexture = nullptr;
    float elevation = 0.0f;
    float frameHeight = 0.0f;
    float boardDir = 0.0f;
    float railHeight = 0.0f;
    float railSpacing = 0.0f;
    // The cap model's meshes, their node transforms baked in; empty for no caps.
    std::vector<std::unique_ptr<MeshBuilder>>* capMeshes = nullptr;
    std::vector<StairOpening> stairs;
};

// Turns a deck's outline and settings into the deck's model: the board surface and its underside (node "Deck"), one
// mesh per railed segment and then the frame mesh of rim faces, corner posts and support posts (node "Frame"), and a
// node "Cap" under "Frame" for each corner post's cap. Stairs open the railing where they stand. Made on the stack
// for one build; it keeps nothing between builds. Lengths are inches.
//
// Every count is bounded whatever a record holds: a negative or damaged rail spacing builds as 0, zero-length
// segments are skipped, every mesh stays below 65,536 vertices (a builder is emptied into a new mesh first), and an
// outline or a deck too large for any site gets no boards or no support posts rather than a hang.
class DeckBuilder
{
public:
    static constexpr float kTextureScale = 0.08f;
    static constexpr float kBoardTextureScale = 0.03f;
    static constexpr float kPostHalfWidth = 1.75f;
    static constexpr float kPostWidth = 3.5f;
    static constexpr float kPostTopAboveRail = 2.5f;
    static constexpr float kRailWidth = 3.25f;
    static constexpr float kRailThickness = 1.5f;
    static constexpr float kBottomRailLow = 2.5f, kBottomRailHigh = 4.0f;
    static constexpr float kBalusterHalfWidth = 0.5f;
    static constexpr float kSupportInset = 7.0f;
    static constexpr float kSupportStep = 12.0f;
    static constexpr float kSupportRowStep = 48.0f;
    static constexpr float kSupportsPerInch = 0.019417476f;
    static constexpr float kGroundClearance = 1.0f;
    static constexpr const char* kDetailTexture = "data\\deck_fence\\board\\detail\\board_detail.jpg";
    // A mesh builder is emptied into a mesh of its own before it holds more vertices than this.
    static constexpr int32_t kVerticesPerMesh = 60000;
    // Outlines with more corners than this (only damaged records hold them) get no board surface: the ear clipping
    // of the polygon would take too long.
    static constexpr int kMaxSurfaceCorners = 2000;
    // More railed segments than this share their railing meshes; more railed corners than this get no caps.
    static constexpr int kMaxOwnRailingMeshes = 256;
    static constexpr int kMaxCaps = 1024;
    // The most balusters a segment and a whole deck get, the most support posts a deck gets and the most rows its
    // grid walks.
    static constexpr int kMaxBalustersPerSegment = 4096;
    static constexpr int kMaxBalusters = 50000;
    static constexpr int kMaxSupportPosts = 20000;
    // The most railing sections and corner posts a deck gets (a damaged record's outline of tens of thousands of
    // railed points would otherwise build millions of vertices).
    static constexpr int kMaxRailingSections = 8192;
    static constexpr int kMaxCornerPosts = 8192;
    static constexpr int kMaxSupportRows = 20000;
    // Coordinates beyond this magnitude are no deck; the numbers a record holds are used within kLargestValue.
    static constexpr float kLargestCoordinate = 1.0e7f;
    static constexpr float kLargestValue = 1.0e5f;

    // The whole build: a new node tree, topHeight (the highest ground under the outline's curve raised by the
    // elevation) and railingLength (the horizontal length of the railed segments) written, and the outline drawn
    // at board height afterwards.
    void Build(Model& model, Shape& outline, const DeckSettings& settings, float& topHeight, float& railingLength);

    // Inserts the stair openings into the points and flags: each opening, as wide as the stairs and one post, is
    // centred on its stairs; its ends become points, the span between them loses its railing. An opening reaching
    // a segment's start removes the railing from the start on, one reaching its end to the end.
    static void OpenRailingAtStairs(const std::vector<StairOpening>& stairs, std::vector<Vec3>& points,
                                    std::vector<uint8_t>& flags, const std::vector<int32_t>& ids);
    // The rails and balusters of one segment into the builder; the baluster count is limited by `budget`, which
    // shrinks by what is used.
    static void AddRailingSection(MeshBuilder& builder, const Vec3& p0, const Vec3& p1, float railHeight, float spacing,
                                  int& budget);
    // The balusters a segment of the length gets at the spacing (before any budget).
    static int BalusterCount(float length, float spacing);
    // A support post from the ground under the top point up to it, when the ground lies more than 1 below.
    static bool AddSupportPost(MeshBuilder& builder, const Vec3& top);
    // The model's meshes with their nodes' transforms baked in, one builder a mesh (a cap model's parts).
    static void BakeMeshes(Model* model, std::vector<std::unique_ptr<MeshBuilder>>& out);
    // The number treated as a usable value: finite and within limits; anything else gives the fallback.
    static float Usable(float value, float low, float high, float fallback);

private:
    void BuildSurfacesAndPosts(MeshBuilder& boards, std::vector<std::unique_ptr<Mesh>>& frameMeshes, MeshBuilder& frame,
                               ModelNode& frameNode, const std::vector<Vec3>& points, const std::vector<uint8_t>& flags,
                               const Material& boardMaterial, const Material& deckMaterial);
    void AddSupportPosts(MeshBuilder& frame, std::vector<std::unique_ptr<Mesh>>& frameMeshes,
                         const std::vector<Vec3>& points, const Material& deckMaterial);

    const DeckSettings* settings = nullptr;
    Model* target = nullptr;
    float top = 0.0f;
    float frameHeight = 0.0f;
    float railHeight = 0.0f;
    float railSpacing = 0.0f;
};
