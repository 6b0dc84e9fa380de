#include "core/geometry/RoofSkeleton.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// x <= y within the tolerance.
bool NotGreater(double x, double y)
{
    return !SkeletonGreater(x, y);
}

SkeletonPoint PointOf(const RoofPoint& p)
{
    return {p.x, p.y, p.z};
}

// Bound on the events one solve may take. A sound wavefront needs a few
// events per outline corner; a cycle that keeps re-queueing the same stale
// event (possible when rounding leaves a corner linked to a retired one)
// would otherwise never end. Far above any real outline.
int64_t EventBudget(int64_t vertexCount)
{
    return 256 * vertexCount + 4096;
}

// Outline points the solver can work with: finite coordinates and a pitch
// that rises (a flat or vertical edge has no roof plane).
bool Usable(const RoofPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && p.pitch > 0.0 &&
           p.pitch < std::numbers::pi / 2.0;
}

// Where the roof planes of three edges meet, near the meeting point x of
// height h found by following bisectors. Bisectors of corners born at
// earlier events carry the rounding of those events; the planes come straight
// from the outline, so the point where they meet stays exact however long the
// chain of events. Returns x itself when the planes do not fix a point there.
SkeletonPoint MeetOfPlanes(const SkeletonPoint& x, double h, const SkeletonRay& a, const SkeletonRay& b,
                           const SkeletonRay& c)
{
    const SkeletonPoint fallback{x.x, h, x.z};
    double m[3][4];
    double scale = 1.0;
    int row = 0;
    for (const SkeletonRay* e : {&a, &b, &c}) {
        // Each plane rises with the slope of its edge on the side of the
        // outline's inside, where x lies.
        const double nx = -e->DirZ();
        const double nz = e->DirX();
        const double side = nx * (x.x - e->x) + nz * (x.z - e->z);
        const double k = std::tan(e->pitch);
        if (!(std::fabs(side) > kSkeletonEpsilon) || !std::isfinite(k) || k <= 0.0) {
            return fallback;
        }
        const double sk = side > 0.0 ? k : -k;
        m[row][0] = sk * nx;
        m[row][1] = sk * nz;
        m[row][2] = -1.0;
        m[row][3] = sk * (nx * e->x + nz * e->z);
        scale *= std::sqrt(k * k + 1.0);
        ++row;
    }
    auto det3 = [](double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2) {
        return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
    };
    const double det = det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    if (!(std::fabs(det) > 1e-9 * scale)) {
        return fallback;
    }
    const double px = det3(m[0][3], m[0][1], m[0][2], m[1][3], m[1][1], m[1][2], m[2][3], m[2][1], m[2][2]) / det;
    const double pz = det3(m[0][0], m[0][3], m[0][2], m[1][0], m[1][3], m[1][2], m[2][0], m[2][3], m[2][2]) / det;
    const double ph = det3(m[0][0], m[0][1], m[0][3], m[1][0], m[1][1], m[1][3], m[2][0], m[2][1], m[2][3]) / det;
    const double reach = 1e-3 * (1.0 + std::max({std::fabs(x.x), std::fabs(x.z), std::fabs(h)}));
    if (!std::isfinite(px) || !std::isfinite(pz) || !std::isfinite(ph) || std::fabs(px - x.x) > reach ||
        std::fabs(pz - x.z) > reach || std::fabs(ph - h) > reach) {
        return fallback;
    }
    return {px, ph, pz};
}

// A bisector along which the height does not change: the ridge between two
// parallel edges.
bool IsLevel(const SkeletonRay& bisector)
{
    return std::fabs(std::tan(bisector.pitch)) < 1e-12;
}

// How far a corner sliding along a level ridge travels to reach the event
// (0 when neither corner slides).
double Travel(const SkeletonEvent& e)
{
    double travel = 0.0;
    for (const SkeletonVertex* v : {e.vertexA, e.vertexB}) {
        if (IsLevel(v->bisector)) {
            travel = std::max(travel, v->position.DistanceTo(e.point));
        }
    }
    return travel;
}

// Queue order: by height; events of equal height by the distance their
// corners travel. Two parallel edges of equal pitch meet along a level ridge
// all at one height, and the corner running along that ridge must meet what
// lies nearest first: taking a farther event of the same height first would
// carry the corner past a meeting it should have had.
bool ComesAfter(const SkeletonEvent& a, const SkeletonEvent& b)
{
    if (SkeletonGreater(a.height, b.height)) {
        return true;
    }
    return SkeletonEqual(a.height, b.height) && SkeletonGreater(Travel(a), Travel(b));
}

} // namespace

