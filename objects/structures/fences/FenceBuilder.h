#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vec3.h"
#include "core/math/Vec3List.h"

class Material;
class Mesh;
class MeshBuilder;
class Model;

// One piece of a fence between two posts: its start and end on the ground, the height its rails and boards are
// measured from, and whether it is an opening (a gate stands there: a post at its start, nothing else).
struct FenceSpan
{
    Vec3 start;
    Vec3 end;
    float base = 0.0f;
    bool gap = false;
};

// Turns a fence's outline and style values into its model: an opening cut for every gate, the outline walked in
// spans of at most the post spacing, the spans draped on the ground or made level steps, and for every span a post
// with its cap, the rails and the boards, copied from small part models and merged into one mesh per span. It also
// makes the simplified model the fence is picked by. A builder lives on the stack for one build and keeps nothing.
//
// Part models: the post is 72 tall and is stretched to the post's height, the rail 72 long along x and stretched
// to the span, the board 6 wide along x and 72 tall and stretched to the board width and height, the cap used as
// it is. 3.5 is the post width in every spacing rule.
class FenceBuilder
{
public:
    static constexpr float kPostWidth = 3.5f;
    static constexpr float kPostHalfWidth = 1.75f;
    static constexpr float kPartSize = 72.0f;
    static constexpr float kBoardModelWidth = 6.0f;
    // An outline point this near (in the ground plane) to the last post gets no post of its own.
    static constexpr float kShortestSpan = 8.0f;
    // Bounds that keep a damaged record's build finite: the panel's largest rail count, and at most this many
    // spans and boards a span (a real fence is far below either).
    static constexpr int kMaxRails = 6;
    static constexpr int kMaxSpans = 16384;
    static constexpr int kMaxBoardsPerSpan = 2048;
    // A fence's model holds at most this many vertices of posts, caps, rails and boards: the spans that would pass it
    // are not built (the fence ends there, with its end post), so an outline that runs to and fro over the lot
    // thousands of times, or hair-thin boards, cost a bounded build. A fence round the whole lot in the default style
    // takes about a sixth of it (some 80,000).
    static constexpr int64_t kMaxVertices = int64_t{1} << 19;

    // The style values of one build.
    struct Style
    {
        float postHeight = 72.0f;
        float elevation = 0.0f;
        float boardWidth = 6.0f;
        float boardHeight = 72.0f;
        float boardSpacing = 1.0f;
        float boardOffset = 0.0f;
        float postSpacing = 96.0f;
        float railOffset = 8.0f;
        int32_t railStyle = 0;
        bool stepped = false;
        bool switchSides = false;
        int32_t numRails = 2;
    };
    // A gate the build cuts an opening for: the id of the point its segment starts at, its fraction along that
    // segment and its width.
    struct Gate
    {
        int32_t pointId = 0;
        float dist = 0.0f;
        float width = 0.0f;
    };
    // The meshes of the part models (node transforms already baked in); no cap meshes: bare posts.
    struct Parts
    {
        std::vector<Mesh*> board;
        std::vector<Mesh*> cap;
        std::vector<Mesh*> post;
        std::vector<Mesh*> rail;
    };
    // What a build laid out, kept for the pick model and for whoever checks a build.
    struct Layout
    {
        std::vector<FenceSpan> spans;
        // Every post's ground point and height, in order.
        std::vector<Vec3> posts;
        std::vector<float> postHeights;
        // Every rail's placement (the rail model's matrix) and the boards of each span.
        std::vector<Matrix> rails;
        std::vector<int> boardsPerSpan;
        // The board placements (the board model's matrix), all spans in order.
        std::vector<Matrix> boards;
        bool closed = false;
    };

    // The build: points and ids are the outline's control points in world coordinates (already on the ground) and
    // their ids; the fence model gets a new root raised by the elevation with one mesh a span, the pick model its
    // two-sided panels. Always ends, whatever the values.
    void Build(Model& model, const Parts& parts, const Vec3List& points, const std::vector<int32_t>& ids,
               const Style& style, const Material& material, const std::vector<Gate>& gates, Model* pickModel,
               Layout* layout = nullptr);

    // ---- The build's steps (open to tests) ----

    // The points with two cut points added for every gate; gapFlags says, per point, whether the segment that
    // starts there is an opening.
    static void CutGateOpenings(Vec3List& points, const std::vector<int32_t>& ids, const std::vector<Gate>& gates,
                                std::vector<uint8_t>& gapFlags);
    // The spans of at most postSpacing (a spacing of 0 or below, or not a number: each segment one span) along the
    // points; closed: the last point repeats the first.
    static std::vector<FenceSpan> SplitIntoSpans(const Vec3List& points, float postSpacing, bool stepped, bool closed,
                                                 const std::vector<uint8_t>& gapFlags);
    // The highest ground along a to b (b's own height at least), probed every unit of length.
    static float MaxGroundHeight(const Vec3& a, const Vec3& b);
    // The ground height under the point (the terrain, patios and patio stairs).
    static float GroundAt(const Vec3& point);
    // Whether the points make a closed fence: more than 2 and the last equal to the first within 1e-6.
    static bool IsClosed(const Vec3List& points);
    // The boards of the style between posts at a and b (their distance in the ground plane counts).
    static int BoardCount(const Vec3& a, const Vec3& b, const Style& style);
    // How many of the spans, from the first, the build makes within kMaxVertices (always the first).
    static size_t SpansWithinBudget(const std::vector<FenceSpan>& spans, const Parts& parts, const Style& style);

private:
    void AddPost(const Vec3& point, float height, float yaw);
    void AddRails(const Vec3& a, float postHeight, int numRails, const Vec3& d, float len, float offset);
    void AddRail(const Matrix& frame, float len);
    int AddBoards(const Vec3& a, const Vec3& b, float yaw, const Style& style);
    void BuildPickModel(Model& pickModel, float elevation) const;
    void AddMeshes(const std::vector<Mesh*>& meshes, const Matrix& m);
    // Ends the current mesh into the node when the builder holds triangles.
    void Flush();

    const Parts* parts = nullptr;
    MeshBuilder* builder = nullptr;
    const Material* material = nullptr;
    class ModelNode* node = nullptr;
    Layout* layout = nullptr;
    std::vector<Vec3> pickPoints;
    std::vector<float> pickHeights;
};
