#include "core/geometry/RoofSkeleton.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two edges whose directions differ by less than this (as the sine of the
// angle between them) are parallel: the corner between them slides along a
// level ridge or runs straight on.
constexpr double kParallel = 1e-9;

// The tolerance of the wavefront's decisions, relative to the outline's size:
// two events this close in height, or points this close, are one. Far finer
// than the point identity of the faces, so that events of a mapped outline
// that nearly coincide (a corner passing a micrometre beside another event)
// happen in the order and on the side that they truly happen.
constexpr double kRelativeTolerance = 1e-9;

// Events whose heights differ by more than this, relative to the outline's
// size, happen in the order of their heights; closer ones are simultaneous
// (their heights differ by rounding alone). A mapped outline with nearly
// parallel walls has events all along its ridge within a ten-millionth of a
// metre of one height, and which comes first decides the roof.
constexpr double kRelativeOrder = 1e-12;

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

double Det3(double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2)
{
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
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
    const SkeletonPoint cross = v.prevEdge.Intersect(v.nextEdge, SkeletonReach::Lines);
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
    motion.emplace_back();
    return added;
}

void RoofSkeleton::SetMotion(SkeletonVertex& v, int32_t left, int32_t right)
{
    Motion& m = motion[static_cast<size_t>(v.id)];
    m.left = left;
    m.right = right;
    const EdgePlane& l = planes[static_cast<size_t>(left)];
    const EdgePlane& r = planes[static_cast<size_t>(right)];
    // The corner stays on both wavefront lines: n_l . p = c_l + run_l * h and
    // n_r . p = c_r + run_r * h, so its travel per unit height v solves
    // n_l . v = run_l and n_r . v = run_r.
    const double det = l.nx * r.nz - l.nz * r.nx;
    if (std::fabs(det) > kParallel) {
        m.vx = (l.run * r.nz - l.nz * r.run) / det;
        m.vz = (l.nx * r.run - r.nx * l.run) / det;
        m.level = false;
        const double speed = std::hypot(m.vx, m.vz);
        v.bisector = SkeletonRay(v.position, std::atan2(m.vz, m.vx), std::atan2(1.0, speed), true);
    } else if (l.nx * r.nx + l.nz * r.nz > 0.0 && std::fabs(l.run - r.run) <= 1e-12 * (l.run + r.run)) {
        // Both edges run on in one direction at one speed: the corner moves
        // straight in with them.
        m.vx = l.run * l.nx;
        m.vz = l.run * l.nz;
        m.level = false;
        v.bisector = SkeletonRay(v.position, std::atan2(l.nz, l.nx), std::atan2(1.0, l.run), true);
    } else {
        // Parallel edges whose wavefronts meet here: their roof planes meet
        // along a level line, on which the corner slides. Facing each other,
        // both its neighbours lie ahead in the direction of the edge after
        // it. Running the same way at different speeds, the faster edge
        // takes over beyond this line and the slower one's wavefront
        // vanishes along it: the corner slides along the slower edge.
        double sx = r.dx;
        double sz = r.dz;
        if (l.nx * r.nx + l.nz * r.nz > 0.0 && l.run < r.run) {
            sx = -l.dx;
            sz = -l.dz;
        }
        m.vx = sx;
        m.vz = sz;
        m.level = true;
        v.bisector = SkeletonRay(v.position, std::atan2(sz, sx), 0.0, true);
    }
}

double RoofSkeleton::Gap(int32_t edge, const SkeletonPoint& p, double h) const
{
    const EdgePlane& e = planes[static_cast<size_t>(edge)];
    return e.nx * p.x + e.nz * p.z - e.c - e.run * h;
}