SkeletonVertex SkeletonVertex::FromEvent(const SkeletonPoint& point, SkeletonVertex* left, SkeletonVertex* right)
{
    SkeletonVertex v;
    v.position = point;
    v.prevEdge = left->prevEdge;
    v.nextEdge = right->nextEdge;
    v.leftParent = left;
    v.rightParent = right;

    const double h = v.prevEdge.HeightAt(point);
    if (v.prevEdge.IsParallel(v.nextEdge)) {
        const bool oneLine = SkeletonEqual(v.prevEdge.DistanceTo(v.nextEdge.Origin()), 0.0);
        if (oneLine && !SkeletonEqual(SkeletonNormalizeAngle(v.prevEdge.angle - v.nextEdge.angle), 0.0)) {
            // Both edges on one line, running on: the new corner is straight
            // and climbs at right angles to it.
            v.bisector = SkeletonRay(point, v.prevEdge.angle + std::numbers::pi / 2.0, v.prevEdge.pitch, true);
        } else {
            // Parallel edges facing each other: a level ridge along them.
            v.bisector = SkeletonRay(point, v.prevEdge.angle, 0.0, true);
        }
        return v;
    }
    // The two roof planes meet along a line through the point where the
    // edges' lines cross, at height 0 there and rising away from it. (Heading
    // toward that crossing, as a ray intersection ahead of both edges would
    // suggest, would run downhill.)
    const SkeletonPoint cross = v.prevEdge.LineIntersect(v.nextEdge);
    if (cross.IsNone()) {
        v.bisector = SkeletonRay(point, v.prevEdge.angle, 0.0, true);
        return v;
    }
    v.bisector =
        SkeletonRay(point, point.AngleTo(cross) + std::numbers::pi, std::atan2(h, point.DistanceTo(cross)), true);
    return v;
}

RoofSkeleton::RoofSkeleton() = default;

RoofSkeleton::~RoofSkeleton() = default;

const std::list<SkeletonLine>& RoofSkeleton::Run(const std::vector<RoofPoint>& outline)
{
    Solve({outline});
    return arcs;
}

SkeletonVertex& RoofSkeleton::AppendVertex(const SkeletonVertex& v)
{
    vertices.push_back(v);
    SkeletonVertex& added = vertices.back();
    added.id = static_cast<int32_t>(vertices.size() - 1);
    queuedHeight.push_back(kSkeletonNone);
    return added;
}

void RoofSkeleton::AppendArc(SkeletonVertex* lower, SkeletonVertex* higher)
{
    SkeletonLine line;
    line.lower = lower;
    line.higher = higher;
    line.id = static_cast<int32_t>(arcs.size());
    arcs.push_back(line);
}

void RoofSkeleton::PushEvent(const SkeletonEvent& e)
{
    // A binary min-heap in the order of ComesAfter.
    queue.push_back(e);
    size_t i = queue.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!ComesAfter(queue[parent], queue[i])) {
            break;
        }
        std::swap(queue[parent], queue[i]);
        i = parent;
    }
}

SkeletonEvent RoofSkeleton::PopEvent()
{
    SkeletonEvent top = queue.front();
    queue.front() = queue.back();
    queue.pop_back();
    size_t i = 0;
    const size_t n = queue.size();
    for (;;) {
        const size_t left = 2 * i + 1;
        const size_t right = left + 1;
        size_t least = i;
        if (left < n && ComesAfter(queue[least], queue[left])) {
            least = left;
        }
        if (right < n && ComesAfter(queue[least], queue[right])) {
            least = right;
        }
        if (least == i) {
            break;
        }
        std::swap(queue[i], queue[least]);
        i = least;
    }
    return top;
}

void RoofSkeleton::QueueEventOf(SkeletonVertex& v)
{
    const SkeletonEvent e = ComputeEvent(v);
    queuedHeight[static_cast<size_t>(v.id)] = e.height;
    if (e.height != kSkeletonNone) {
        PushEvent(e);
    }
}

bool RoofSkeleton::CanSplit(const SkeletonVertex& v)
{
    // Reflex, straight or spike corners can cut into an opposite edge.
    const double theta = SkeletonNormalizeAngle(v.prevEdge.angle - v.nextEdge.angle);
    return theta > 0.0 || SkeletonEqual(theta, 0.0) || SkeletonEqual(theta, -std::numbers::pi);
}

