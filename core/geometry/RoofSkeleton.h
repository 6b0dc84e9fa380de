#pragma once

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "core/geometry/SkeletonRay.h"

// One outline corner as the roof builder hands it over: x, height (0 on the
// outline), z and the pitch in radians of the roof face that rises inward from
// the edge starting at this point.
struct RoofPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double pitch = 0.0;
};

// A corner of the shrinking wavefront: one per outline corner and one per event.
struct SkeletonVertex
{
    // The vertex born at an event point between the left and the right parent.
    static SkeletonVertex FromEvent(const SkeletonPoint& point, SkeletonVertex* left, SkeletonVertex* right);

    SkeletonPoint position;
    SkeletonRay bisector;
    SkeletonRay prevEdge;
    SkeletonRay nextEdge;
    SkeletonVertex* leftParent = nullptr;
    SkeletonVertex* rightParent = nullptr;
    SkeletonVertex* next = nullptr;
    SkeletonVertex* prev = nullptr;
    SkeletonVertex* higher = nullptr;
    bool done = false;
    int32_t id = 0;
};

struct SkeletonEvent
{
    SkeletonPoint point;
    SkeletonVertex* vertexA = nullptr;
    SkeletonVertex* vertexB = nullptr;
    double height = kSkeletonNone;
    int32_t kind = 0; // 0 edge event, 1 split event
};

// An arc of the skeleton or an outline edge. Once the faces are built, the
// four links name the neighbouring lines around the two faces on either side.
struct SkeletonLine
{
    SkeletonVertex* lower = nullptr;
    SkeletonLine* lowerLeft = nullptr;
    SkeletonLine* lowerRight = nullptr;
    SkeletonVertex* higher = nullptr;
    SkeletonLine* higherLeft = nullptr;
    SkeletonLine* higherRight = nullptr;
    int32_t id = -1;
};

// The weighted straight skeleton of a closed outline (each edge with its own
// roof pitch) and the roof faces it bounds: one closed cycle of lines per
// outline edge.
class RoofSkeleton
{
public:
    RoofSkeleton();
    virtual ~RoofSkeleton();
    RoofSkeleton(const RoofSkeleton&) = delete;
    RoofSkeleton& operator=(const RoofSkeleton&) = delete;

    // Solves the skeleton of one outline and returns the arcs.
    const std::list<SkeletonLine>& Run(const std::vector<RoofPoint>& outline);
    // Solves several closed polygons as separate cycles of one wavefront.
    void Solve(const std::vector<std::vector<RoofPoint>>& polygons);
    // The outline edges and arcs with their face links, or an empty list when
    // the faces cannot be closed. Pass the outline given to Run; call once per
    // solve. The returned lines are copies: their vertices and links refer to
    // the solver's own vertices and lines, valid until the solver is destroyed.
    std::vector<SkeletonLine> BuildFaces(const std::vector<RoofPoint>& outline);

    const std::list<SkeletonLine>& Arcs() const { return arcs; }
    const std::list<SkeletonVertex>& Vertices() const { return vertices; }
    // False when the last solve gave up on its outline (fewer than three
    // corners, a coordinate that is not a number, a pitch that is not between
    // flat and vertical, or a wavefront that would not settle); BuildFaces
    // then returns nothing.
    bool Solved() const { return solved; }

private:
    struct Split
    {
        SkeletonPoint point = SkeletonPoint::None();
        SkeletonVertex* u = nullptr;
        double distance = kSkeletonNone;
    };

    // The roof plane of one outline edge: the edge's unit direction, the
    // unit normal toward the inside and the inverse slope. At height h the
    // wavefront of the edge is the line where nx * x + nz * z = c + run * h.
    struct EdgePlane
    {
        double dx = 1.0;
        double dz = 0.0;
        double nx = 0.0;
        double nz = -1.0;
        double c = 0.0;
        double run = 1.0;
    };