bool RoofSkeleton::MeetOfPlanes(int32_t a, int32_t b, int32_t c, const SkeletonPoint& near, double h,
                                SkeletonPoint& at) const
{
    // Where the roof planes of three edges meet, near the point found by
    // following the corners: the planes come straight from the outline, so
    // the point where they meet stays exact however long the chain of
    // events before it.
    const EdgePlane& pa = planes[static_cast<size_t>(a)];
    const EdgePlane& pb = planes[static_cast<size_t>(b)];
    const EdgePlane& pc = planes[static_cast<size_t>(c)];
    const double det = Det3(pa.nx, pa.nz, -pa.run, pb.nx, pb.nz, -pb.run, pc.nx, pc.nz, -pc.run);
    const double scale = (1.0 + pa.run) * (1.0 + pb.run) * (1.0 + pc.run);
    if (!(std::fabs(det) > 1e-9 * scale)) {
        return false;
    }
    const double x = Det3(pa.c, pa.nz, -pa.run, pb.c, pb.nz, -pb.run, pc.c, pc.nz, -pc.run) / det;
    const double z = Det3(pa.nx, pa.c, -pa.run, pb.nx, pb.c, -pb.run, pc.nx, pc.c, -pc.run) / det;
    const double y = Det3(pa.nx, pa.nz, pa.c, pb.nx, pb.nz, pb.c, pc.nx, pc.nz, pc.c) / det;
    const double reach = 1e3 * tolerance;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || std::fabs(x - near.x) > reach ||
        std::fabs(z - near.z) > reach || std::fabs(y - h) > reach) {
        return false;
    }
    at = {x, y, z};
    return true;
}