void RoofSkeleton::RecheckSplitsAgainst(SkeletonVertex& w)
{
    // The two edges at a new corner have new ends, so a reflex corner of the
    // same cycle may now reach one of them before its queued event: the edge
    // it would cut was not between the old ends' bisectors when its event
    // was computed.
    SkeletonVertex* edges[2] = {w.prev, &w};
    size_t steps = 0;
    for (SkeletonVertex* r = w.next; r != &w && r != nullptr && steps < vertices.size(); r = r->next, ++steps) {
        if (r->done || !CanSplit(*r)) {
            continue;
        }
        for (SkeletonVertex* a : edges) {
            if (a == r || a->next == r) {
                continue;
            }
            const SkeletonPoint x = SplitCandidate(*r, *a, *a->next);
            if (!x.IsNone() && SkeletonLess(x.y, queuedHeight[static_cast<size_t>(r->id)])) {
                QueueEventOf(*r);
                break;
            }
        }
    }
}

void RoofSkeleton::Solve(const std::vector<std::vector<RoofPoint>>& polygons)
{
    queue.clear();
    queuedHeight.clear();
    vertices.clear();
    merged.clear();
    arcs.clear();
    contours.clear();
    outlineVertexCount = 0;
    solved = false;
    failed = false;

    std::vector<std::vector<SkeletonVertex*>> cycles; // the corners of each polygon
    for (const std::vector<RoofPoint>& polygon : polygons) {
        if (polygon.empty()) {
            break;
        }
        if (!std::all_of(polygon.begin(), polygon.end(), Usable)) {
            return; // not solved: no roof for this outline
        }
        std::vector<RoofPoint> points;
        points.reserve(polygon.size());
        for (const RoofPoint& p : polygon) {
            if (points.empty() || !PointOf(p).SamePoint(PointOf(points.back()))) {
                points.push_back(p);
            }
        }
        const size_t n = points.size();
        if (n < 3) {
            // Fewer than three corners enclose nothing.
            continue;
        }
        std::vector<SkeletonVertex*>& cycle = cycles.emplace_back();
        SkeletonVertex* before = nullptr;
        for (size_t i = 0; i < n; ++i) {
            const RoofPoint& p = points[i];
            const RoofPoint& prev = points[(i + n - 1) % n];
            const RoofPoint& next = points[(i + 1) % n];
            SkeletonVertex v;
            v.position = PointOf(p);
            v.bisector = MakeCornerBisector(PointOf(p), PointOf(prev), prev.pitch, PointOf(next), p.pitch);
            v.prevEdge = SkeletonRay(PointOf(p), PointOf(prev), prev.pitch, false);
            v.nextEdge = SkeletonRay(PointOf(p), PointOf(next), p.pitch, false);
            SkeletonVertex& added = AppendVertex(v);
            cycle.push_back(&added);
            if (before != nullptr) {
                SkeletonLine edge;
                edge.lower = before;
                edge.higher = &added;
                contours.push_back(edge);
            }
            before = &added;
        }
        SkeletonLine closing;
        closing.lower = cycle.back();
        closing.higher = cycle.front();
        contours.push_back(closing);
    }

    outlineVertexCount = static_cast<int32_t>(vertices.size());
    if (outlineVertexCount < 3) {
        return;
    }

    for (const std::vector<SkeletonVertex*>& cycle : cycles) {
        const size_t n = cycle.size();
        for (size_t i = 0; i < n; ++i) {
            SkeletonVertex* v = cycle[i];
            v->leftParent = v;
            v->rightParent = v;
            v->next = cycle[(i + 1) % n];
            v->prev = cycle[(i + n - 1) % n];
        }
    }

    for (SkeletonVertex& v : vertices) {
        QueueEventOf(v);
    }

    int64_t budget = EventBudget(outlineVertexCount);
    while (!queue.empty()) {
        if (--budget < 0) {
            return; // not solved
        }
        const SkeletonEvent e = PopEvent();
        SkeletonVertex* a = e.vertexA;
        SkeletonVertex* b = e.vertexB;
        if (!a->done && !b->done) {
            if (e.kind == 0) {
                HandleEdgeEvent(e);
            } else {
                HandleSplitEvent(e);
            }
            if (failed) {
                return; // not solved
            }
        } else if (a->done != b->done) {
            QueueEventOf(a->done ? *b : *a);
        }
    }
    solved = true;
}

SkeletonEvent RoofSkeleton::ComputeEvent(SkeletonVertex& v)
{
    Split split;
    return ComputeEvent(v, split);
}