    // How a wavefront corner moves: the outline edges on its two sides and
    // its horizontal travel per unit of height, or, between two parallel
    // edges facing each other, along which direction it slides on the level
    // ridge where their wavefronts meet.
    struct Motion
    {
        int32_t left = -1;
        int32_t right = -1;
        double vx = 0.0;
        double vz = 0.0;
        bool level = false;
    };

    SkeletonEvent ComputeEvent(SkeletonVertex& v);
    SkeletonEvent ComputeEvent(SkeletonVertex& v, Split& split);
    void HandleEdgeEvent(const SkeletonEvent& e);
    void HandleSplitEvent(const SkeletonEvent& e);
    void HandlePeakEvent(const SkeletonEvent& e, const std::vector<SkeletonVertex*>& cycle);
    void HandleEventCluster(const SkeletonEvent& e, SkeletonVertex* splitEdge);
    static bool CanSplit(const SkeletonVertex& v);
    void RecheckSplitsAgainst(SkeletonVertex& w);
    bool Arrives(const SkeletonVertex& u, const SkeletonPoint& p, double h) const;
    bool PositionAt(const SkeletonVertex& u, double h, SkeletonPoint& at) const;
    bool PassesThrough(const SkeletonVertex& u, const SkeletonVertex& w, const SkeletonPoint& p, double h) const;
    bool EdgeCollapse(const SkeletonVertex& u, const SkeletonVertex& w, SkeletonPoint& at) const;
    Split NearestSplit(SkeletonVertex& v);
    SkeletonPoint SplitCandidate(const SkeletonVertex& v, const SkeletonVertex& u, const SkeletonVertex& w) const;
    SkeletonPoint SplitPoint(const SkeletonVertex& v, const SkeletonVertex& u, const SkeletonVertex& w) const;
    void SetMotion(SkeletonVertex& v, int32_t left, int32_t right);
    double Gap(int32_t edge, const SkeletonPoint& p, double h) const;
    bool MeetOfPlanes(int32_t a, int32_t b, int32_t c, const SkeletonPoint& near, double h, SkeletonPoint& at) const;
    bool ComesAfter(const SkeletonEvent& a, const SkeletonEvent& b) const;

    SkeletonVertex& AppendVertex(const SkeletonVertex& v);
    void AppendArc(SkeletonVertex* lower, SkeletonVertex* higher);
    void QueueEventOf(SkeletonVertex& v);
    void PushEvent(const SkeletonEvent& e);
    SkeletonEvent PopEvent();

    bool LinkFaces(const std::vector<RoofPoint>& outline);
    bool FacesTileOutline(const std::vector<RoofPoint>& outline);
    SkeletonLine* FindEdgeLine(const SkeletonPoint& from, const SkeletonPoint& to);
    SkeletonLine* NextFaceLine(SkeletonLine* cur, SkeletonVertex* end, SkeletonVertex** entered);

    std::vector<SkeletonEvent> queue; // binary min-heap on height
    std::vector<double> queuedHeight; // per vertex id: the height of its last computed event
    std::vector<Motion> motion;       // per vertex id
    std::vector<EdgePlane> planes;    // per outline edge
    std::list<SkeletonVertex> vertices;
    std::list<SkeletonVertex> merged; // vertices merged away by BuildFaces, kept so no pointer dangles
    std::list<SkeletonLine> arcs;
    std::list<SkeletonLine> contours;
    std::unordered_map<const SkeletonVertex*, std::vector<SkeletonLine*>> linesAt; // face walk: lines by end
    std::vector<uint64_t> cycleMark; // per vertex id: the stamp of the last cycle walk that met it
    uint64_t cycleStamp = 0;
    double tolerance = 0.0; // the wavefront's tolerance for this outline
    double order = 0.0;     // events closer in height than this are simultaneous
    int32_t outlineVertexCount = 0;
    bool solved = false;
    bool failed = false;
};