bool RoofSkeleton::ComesAfter(const SkeletonEvent& a, const SkeletonEvent& b) const
{
    // Queue order: by height; events of equal height by the distance their
    // corners travel. Two parallel edges of equal pitch meet along a level
    // ridge all at one height, and the corner running along that ridge must
    // meet what lies nearest first: taking a farther event of the same
    // height first would carry the corner past a meeting it should have had.
    if (a.height > b.height + order) {
        return true;
    }
    return std::fabs(a.height - b.height) <= order && Travel(a) > Travel(b) + tolerance;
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
    // it would cut did not reach that far when its event was computed.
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
            if (!x.IsNone() && x.y < queuedHeight[static_cast<size_t>(r->id)] - order) {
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
    motion.clear();
    planes.clear();
    vertices.clear();
    merged.clear();
    arcs.clear();
    contours.clear();
    outlineVertexCount = 0;
    solved = false;
    failed = false;

    std::vector<std::vector<SkeletonVertex*>> cycles; // the corners of each polygon
    double minX = kInfinity;
    double maxX = -kInfinity;
    double minZ = kInfinity;
    double maxZ = -kInfinity;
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
        const int32_t firstPlane = static_cast<int32_t>(planes.size());
        for (size_t i = 0; i < n; ++i) {
            const RoofPoint& a = points[i];
            const RoofPoint& b = points[(i + 1) % n];
            const double length = std::hypot(b.x - a.x, b.z - a.z);
            EdgePlane plane;
            plane.dx = (b.x - a.x) / length;
            plane.dz = (b.z - a.z) / length;
            // The inside lies on the right of the edge.
            plane.nx = plane.dz;
            plane.nz = -plane.dx;
            plane.c = plane.nx * a.x + plane.nz * a.z;
            plane.run = 1.0 / std::tan(a.pitch);
            planes.push_back(plane);
            minX = std::min(minX, a.x);
            maxX = std::max(maxX, a.x);
            minZ = std::min(minZ, a.z);
            maxZ = std::max(maxZ, a.z);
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
        for (size_t i = 0; i < n; ++i) {
            const int32_t left = firstPlane + static_cast<int32_t>((i + n - 1) % n);
            const int32_t right = firstPlane + static_cast<int32_t>(i);
            SkeletonRay given = cycle[i]->bisector;
            SetMotion(*cycle[i], left, right);
            // The outline corners keep the bisector of their corner; the
            // motion only decides how they move.
            if (!motion[static_cast<size_t>(cycle[i]->id)].level) {
                cycle[i]->bisector = given;
            }
        }
    }

    outlineVertexCount = static_cast<int32_t>(vertices.size());
    if (outlineVertexCount < 3) {
        return;
    }
    tolerance = kRelativeTolerance * std::max({1.0, maxX - minX, maxZ - minZ});
    order = kRelativeOrder * std::max({1.0, maxX - minX, maxZ - minZ});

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
    SkeletonPoint xp = SkeletonPoint::None();
    SkeletonPoint xn = SkeletonPoint::None();
    double hp = kInfinity;
    double hn = kInfinity;
    if (v.prev != nullptr && v.prev != &v && EdgeCollapse(*v.prev, v, xp)) {
        hp = xp.y;
    }
    if (v.next != nullptr && v.next != &v && EdgeCollapse(v, *v.next, xn)) {
        hn = xn.y;
    }

    split = Split();
    if (CanSplit(v)) {
        split = NearestSplit(v);
    }
    const double hs = split.u != nullptr ? split.point.y : kInfinity;

    // The lowest meeting wins; at one height the nearest (a corner sliding
    // along a level ridge meets what lies nearest first); ties go to the
    // previous neighbour, then to the next one, then to the split.
    const double dp = hp != kInfinity ? v.position.DistanceTo(xp) : kInfinity;
    const double dn = hn != kInfinity ? v.position.DistanceTo(xn) : kInfinity;
    const double ds = hs != kInfinity ? v.position.DistanceTo(split.point) : kInfinity;
    auto notAfter = [this](double ha, double da, double hb, double db) {
        if (ha == kInfinity) {
            return false;
        }
        if (hb == kInfinity || ha < hb - order) {
            return true;
        }
        return ha <= hb + order && da <= db + tolerance;
    };
    if (notAfter(hp, dp, hn, dn) && notAfter(hp, dp, hs, ds)) {
        event.point = xp;
        event.vertexA = v.prev;
        event.vertexB = &v;
        event.kind = 0;
        event.height = hp;
    } else if (notAfter(hn, dn, hp, dp) && notAfter(hn, dn, hs, ds)) {
        event.point = xn;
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

bool RoofSkeleton::EdgeCollapse(const SkeletonVertex& u, const SkeletonVertex& w, SkeletonPoint& at) const
{
    // The wavefront edge from u to w shrinks to nothing where its corners
    // meet.
    const Motion& mu = motion[static_cast<size_t>(u.id)];
    const Motion& mw = motion[static_cast<size_t>(w.id)];
    const int32_t edge = mu.right;
    const EdgePlane& e = planes[static_cast<size_t>(edge)];
    if (mu.level || mw.level) {
        // A corner sliding along a level ridge meets its neighbour where the
        // neighbour stands at the ridge's height, if that lies ahead of it.
        SkeletonPoint pu;
        SkeletonPoint pw;
        if (mu.level && mw.level) {
            if (std::fabs(u.position.y - w.position.y) > tolerance) {
                return false;
            }
            at = w.position;
            return true;
        }
        const double h = mu.level ? u.position.y : w.position.y;
        if (!PositionAt(u, h, pu) || !PositionAt(w, h, pw)) {
            return false;
        }
        const Motion& sliding = mu.level ? mu : mw;
        const double ahead = mu.level ? (pw.x - pu.x) * sliding.vx + (pw.z - pu.z) * sliding.vz
                                      : (pu.x - pw.x) * sliding.vx + (pu.z - pw.z) * sliding.vz;
        if (ahead < -tolerance) {
            return false;
        }
        at = mu.level ? pw : pu;
        at.y = h;
        return true;
    }
    const double h0 = std::max(u.position.y, w.position.y);
    SkeletonPoint pu;
    SkeletonPoint pw;
    if (!PositionAt(u, h0, pu) || !PositionAt(w, h0, pw)) {
        return false;
    }
    const double length = (pw.x - pu.x) * e.dx + (pw.z - pu.z) * e.dz;
    const double rate = (mw.vx - mu.vx) * e.dx + (mw.vz - mu.vz) * e.dz;
    double h = h0;
    if (length > tolerance) {
        if (!(rate < 0.0)) {
            return false; // the edge grows
        }
        h = h0 + length / -rate;
    }
    if (!std::isfinite(h)) {
        return false;
    }
    if (!PositionAt(u, h, pu) || !PositionAt(w, h, pw)) {
        return false;
    }
    // The slower corner knows best where it is: a corner between nearly
    // parallel edges races along them, and its position at a height is as
    // uncertain as it is fast.
    const bool slowerU = std::hypot(mu.vx, mu.vz) <= std::hypot(mw.vx, mw.vz);
    const SkeletonPoint near{slowerU ? pu.x : pw.x, h, slowerU ? pu.z : pw.z};
    if (!MeetOfPlanes(mu.left, edge, mw.right, near, h, at) || at.y < h0 - tolerance) {
        at = near;
    }
    return std::isfinite(at.x) && std::isfinite(at.z);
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
    for (SkeletonVertex* u = v.next; u != nullptr && u != &v && u->next != nullptr; u = u->next) {
        if (u->done || u->next == &v || cycleMark[static_cast<size_t>(u->id)] != cycleStamp) {
            break;
        }
        const SkeletonPoint x = SplitCandidate(v, *u, *u->next);
        if (x.IsNone()) {
            continue;
        }
        if (best.u == nullptr || x.y < best.point.y - order) {
            best.point = x;
            best.u = u;
            best.distance = v.position.DistanceTo(x);
        }
    }
    return best;
}

SkeletonPoint RoofSkeleton::SplitCandidate(const SkeletonVertex& v, const SkeletonVertex& u,
                                           const SkeletonVertex& w) const
{
    const SkeletonPoint x = SplitPoint(v, u, w);
    if (x.IsNone()) {
        return x;
    }
    // The point must lie on the opposite edge as it is at that height,
    // between its two corners (or on one of them).
    const EdgePlane& e = planes[static_cast<size_t>(motion[static_cast<size_t>(u.id)].right)];
    SkeletonPoint pu;
    SkeletonPoint pw;
    if (!PositionAt(u, x.y, pu) || !PositionAt(w, x.y, pw)) {
        return SkeletonPoint::None();
    }
    const double tu = (x.x - pu.x) * e.dx + (x.z - pu.z) * e.dz;
    const double tw = (pw.x - x.x) * e.dx + (pw.z - x.z) * e.dz;
    if (tu < -tolerance || tw < -tolerance) {
        return SkeletonPoint::None();
    }
    return x;
}

SkeletonPoint RoofSkeleton::SplitPoint(const SkeletonVertex& v, const SkeletonVertex& u, const SkeletonVertex& w) const
{
    // Where the corner v, travelling on, reaches the wavefront line of the
    // edge from u to w.
    const Motion& mv = motion[static_cast<size_t>(v.id)];
    const int32_t edge = motion[static_cast<size_t>(u.id)].right;
    if (mv.level || edge == mv.left || edge == mv.right || motion[static_cast<size_t>(w.id)].left != edge) {
        return SkeletonPoint::None();
    }
    const EdgePlane& e = planes[static_cast<size_t>(edge)];
    // A split below the opposite edge's corners would lie in the
    // wavefront's past.
    const double h0 = std::max({v.position.y, u.position.y, w.position.y});
    SkeletonPoint p0;
    if (!PositionAt(v, h0, p0)) {
        return SkeletonPoint::None();
    }
    const double gap = Gap(edge, p0, h0);
    const double rate = e.nx * mv.vx + e.nz * mv.vz - e.run;
    if (gap < -tolerance || !(rate < 0.0)) {
        return SkeletonPoint::None();
    }
    const double h = h0 + std::max(gap, 0.0) / -rate;
    SkeletonPoint x;
    if (!std::isfinite(h) || !PositionAt(v, h, x)) {
        return SkeletonPoint::None();
    }
    SkeletonPoint exact;
    if (MeetOfPlanes(mv.left, mv.right, edge, x, h, exact) && exact.y >= h0 - tolerance) {
        x = exact;
    }
    return x;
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
    const bool same = std::fabs(split.point.x - e.point.x) <= tolerance &&
                      std::fabs(split.point.z - e.point.z) <= tolerance &&
                      std::fabs(split.point.y - e.height) <= tolerance;
    if (now.kind != 1 || now.height == kSkeletonNone || split.u == nullptr || !same) {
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

// The corner reaches point p at height h: it stands there, or it passes
// through p at that height. (A corner sliding along a level ridge takes part
// only in its own events.)
bool RoofSkeleton::Arrives(const SkeletonVertex& u, const SkeletonPoint& p, double h) const
{
    if (std::fabs(u.position.y - h) <= tolerance && std::fabs(u.position.x - p.x) <= tolerance &&
        std::fabs(u.position.z - p.z) <= tolerance) {
        return true;
    }
    const Motion& m = motion[static_cast<size_t>(u.id)];
    if (m.level || u.position.y > h - tolerance) {
        return false;
    }
    // On both of its wavefront lines at that height, and where it is then:
    // along its way, heights within the tolerance are positions within the
    // tolerance times its speed.
    if (std::fabs(Gap(m.left, p, h)) > tolerance || std::fabs(Gap(m.right, p, h)) > tolerance) {
        return false;
    }
    SkeletonPoint at;
    if (!PositionAt(u, h, at)) {
        return false;
    }
    const double reach = tolerance * (1.0 + std::hypot(m.vx, m.vz));
    return std::fabs(at.x - p.x) <= reach && std::fabs(at.z - p.z) <= reach;
}

// Where the corner will be at height h, if it gets there.
bool RoofSkeleton::PositionAt(const SkeletonVertex& u, double h, SkeletonPoint& at) const
{
    const Motion& m = motion[static_cast<size_t>(u.id)];
    if (m.level) {
        // Only at the height of its ridge.
        at = u.position;
        return std::fabs(u.position.y - h) <= tolerance;
    }
    if (h < u.position.y - tolerance) {
        return false;
    }
    // Even within the tolerance of its own height a corner between nearly
    // parallel edges has moved on: it races along them.
    const double rise = h - u.position.y;
    at = {u.position.x + rise * m.vx, h, u.position.z + rise * m.vz};
    return std::isfinite(at.x) && std::isfinite(at.z);
}

// The wavefront edge from u to w covers point p at height h (between its
// corners' positions there): a corner arriving at p cuts it in two.
bool RoofSkeleton::PassesThrough(const SkeletonVertex& u, const SkeletonVertex& w, const SkeletonPoint& p,
                                 double h) const
{
    const int32_t edge = motion[static_cast<size_t>(u.id)].right;
    if (motion[static_cast<size_t>(w.id)].left != edge || std::fabs(Gap(edge, p, h)) > tolerance) {
        return false;
    }
    const EdgePlane& e = planes[static_cast<size_t>(edge)];
    SkeletonPoint pu;
    SkeletonPoint pw;
    if (!PositionAt(u, h, pu) || !PositionAt(w, h, pw)) {
        return false;
    }
    const double tu = (pu.x - p.x) * e.dx + (pu.z - p.z) * e.dz;
    const double tw = (pw.x - p.x) * e.dx + (pw.z - p.z) * e.dz;
    return tu < -tolerance && tw > tolerance;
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
        SetMotion(w, motion[static_cast<size_t>(from.left->id)].left, motion[static_cast<size_t>(to.right->id)].right);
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
    // behind, simultaneous events) become one skeleton node. "One point" is
    // the wavefront's own tolerance: events of a mapped outline a few
    // micrometres apart are distinct nodes, and merging them would turn the
    // sliver faces between their lines inside out.
    const double same = 16.0 * tolerance;
    auto start = vertices.begin();
    std::advance(start, outlineVertexCount);
    for (auto it = start; it != vertices.end(); ++it) {
        auto later = std::next(it);
        while (later != vertices.end()) {
            if (std::fabs(it->position.x - later->position.x) > same ||
                std::fabs(it->position.z - later->position.z) > same) {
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
        SkeletonVertex* const home = cur->higher;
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
            if (far == home) {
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
    // that leave almost straight back (the slivers beside steep gable faces),
    // and compared exactly: two lines that leave nearly the same way bound a
    // sliver face (a reflex corner's arc passing a node of the wavefront a
    // hair's breadth away), which only the exact order walks round.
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
        if (best == nullptr || turn < bestTurn) {
            best = &line;
            bestTurn = turn;
            *entered = end;
        }
    }
    return best;
}