SkeletonEvent RoofSkeleton::ComputeEvent(SkeletonVertex& v, Split& split)
{
    SkeletonEvent event;

    // Where the corner's bisector meets its neighbours' bisectors.
    auto neighbourMeet = [&v](const SkeletonVertex& other, const SkeletonRay& edge, const SkeletonRay& third,
                              double& height, double& distance) {
        const bool facing = other.bisector.Contains(v.bisector.Origin()) &&
                            v.bisector.Contains(other.bisector.Origin()) &&
                            !v.bisector.Origin().SamePoint(other.bisector.Origin());
        SkeletonPoint x = SkeletonPoint::None();
        if (!facing) {
            x = v.bisector.Intersect(other.bisector);
        }
        if (x.IsNone()) {
            height = kSkeletonNone;
            distance = kInfinity;
        } else {
            x = MeetOfPlanes(x, edge.HeightAt(x), v.prevEdge, v.nextEdge, third);
            height = x.y;
            distance = v.position.DistanceTo(x);
        }
        return x;
    };

    double hp = 0.0;
    double dp = 0.0;
    double hn = 0.0;
    double dn = 0.0;
    const SkeletonPoint xp = neighbourMeet(*v.prev, v.prevEdge, v.prev->prevEdge, hp, dp);
    const SkeletonPoint xn = neighbourMeet(*v.next, v.nextEdge, v.next->nextEdge, hn, dn);

    split = Split();
    if (CanSplit(v)) {
        split = NearestSplit(v);
    }
    const double ds = split.distance;

    // The nearest meeting wins; ties go to the previous neighbour, then to
    // the next one, then to the split.
    if (!xp.IsNone() && NotGreater(dp, dn) && NotGreater(dp, ds)) {
        event.point = {xp.x, hp, xp.z};
        event.vertexA = v.prev;
        event.vertexB = &v;
        event.kind = 0;
        event.height = hp;
    } else if (!xn.IsNone() && NotGreater(dn, dp) && NotGreater(dn, ds)) {
        event.point = {xn.x, hn, xn.z};
        event.vertexA = &v;
        event.vertexB = v.next;
        event.kind = 0;
        event.height = hn;
    } else if (split.u != nullptr) {
        event.point = split.point;
        event.vertexA = &v;
        event.vertexB = &v;
        event.kind = 1;
        event.height = split.point.y;
    }
    return event;
}

RoofSkeleton::Split RoofSkeleton::NearestSplit(SkeletonVertex& v)
{
    // Only edges of the vertex's own wavefront cycle can be split by it:
    // once a split has divided the wavefront, the parts never meet again,
    // and a split point that merely coincides with a corner of another part
    // (two reflex corners arriving together) would tie the parts into one
    // tangled cycle.
    if (cycleMark.size() < vertices.size()) {
        cycleMark.resize(vertices.size() * 2, 0);
    }
    ++cycleStamp;
    size_t steps = 0;
    for (SkeletonVertex* p = v.next; p != nullptr && p != &v && steps < vertices.size(); p = p->next, ++steps) {
        cycleMark[static_cast<size_t>(p->id)] = cycleStamp;
    }

    Split best;
    for (SkeletonVertex& u : vertices) {
        if (u.done || u.next == nullptr || u.prev == nullptr || &u == &v || u.next == &v ||
            cycleMark[static_cast<size_t>(u.id)] != cycleStamp) {
            continue;
        }
        const SkeletonPoint x = SplitCandidate(v, u, *u.next);
        if (x.IsNone()) {
            continue;
        }
        const double d = v.position.DistanceTo(x);
        if (best.u == nullptr || SkeletonLess(d, best.distance)) {
            best.point = x;
            best.u = &u;
            best.distance = d;
        }
    }
    return best;
}

SkeletonPoint RoofSkeleton::SplitCandidate(const SkeletonVertex& v, const SkeletonVertex& u,
                                           const SkeletonVertex& w) const
{
    if (v.bisector.Intersect(u.nextEdge).IsNone() && v.bisector.Intersect(w.prevEdge).IsNone()) {
        return SkeletonPoint::None();
    }
    const SkeletonPoint x = SplitPoint(v, u, w);
    if (x.IsNone()) {
        return x;
    }
    // A split below the opposite edge's corners would lie in the wavefront's
    // past: the edge has already moved beyond it.
    if (SkeletonLess(x.y, std::max({v.position.y, u.position.y, w.position.y}))) {
        return SkeletonPoint::None();
    }
    // The point must lie between the opposite edge and the bisectors of its
    // two ends.
    const double alpha1 = SkeletonNormalizeAngle(u.bisector.angle - u.nextEdge.angle);
    const double beta1 = SkeletonNormalizeAngle(u.position.AngleTo(x) - u.nextEdge.angle);
    const bool atU = (beta1 < kSkeletonEpsilon && beta1 > alpha1 - kSkeletonEpsilon) || SkeletonEqual(beta1, 0.0) ||
                     SkeletonEqual(beta1, alpha1);
    const double alpha2 = SkeletonNormalizeAngle(w.bisector.angle - w.prevEdge.angle);
    const double beta2 = SkeletonNormalizeAngle(w.position.AngleTo(x) - w.prevEdge.angle);
    const bool atW = (beta2 > -kSkeletonEpsilon && NotGreater(beta2, alpha2)) || SkeletonEqual(beta2, 0.0) ||
                     SkeletonEqual(beta2, alpha2);
    return atU && atW ? x : SkeletonPoint::None();
}

SkeletonPoint RoofSkeleton::SplitPoint(const SkeletonVertex& v, const SkeletonVertex& u, const SkeletonVertex& w) const
{
    const SkeletonPoint i1 = v.nextEdge.LineIntersect(w.prevEdge);
    const SkeletonPoint i2 = v.prevEdge.LineIntersect(u.nextEdge);
    if (!i1.IsNone() && !i2.IsNone() && (v.nextEdge.Contains(i1) || v.prevEdge.Contains(i2))) {
        return SkeletonPoint::None();
    }
    const SkeletonPoint c = u.nextEdge.LineIntersect(v.bisector);
    if (c.IsNone()) {
        return c;
    }
    // The opposite edge's roof plane, seen along the bisector's line.
    SkeletonRay r(c, v.position, 0.0, true);
    const double sine = u.nextEdge.DirZ() * r.DirX() - u.nextEdge.DirX() * r.DirZ(); // sin(edge angle - r angle)
    r.pitch = std::atan(sine * std::tan(u.nextEdge.pitch));
    const SkeletonPoint x = v.bisector.Intersect(r);
    if (x.IsNone()) {
        return x;
    }
    return MeetOfPlanes(x, v.prevEdge.HeightAt(x), v.prevEdge, v.nextEdge, u.nextEdge);
}

void RoofSkeleton::HandleEdgeEvent(const SkeletonEvent& e)
{
    SkeletonVertex* a = e.vertexA;
    SkeletonVertex* b = e.vertexB;
    if (a->next != b) {
        // A split has cut the edge between them since the event was
        // queued: both corners now have other neighbours.
        QueueEventOf(*a);
        QueueEventOf(*b);
        return;
    }
    HandleEventCluster(e, nullptr);
}

void RoofSkeleton::HandleSplitEvent(const SkeletonEvent& e)
{
    SkeletonVertex* v = e.vertexA;
    // The wavefront may have changed since the split was queued: the
    // opposite edge may have moved on, or a neighbour now reaches the same
    // point, which makes it an edge event (edge events win ties). Only a
    // split that is still the corner's own next event happens; otherwise the
    // corner, which still travels, gets its next event queued.
    Split split;
    const SkeletonEvent now = ComputeEvent(*v, split);
    if (now.kind != 1 || now.height == kSkeletonNone || split.u == nullptr || !split.point.SamePoint(e.point)) {
        queuedHeight[static_cast<size_t>(v->id)] = now.height;
        if (now.height != kSkeletonNone) {
            PushEvent(now);
        }
        return;
    }
    HandleEventCluster(now, split.u);
}

void RoofSkeleton::HandlePeakEvent(const SkeletonEvent& e, const std::vector<SkeletonVertex*>& cycle)
{
    SkeletonVertex peak;
    peak.position = {e.point.x, e.height, e.point.z};
    peak.done = true;
    SkeletonVertex& p = AppendVertex(peak);
    for (SkeletonVertex* v : cycle) {
        v->done = true;
        v->higher = &p;
        AppendArc(v, &p);
    }
}

// The corner reaches point p at height h: it stands there, or its bisector
// leads there and both its edges' planes have height h at p. (A corner
// sliding along a level ridge takes part only in its own events.)
bool RoofSkeleton::Arrives(const SkeletonVertex& u, const SkeletonPoint& p, double h)
{
    if (SkeletonEqual(u.position.y, h) && u.position.SamePoint(p)) {
        return true;
    }
    if (!SkeletonLess(u.position.y, h) || !u.bisector.Contains(p)) {
        return false;
    }
    if (IsLevel(u.bisector)) {
        return false;
    }
    return SkeletonEqual(u.prevEdge.HeightAt(p), h) && SkeletonEqual(u.nextEdge.HeightAt(p), h);
}

// Where the corner will be at height h, if it gets there.
bool RoofSkeleton::PositionAt(const SkeletonVertex& u, double h, SkeletonPoint& at)
{
    if (SkeletonEqual(u.position.y, h)) {
        at = u.position;
        return true;
    }
    if (IsLevel(u.bisector) || h < u.position.y) {
        return false;
    }
    const double run = (h - u.position.y) / std::tan(u.bisector.pitch);
    at = {u.position.x + run * u.bisector.DirX(), h, u.position.z + run * u.bisector.DirZ()};
    return std::isfinite(at.x) && std::isfinite(at.z);
}

// The wavefront edge from u to w covers point p at height h (between its
// corners' positions there): a corner arriving at p cuts it in two.
bool RoofSkeleton::PassesThrough(const SkeletonVertex& u, const SkeletonVertex& w, const SkeletonPoint& p, double h)
{
    const SkeletonRay& edge = u.nextEdge;
    if (!SkeletonEqual(edge.HeightAt(p), h)) {
        return false;
    }
    const double dx = edge.DirX();
    const double dz = edge.DirZ();
    // The inside is on the right of the edge.
    if (dx * (p.z - edge.z) - dz * (p.x - edge.x) >= 0.0) {
        return false;
    }
    SkeletonPoint pu;
    SkeletonPoint pw;
    if (!PositionAt(u, h, pu) || !PositionAt(w, h, pw)) {
        return false;
    }
    const double tu = (pu.x - p.x) * dx + (pu.z - p.z) * dz;
    const double tw = (pw.x - p.x) * dx + (pw.z - p.z) * dz;
    return SkeletonLess(tu, 0.0) && SkeletonGreater(tw, 0.0);
}

void RoofSkeleton::HandleEventCluster(const SkeletonEvent& e, SkeletonVertex* splitEdge)
{
    const SkeletonPoint p = e.point;
    const double h = e.height;

    // The wavefront cycle the event happens in.
    std::vector<SkeletonVertex*> cycle;
    SkeletonVertex* v = e.vertexA;
    do {
        cycle.push_back(v);
        v = v->next;
    } while (v != e.vertexA && v != nullptr && cycle.size() <= vertices.size());
    if (v != e.vertexA) {
        failed = true;
        return;
    }
    const size_t n = cycle.size();

    // Every corner of the cycle that reaches the point at this height takes
    // part, so that simultaneous events at one point (the corners of an H,
    // several reflex corners meeting) are resolved together.
    std::vector<char> arriving(n, 0);
    size_t count = 0;
    for (size_t i = 0; i < n; ++i) {
        SkeletonVertex* u = cycle[i];
        arriving[i] = u == e.vertexA || u == e.vertexB || Arrives(*u, p, h);
        count += arriving[i] ? 1 : 0;
    }
    if (count == n || n < 3) {
        HandlePeakEvent(e, cycle);
        return;
    }

    // The pieces of wavefront that meet at the point: runs of arriving
    // corners, and edges that the point cuts in two. Each covers the wedge
    // from the direction back along its incoming edge round (increasing
    // angle) to its outgoing edge.
    struct Chain
    {
        SkeletonVertex* left;   // gives the incoming edge line (its prevEdge)
        SkeletonVertex* right;  // gives the outgoing edge line (its nextEdge)
        SkeletonVertex* before; // the corner before the piece
        SkeletonVertex* after;  // the corner after it
        double in;
        double out;
    };
    std::vector<Chain> chains;
    size_t start = 0;
    while (arriving[start]) {
        ++start;
    }
    for (size_t k = 0; k < n;) {
        const size_t i = (start + k) % n;
        SkeletonVertex* u = cycle[i];
        SkeletonVertex* next = cycle[(i + 1) % n];
        if (!arriving[(i + 1) % n]) {
            // u is not arriving (the walk starts on such a corner and
            // resumes after each run).
            if ((splitEdge == u) || PassesThrough(*u, *next, p, h)) {
                chains.push_back({next, u, u, next, next->prevEdge.angle, u->nextEdge.angle});
            }
            ++k;
            continue;
        }
        size_t j = k + 1;
        while (arriving[(start + j) % n]) {
            ++j;
        }
        SkeletonVertex* first = cycle[(start + k + 1) % n];
        SkeletonVertex* last = cycle[(start + j - 1) % n];
        chains.push_back({first, last, u, cycle[(start + j) % n], first->prevEdge.angle, last->nextEdge.angle});
        k = j;
    }

    // The wavefront after the event bounds what the wedges have in common:
    // each wedge's start pairs with the nearest wedge end ahead of it.
    const size_t m = chains.size();
    std::vector<size_t> pairOf(m, m);
    std::vector<char> used(m, 0);
    for (size_t i = 0; i < m; ++i) {
        double best = 0.0;
        for (size_t j = 0; j < m; ++j) {
            // The turn from the wedge start to the end, in [0, 2pi).
            double turn = SkeletonNormalizeAngle(chains[j].out - chains[i].in);
            if (turn < 0.0) {
                turn += 2.0 * std::numbers::pi;
            }
            if (SkeletonEqual(turn, 2.0 * std::numbers::pi)) {
                turn = 0.0;
            }
            if (pairOf[i] == m || SkeletonLess(turn, best)) {
                pairOf[i] = j;
                best = turn;
            }
        }
        if (used[pairOf[i]]) {
            failed = true;
            return;
        }
        used[pairOf[i]] = 1;
    }

    std::vector<SkeletonVertex*> made;
    for (size_t i = 0; i < m; ++i) {
        const Chain& from = chains[i];
        const Chain& to = chains[pairOf[i]];
        SkeletonVertex& w = AppendVertex(SkeletonVertex::FromEvent({p.x, h, p.z}, from.left, to.right));
        w.prev = from.before;
        w.next = to.after;
        made.push_back(&w);
    }
    for (SkeletonVertex* w : made) {
        w->prev->next = w;
        w->next->prev = w;
    }
    for (size_t i = 0; i < n; ++i) {
        if (arriving[i]) {
            cycle[i]->done = true;
            cycle[i]->higher = made.front();
            AppendArc(cycle[i], made.front());
        }
    }
    for (SkeletonVertex* w : made) {
        if (w->done) {
            continue;
        }
        if (w->next == w) {
            w->done = true;
        } else if (w->next == w->prev) {
            // A wavefront of two corners encloses nothing: it closes along
            // the line between them.
            w->done = true;
            w->next->done = true;
            AppendArc(w, w->next);
        }
    }
    for (SkeletonVertex* w : made) {
        if (!w->done) {
            QueueEventOf(*w);
        }
    }
    for (SkeletonVertex* w : made) {
        if (!w->done) {
            RecheckSplitsAgainst(*w);
        }
    }
}

std::vector<SkeletonLine> RoofSkeleton::BuildFaces(const std::vector<RoofPoint>& outline)
{
    if (!solved) {
        return {};
    }
    arcs.splice(arcs.begin(), contours);

    // Events that happened at one point (the two corners a split leaves
    // behind, simultaneous events) become one skeleton node.
    auto start = vertices.begin();
    std::advance(start, outlineVertexCount);
    for (auto it = start; it != vertices.end(); ++it) {
        auto later = std::next(it);
        while (later != vertices.end()) {
            if (!it->position.SamePoint(later->position)) {
                ++later;
                continue;
            }
            SkeletonVertex* gone = &*later;
            for (SkeletonLine& line : arcs) {
                if (line.lower == gone) {
                    line.lower = &*it;
                }
                if (line.higher == gone) {
                    line.higher = &*it;
                }
            }
            auto following = std::next(later);
            merged.splice(merged.end(), vertices, later);
            later = following;
        }
    }

    int32_t nextId = 0;
    for (auto it = arcs.begin(); it != arcs.end();) {
        const int32_t lowerId = it->lower != nullptr ? it->lower->id : -1;
        const int32_t higherId = it->higher != nullptr ? it->higher->id : -1;
        if (lowerId == higherId) {
            it = arcs.erase(it);
            continue;
        }
        it->id = nextId++;
        it->lowerLeft = nullptr;
        it->lowerRight = nullptr;
        it->higherLeft = nullptr;
        it->higherRight = nullptr;
        ++it;
    }

    if (!LinkFaces(outline) || !FacesTileOutline(outline)) {
        return {};
    }
    return std::vector<SkeletonLine>(arcs.begin(), arcs.end());
}

SkeletonLine* RoofSkeleton::FindEdgeLine(const SkeletonPoint& from, const SkeletonPoint& to)
{
    for (SkeletonLine& line : arcs) {
        if (line.lower != nullptr && line.higher != nullptr && line.lower->position.SamePoint(from) &&
            line.higher->position.SamePoint(to)) {
            return &line;
        }
    }
    return nullptr;
}

bool RoofSkeleton::FacesTileOutline(const std::vector<RoofPoint>& outline)
{
    // A last check of the result as a whole: the faces, each walked round
    // by its links, must cover the outline once, without overlaps or gaps.
    // A skeleton that went astray on a badly conditioned outline fails it
    // and gives no roof rather than a wrong one.
    auto cross = [](const SkeletonPoint& a, const SkeletonPoint& b) { return a.x * b.z - b.x * a.z; };
    const size_t n = outline.size();
    double outlineArea = 0.0;
    for (size_t i = 0; i < n; ++i) {
        outlineArea += cross(PointOf(outline[i]), PointOf(outline[(i + 1) % n]));
    }
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        SkeletonLine* start = FindEdgeLine(PointOf(outline[i]), PointOf(outline[(i + 1) % n]));
        if (start == nullptr) {
            return false;
        }
        double area = cross(start->lower->position, start->higher->position);
        const SkeletonVertex* at = start->higher;
        const SkeletonLine* next = start->higherRight;
        size_t steps = 0;
        while (next != start) {
            if (next == nullptr || ++steps > arcs.size()) {
                return false;
            }
            const SkeletonVertex* from = at;
            if (next->lower == at) {
                at = next->higher;
                next = next->higherRight;
            } else if (next->higher == at) {
                at = next->lower;
                next = next->lowerLeft;
            } else {
                return false;
            }
            area += cross(from->position, at->position);
        }
        // Every face runs round the same way as the outline.
        if (area * outlineArea < 0.0 && std::fabs(area) > 1e-9 * std::fabs(outlineArea)) {
            return false;
        }
        total += std::fabs(area);
    }
    return std::fabs(total - std::fabs(outlineArea)) <= 1e-6 * std::fabs(outlineArea);
}

bool RoofSkeleton::LinkFaces(const std::vector<RoofPoint>& outline)
{
    linesAt.clear();
    for (SkeletonLine& line : arcs) {
        for (SkeletonVertex* end : {line.lower, line.higher}) {
            if (end != nullptr) {
                linesAt[end].push_back(&line);
            }
        }
    }
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const SkeletonPoint to = PointOf(outline[(i + 1) % n]);
        SkeletonLine* cur = FindEdgeLine(PointOf(outline[i]), to);
        if (cur == nullptr) {
            return false;
        }
        SkeletonVertex* end = cur->higher;
        for (;;) {
            SkeletonVertex* entered = nullptr;
            SkeletonLine* nxt = NextFaceLine(cur, end, &entered);
            if (nxt == nullptr) {
                return false;
            }
            SkeletonLine*& leave = end == cur->lower ? cur->lowerLeft : cur->higherRight;
            SkeletonLine*& enter = entered == nxt->higher ? nxt->higherLeft : nxt->lowerRight;
            if (leave != nullptr || enter != nullptr) {
                return false;
            }
            leave = nxt;
            enter = cur;
            SkeletonVertex* far = entered == nxt->higher ? nxt->lower : nxt->higher;
            if (far->position.SamePoint(to)) {
                break;
            }
            cur = nxt;
            end = far;
        }
    }
    return true;
}

SkeletonLine* RoofSkeleton::NextFaceLine(SkeletonLine* cur, SkeletonVertex* end, SkeletonVertex** entered)
{
    const SkeletonVertex* other = end == cur->lower ? cur->higher : cur->lower;
    // The face lies on the right of the walk, so it continues along the
    // sharpest right turn: the line reached first when turning from the
    // direction back along cur toward increasing angle. The turn is measured
    // as an angle rather than by its cosine, which cannot tell apart lines
    // that leave almost straight back (the slivers beside steep gable faces).
    const double backX = other->position.x - end->position.x;
    const double backZ = other->position.z - end->position.z;

    SkeletonLine* best = nullptr;
    double bestTurn = 0.0;
    const auto at = linesAt.find(end);
    if (at == linesAt.end()) {
        return nullptr;
    }
    for (SkeletonLine* candidate : at->second) {
        SkeletonLine& line = *candidate;
        if (&line == cur) {
            continue;
        }
        SkeletonVertex* far = nullptr;
        if (line.lower == end) {
            far = line.higher;
        } else if (line.higher == end) {
            far = line.lower;
        } else {
            continue;
        }
        if (far == nullptr) {
            continue;
        }
        const double dx = far->position.x - end->position.x;
        const double dz = far->position.z - end->position.z;
        if (dx == 0.0 && dz == 0.0) {
            continue;
        }
        double turn = std::atan2(backX * dz - backZ * dx, backX * dx + backZ * dz);
        if (turn <= 0.0) {
            turn += 2.0 * std::numbers::pi; // (0, 2pi]: straight back along cur comes last
        }
        if (best == nullptr || SkeletonLess(turn, bestTurn)) {
            best = &line;
            bestTurn = turn;
            *entered = end;
        }
    }
    return best;
}
