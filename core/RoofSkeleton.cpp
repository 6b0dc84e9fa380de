/*
 * Computes the straight skeleton of an outline: the hips and ridges of a roof whose edges may each
 * have their own pitch. Solve links the corners into rings, queues each corner's next event and
 * handles events from the lowest height up. An event retires corners, adds their successors and
 * records arcs, until the queue is empty. BuildFaces then joins outline edges and arcs into faces,
 * so it needs a finished Solve and the same outline. Corners and lines refer to each other by
 * plain pointers into lists kept by the object.
 */
#include "core/RoofSkeleton.h"

#include <cmath>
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
    return 64 * vertexCount + 1024;
}

}  // namespace

// The new corner keeps left's previous edge and right's next edge; what lay between them has left
// the ring. Its bisector comes from these two edges, trying their rays first, then their full
// lines, then the cases without a crossing. The slope is height over distance to the crossing: 3
// high at distance 4 gives about 37 degrees.
SkeletonVertex SkeletonVertex::FromEvent(const SkeletonPoint& point, SkeletonVertex* left, SkeletonVertex* right)
{
    SkeletonVertex v;
    v.position = point;
    v.prevEdge = left->prevEdge;
    v.nextEdge = right->nextEdge;
    v.leftParent = left;
    v.rightParent = right;

    const double h = v.prevEdge.HeightAt(point);
    const SkeletonPoint meet = v.prevEdge.Intersect(v.nextEdge);
    if (!meet.IsNone()) {
        v.bisector = SkeletonRay(point, meet, std::atan2(h, point.DistanceTo(meet)), true);
        return v;
    }
    const SkeletonPoint cross = v.prevEdge.LineIntersect(v.nextEdge);
    if (!cross.IsNone()) {
        v.bisector = SkeletonRay(point, point.AngleTo(cross) + std::numbers::pi,
                                 std::atan2(h, point.DistanceTo(cross)), true);
        return v;
    }
    const SkeletonPoint nextOrigin = v.nextEdge.Origin();
    // The other edge's origin may lie ahead or behind, so the reversed ray is tested too. Only
    // when both miss are these two separate parallel edges.
    if (v.prevEdge.Contains(nextOrigin) || v.prevEdge.Reversed().Contains(nextOrigin)) {
        // Both edges on one line: the new corner is straight and climbs at
        // right angles to it.
        v.bisector = SkeletonRay(point, v.prevEdge.angle + std::numbers::pi / 2.0, v.prevEdge.pitch, true);
    } else {
        // Parallel edges: a level ridge along them.
        v.bisector = SkeletonRay(point, v.prevEdge.angle, 0.0, true);
    }
    return v;
}

RoofSkeleton::RoofSkeleton() = default;

RoofSkeleton::~RoofSkeleton() = default;

const std::list<SkeletonLine>& RoofSkeleton::Run(const std::vector<RoofPoint>& outline)
{
    // The arcs do not include the outline edges, which stay in contours_ until BuildFaces. The
    // returned list belongs to this object and is refilled by the next solve.
    Solve({outline});
    return arcs_;
}

// vertices_ is a list, so the returned reference and the pointers in events, arcs and ring links
// stay valid as more corners are added. Ids follow creation order from 0, outline corners first.
SkeletonVertex& RoofSkeleton::AppendVertex(const SkeletonVertex& v)
{
    vertices_.push_back(v);
    SkeletonVertex& added = vertices_.back();
    added.id = static_cast<int32_t>(vertices_.size() - 1);
    return added;
}

void RoofSkeleton::AppendArc(SkeletonVertex* lower, SkeletonVertex* higher)
{
    SkeletonLine line;
    line.lower = lower;
    line.higher = higher;
    line.id = static_cast<int32_t>(arcs_.size());
    arcs_.push_back(line);
}

void RoofSkeleton::PushEvent(const SkeletonEvent& e)
{
    // A binary min-heap on height; an event comes after another only when
    // its height is greater beyond the tolerance.
    queue_.push_back(e);
    size_t i = queue_.size() - 1;
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        // With 5 and 7 in the heap, a new 3 lands at index 2, is compared with index 0 and becomes
        // the root. Heights equal within the tolerance are not swapped, so their order is not
        // fixed.
        if (!SkeletonGreater(queue_[parent].height, queue_[i].height)) {
            break;
        }
        std::swap(queue_[parent], queue_[i]);
        i = parent;
    }
}

// The queue must not be empty. The last event is moved to the root and sinks, trading places with
// the lower of its children until neither is lower than it.
SkeletonEvent RoofSkeleton::PopEvent()
{
    SkeletonEvent top = queue_.front();
    queue_.front() = queue_.back();
    queue_.pop_back();
    size_t i = 0;
    const size_t n = queue_.size();
    for (;;) {
        const size_t left = 2 * i + 1;
        const size_t right = left + 1;
        size_t least = i;
        if (left < n && SkeletonGreater(queue_[least].height, queue_[left].height)) {
            least = left;
        }
        if (right < n && SkeletonGreater(queue_[least].height, queue_[right].height)) {
            least = right;
        }
        if (least == i) {
            break;
        }
        std::swap(queue_[i], queue_[least]);
        i = least;
    }
    return top;
}

void RoofSkeleton::QueueEventOf(SkeletonVertex& v)
{
    const SkeletonEvent e = ComputeEvent(v);
    // A corner that meets nothing adds no event.
    if (e.height != kSkeletonNone) {
        PushEvent(e);
    }
}

void RoofSkeleton::Solve(const std::vector<std::vector<RoofPoint>>& polygons)
{
    // Clearing these lists ends the life of the corners and lines from an earlier solve, including
    // those that copied lines still point to.
    queue_.clear();
    vertices_.clear();
    merged_.clear();
    arcs_.clear();
    contours_.clear();
    outlineVertexCount_ = 0;
    solved_ = false;

    std::vector<std::vector<SkeletonVertex*>> cycles;  // the corners of each polygon
    for (const std::vector<RoofPoint>& polygon : polygons) {
        if (polygon.empty()) {
            break;
        }
        std::vector<RoofPoint> points;
        points.reserve(polygon.size());
        for (const RoofPoint& p : polygon) {
            // Repeated points in a row are dropped, since an edge without length has no direction.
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
            // A point's pitch belongs to the edge that starts there, so the edge arriving at p
            // takes its pitch from prev and the edge leaving takes it from p.
            v.bisector = MakeCornerBisector(PointOf(p), PointOf(prev), prev.pitch, PointOf(next), p.pitch);
            v.prevEdge = SkeletonRay(PointOf(p), PointOf(prev), prev.pitch, false);
            v.nextEdge = SkeletonRay(PointOf(p), PointOf(next), p.pitch, false);
            SkeletonVertex& added = AppendVertex(v);
            cycle.push_back(&added);
            if (before != nullptr) {
                SkeletonLine edge;
                edge.lower = before;
                edge.higher = &added;
                contours_.push_back(edge);
            }
            before = &added;
        }
        // The loop above joins each corner to the one before it, three edges for four corners;
        // this one leads from the last back to the first.
        SkeletonLine closing;
        closing.lower = cycle.back();
        closing.higher = cycle.front();
        contours_.push_back(closing);
    }

    // Outline corners fill the front of vertices_. BuildFaces relies on this count to keep them
    // out of the merging.
    outlineVertexCount_ = static_cast<int32_t>(vertices_.size());
    if (outlineVertexCount_ < 3) {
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

    // This waits until all rings are linked, because computing an event reads both neighbours and
    // may search every corner for an opposite edge.
    for (SkeletonVertex& v : vertices_) {
        QueueEventOf(v);
    }

    // Four corners allow 64 * 4 + 1024 = 1280 events. When they run out, solved_ stays false and
    // BuildFaces returns nothing.
    int64_t budget = EventBudget(outlineVertexCount_);
    while (!queue_.empty()) {
        if (--budget < 0) {
            return;  // not solved
        }
        const SkeletonEvent e = PopEvent();
        SkeletonVertex* a = e.vertexA;
        SkeletonVertex* b = e.vertexB;
        // Events stay queued when their corners retire, so they are checked here. With both
        // corners live the event is handled; with one live, that corner lost its partner and gets
        // a new event; with both retired it is dropped. A split event names one corner twice, so
        // it is either handled or dropped.
        if (!a->done && !b->done) {
            if (e.kind == 0) {
                // Going two steps on from one corner and arriving at the other means the ring has
                // just three corners, which close in a single point.
                if (a->prev->prev == b || b->next->next == a) {
                    HandlePeakEvent(e);
                } else {
                    HandleEdgeEvent(e);
                }
            } else {
                HandleSplitEvent(e);
            }
        } else if (a->done != b->done) {
            QueueEventOf(a->done ? *b : *a);
        }
    }
    solved_ = true;
}

// Takes the nearest of three candidates: the meeting with the previous corner's bisector, with the
// next one's, or a split of an opposite edge. The split is tried first and a neighbour at equal
// distance replaces it: distances of 4 to the previous, 6 to the next and 4 to the split give an
// edge event with the previous corner. A height of kSkeletonNone means no event.
SkeletonEvent RoofSkeleton::ComputeEvent(SkeletonVertex& v)
{
    SkeletonEvent event;

    // Where the corner's bisector meets its neighbours' bisectors.
    auto neighbourMeet = [&v](const SkeletonVertex& other, const SkeletonRay& edge, double& height,
                              double& distance) {
        // Two bisectors running at each other along one line overlap instead of crossing at one
        // point, so they count as not meeting.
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
            // The height is that of the roof plane over the shared edge; it replaces the
            // crossing's own y when the event is filled in.
            height = edge.HeightAt(x);
            distance = v.position.DistanceTo(x);
        }
        return x;
    };

    double hp = 0.0;
    double dp = 0.0;
    double hn = 0.0;
    double dn = 0.0;
    const SkeletonPoint xp = neighbourMeet(*v.prev, v.prevEdge, hp, dp);
    const SkeletonPoint xn = neighbourMeet(*v.next, v.nextEdge, hn, dn);

    Split split;
    // Only a reflex or straight corner can run into an opposite edge. An inside angle of 270
    // degrees gives -270, which is +90, and is searched; one of 90 degrees gives -90 and is not.
    const double theta = SkeletonNormalizeAngle(v.prevEdge.angle - v.nextEdge.angle);
    if (theta > 0.0 || SkeletonEqual(theta, 0.0) || SkeletonEqual(theta, -std::numbers::pi)) {
        split = NearestSplit(v);
    }
    double ds = split.distance;

    bool chosen = false;
    if (NotGreater(ds, dp) && NotGreater(ds, dn)) {
        event.point = split.point;
        event.vertexA = &v;
        event.vertexB = &v;
        event.kind = 1;
        event.height = split.point.IsNone() ? kSkeletonNone : split.point.y;
        chosen = !split.point.IsNone();
        // A split behind another bisector's crossing would come too late, so the event is reset
        // and a neighbour may still be chosen below.
        if (chosen && IsSplitBlocked(v, event)) {
            ds = kSkeletonNone;
            chosen = false;
            event = SkeletonEvent();
        }
    }
    if (NotGreater(dp, dn) && NotGreater(dp, ds)) {
        event.point = {xp.x, hp, xp.z};
        // vertexA is the earlier of the two in ring order in both branches. The edge and peak
        // handlers rely on this when they read a->prev and b->next.
        event.vertexA = v.prev;
        event.vertexB = &v;
        event.kind = 0;
        chosen = !xp.IsNone();
    } else if (NotGreater(dn, dp) && NotGreater(dn, ds)) {
        event.point = {xn.x, hn, xn.z};
        event.vertexA = &v;
        event.vertexB = v.next;
        event.kind = 0;
        chosen = !xn.IsNone();
    }
    if (!chosen || event.point.IsNone()) {
        event.height = kSkeletonNone;
        return event;
    }
    event.height = event.point.y;
    return event;
}

RoofSkeleton::Split RoofSkeleton::NearestSplit(SkeletonVertex& v)
{
    Split best;
    for (SkeletonVertex& u : vertices_) {
        // Each live corner u stands for the edge from u to u.next. The edges v starts (u is v) and
        // ends (u.next is v) are skipped, as a corner cannot split its own edges.
        if (u.done || u.next == nullptr || u.prev == nullptr || &u == &v || u.next == &v) {
            continue;
        }
        const SkeletonPoint x = SplitCandidate(v, u, *u.next);
        if (x.IsNone()) {
            continue;
        }
        const double d = v.position.DistanceTo(x);
        // At equal distance the edge found first is kept, so repeating the search over unchanged
        // corners gives the same answer.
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
    // A cheap test first: a bisector that reaches the edge's ray from neither end cannot split it.
    if (v.bisector.Intersect(u.nextEdge).IsNone() && v.bisector.Intersect(w.prevEdge).IsNone()) {
        return SkeletonPoint::None();
    }
    const SkeletonPoint x = SplitPoint(v, u, w);
    if (x.IsNone()) {
        return x;
    }
    // The point must lie between the opposite edge and the bisectors of its
    // two ends.
    const double alpha1 = SkeletonNormalizeAngle(u.bisector.angle - u.nextEdge.angle);
    // Angles are measured from the edge. At u the point must lie between the edge and u's
    // bisector: with the bisector at -45 degrees, -30 passes and -60 fails. At w the same holds
    // with positive angles. Both ends must agree, or the point belongs to a neighbouring face.
    const double beta1 = SkeletonNormalizeAngle(u.position.AngleTo(x) - u.nextEdge.angle);
    const bool atU = (beta1 < kSkeletonEpsilon && beta1 > alpha1 - kSkeletonEpsilon) ||
                     SkeletonEqual(beta1, 0.0) || SkeletonEqual(beta1, alpha1);
    const double alpha2 = SkeletonNormalizeAngle(w.bisector.angle - w.prevEdge.angle);
    const double beta2 = SkeletonNormalizeAngle(w.position.AngleTo(x) - w.prevEdge.angle);
    const bool atW = (beta2 > -kSkeletonEpsilon && NotGreater(beta2, alpha2)) || SkeletonEqual(beta2, 0.0) ||
                     SkeletonEqual(beta2, alpha2);
    return atU && atW ? x : SkeletonPoint::None();
}

SkeletonPoint RoofSkeleton::SplitPoint(const SkeletonVertex& v, const SkeletonVertex& u,
                                       const SkeletonVertex& w) const
{
    // w.prevEdge and u.nextEdge are the same opposite edge seen from its two ends. If its line
    // crosses one of v's own edges on the side where that edge runs, it is rejected as a target.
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
    // The slope of a plane along a slanting direction is less than its full pitch: a 45 degree
    // roof crossed at 30 degrees to its edge rises at atan(0.5), about 27 degrees.
    r.pitch = std::atan(std::sin(u.nextEdge.angle - r.angle) * std::tan(u.nextEdge.pitch));
    const SkeletonPoint x = v.bisector.Intersect(r);
    if (x.IsNone()) {
        return x;
    }
    // The height is read from v's own roof plane, so it can be compared with the heights of v's
    // other events.
    return {x.x, v.prevEdge.HeightAt(x), x.z};
}

// Looks for another live corner whose bisector crosses v's no higher than the split, with that
// corner's own plane no higher there than v's. For a split at height 5 and a crossing where v's
// plane is at 3, a corner at 3 blocks it and one at 4 does not.
bool RoofSkeleton::IsSplitBlocked(const SkeletonVertex& v, const SkeletonEvent& e) const
{
    for (const SkeletonVertex& u : vertices_) {
        if (u.done || u.next == nullptr || u.prev == nullptr || &u == e.vertexA || &u == e.vertexB) {
            continue;
        }
        const SkeletonPoint p = v.bisector.Intersect(u.bisector);
        if (p.IsNone()) {
            continue;
        }
        // Bisectors facing each other on one line are passed over, as in ComputeEvent.
        if (v.bisector.Contains(u.bisector.Origin()) && u.bisector.Contains(v.bisector.Origin())) {
            continue;
        }
        const double hv = v.prevEdge.HeightAt(p);
        if (SkeletonGreater(hv, e.height)) {
            continue;
        }
        const double hu = u.prevEdge.HeightAt(p);
        if (!SkeletonGreater(hu, hv + kSkeletonEpsilon)) {
            return true;
        }
    }
    return false;
}

// The edge between a and b has shrunk to nothing: one new corner takes the place of both, and an
// arc from each records the path it travelled.
void RoofSkeleton::HandleEdgeEvent(const SkeletonEvent& e)
{
    SkeletonVertex* a = e.vertexA;
    SkeletonVertex* b = e.vertexB;
    SkeletonVertex& w = AppendVertex(SkeletonVertex::FromEvent(e.point, a, b));
    w.next = b->next;
    w.prev = a->prev;
    a->prev->next = &w;
    b->next->prev = &w;
    a->higher = &w;
    b->higher = &w;
    a->done = true;
    b->done = true;
    // The new corner must be linked and the old two marked done before this, since the search
    // reads its neighbours and skips retired corners.
    QueueEventOf(w);
    AppendArc(a, &w);
    AppendArc(b, &w);
}

// The last three corners of a ring meet. The peak is created already done and without ring links,
// so no further event can start from it.
void RoofSkeleton::HandlePeakEvent(const SkeletonEvent& e)
{
    SkeletonVertex* a = e.vertexA;
    SkeletonVertex* b = a->next;
    SkeletonVertex* c = a->prev;
    a->done = true;
    b->done = true;
    c->done = true;
    SkeletonVertex peak;
    peak.position = e.point;
    peak.done = true;
    SkeletonVertex& p = AppendVertex(peak);
    AppendArc(a, &p);
    AppendArc(b, &p);
    AppendArc(c, &p);
}

void RoofSkeleton::HandleSplitEvent(const SkeletonEvent& e)
{
    SkeletonVertex* v = e.vertexA;
    // The search is repeated because other events may have changed the rings since this one was
    // queued; only the same point still counts.
    const Split split = NearestSplit(*v);
    if (split.u == nullptr || !split.point.SamePoint(e.point)) {
        return;  // stale: the opposite edge has moved on
    }
    SkeletonVertex* u = split.u;
    SkeletonVertex* w = u->next;

    // Follows higher to the corner that now stands in for this end of the edge; one that was never
    // replaced stands for itself.
    SkeletonVertex* uTop = u;
    while (uTop->higher != nullptr) {
        uTop = uTop->higher;
    }
    SkeletonVertex* wTop = w;
    while (wTop->higher != nullptr) {
        wTop = wTop->higher;
    }

    // Splitting divides the ring in two, each part getting its own corner at the split point. The
    // first lies between the opposite edge and v's next edge, the second between v's previous edge
    // and the opposite edge.
    const SkeletonVertex made1 = SkeletonVertex::FromEvent(split.point, w, v);
    const SkeletonVertex made2 = SkeletonVertex::FromEvent(split.point, v, u);
    v->done = true;

    SkeletonVertex& w1 = AppendVertex(made1);
    // The first ring runs uTop, w1, v's old next; the second runs v's old prev, w2, wTop.
    w1.next = v->next;
    w1.prev = uTop;
    uTop->next = &w1;
    v->next->prev = &w1;
    v->higher = &w1;

    SkeletonVertex& w2 = AppendVertex(made2);
    w2.next = wTop;
    w2.prev = v->prev;
    v->prev->next = &w2;
    wTop->prev = &w2;
    v->higher = &w2;

    AppendArc(v, &w1);
    // The two corners share one position, and this pair of opposite arcs ties them together.
    // BuildFaces merges the corners and then drops both arcs as having equal ends.
    AppendArc(&w1, &w2);
    AppendArc(&w2, &w1);

    // The new corner has the same neighbour on both sides, so this ring has only two corners and
    // encloses nothing. It is closed with a single arc instead of being queued.
    if (v->next == uTop) {
        w1.done = true;
        v->next->done = true;
        AppendArc(&w1, v->next);
    } else {
        QueueEventOf(w1);
    }
    if (v->prev == wTop) {
        w2.done = true;
        wTop->done = true;
        AppendArc(&w2, wTop);
    } else {
        QueueEventOf(w2);
    }
}

// Returns copies of the lines, but their links still point into arcs_ and vertices_. They are
// usable only while this object lives and until its next solve. An empty result means the solve or
// the linking did not succeed.
std::vector<SkeletonLine> RoofSkeleton::BuildFaces(const std::vector<RoofPoint>& outline)
{
    if (!solved_) {
        return {};
    }
    // The outline edges go in front, so LinkFaces comes upon them before the arcs.
    arcs_.splice(arcs_.begin(), contours_);

    // Events that happened at one point (the two corners a split leaves
    // behind, simultaneous events) become one skeleton node.
    auto start = vertices_.begin();
    std::advance(start, outlineVertexCount_);
    for (auto it = start; it != vertices_.end(); ++it) {
        auto later = std::next(it);
        while (later != vertices_.end()) {
            if (!it->position.SamePoint(later->position)) {
                ++later;
                continue;
            }
            SkeletonVertex* gone = &*later;
            for (SkeletonLine& line : arcs_) {
                if (line.lower == gone) {
                    line.lower = &*it;
                }
                if (line.higher == gone) {
                    line.higher = &*it;
                }
            }
            auto following = std::next(later);
            // The merged corner is moved aside, not destroyed, because ring and parent pointers
            // may still refer to it.
            merged_.splice(merged_.end(), vertices_, later);
            later = following;
        }
    }

    int32_t nextId = 0;
    for (auto it = arcs_.begin(); it != arcs_.end();) {
        const int32_t lowerId = it->lower != nullptr ? it->lower->id : -1;
        const int32_t higherId = it->higher != nullptr ? it->higher->id : -1;
        // Merging can leave a line with the same corner at both ends; it has no direction and
        // would mislead the walk round a face.
        if (lowerId == higherId) {
            it = arcs_.erase(it);
            continue;
        }
        // Numbering follows the removals, so an id equals the line's index in the returned vector.
        it->id = nextId++;
        it->lowerLeft = nullptr;
        it->lowerRight = nullptr;
        it->higherLeft = nullptr;
        it->higherRight = nullptr;
        ++it;
    }

    if (!LinkFaces(outline)) {
        return {};
    }
    return std::vector<SkeletonLine>(arcs_.begin(), arcs_.end());
}

// Walks round one face for each outline edge, starting along that edge, and links each line to the
// next. The walk fails when the edge or a continuation is missing, or when a link is already
// taken, which would mean two faces claim the same side.
bool RoofSkeleton::LinkFaces(const std::vector<RoofPoint>& outline)
{
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const SkeletonPoint from = PointOf(outline[i]);
        const SkeletonPoint to = PointOf(outline[(i + 1) % n]);
        SkeletonLine* cur = nullptr;
        for (SkeletonLine& line : arcs_) {
            if (line.lower != nullptr && line.higher != nullptr && line.lower->position.SamePoint(from) &&
                line.higher->position.SamePoint(to)) {
                cur = &line;
                break;
            }
        }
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
            // A line borders two faces that pass it in opposite directions. Going from lower to
            // higher uses the two Right links, going from higher to lower the two Left ones, so
            // the faces do not overwrite each other.
            SkeletonLine*& leave = end == cur->lower ? cur->lowerLeft : cur->higherRight;
            SkeletonLine*& enter = entered == nxt->higher ? nxt->higherLeft : nxt->lowerRight;
            if (leave != nullptr || enter != nullptr) {
                return false;
            }
            // Each step fills two links that were empty, so the walk cannot go on for ever.
            leave = nxt;
            enter = cur;
            SkeletonVertex* far = entered == nxt->higher ? nxt->lower : nxt->higher;
            // Arriving at the end of the starting edge again means the face is closed; that last
            // step has linked the final arc back to the starting edge.
            if (far->position.SamePoint(to)) {
                break;
            }
            cur = nxt;
            end = far;
        }
    }
    return true;
}

// Picks the line that continues a face at the corner end, or null when there is none. Only lines
// that share this very corner object count, which is why coinciding corners are merged first.
SkeletonLine* RoofSkeleton::NextFaceLine(SkeletonLine* cur, SkeletonVertex* end, SkeletonVertex** entered)
{
    const SkeletonVertex* other = end == cur->lower ? cur->higher : cur->lower;
    // The direction of travel into the pivot; the face lies on its right, so
    // the sharpest right turn continues it.
    const double d0x = end->position.x - other->position.x;
    const double d0z = end->position.z - other->position.z;
    const double len0 = std::hypot(d0x, d0z);

    SkeletonLine* best = nullptr;
    double bestKey = 0.0;
    for (SkeletonLine& line : arcs_) {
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
        const double d1x = far->position.x - end->position.x;
        const double d1z = far->position.z - end->position.z;
        const double len = len0 * std::hypot(d1x, d1z);
        // A line without length has no angle, and dividing by it would spoil the comparison.
        if (!(len > 0.0)) {
            continue;
        }
        const double cosTheta = (d0x * d1x + d0z * d1z) / len;
        const double cross = d1z * d0x - d0z * d1x;
        // The key grows with the turn, from 0 to 4. Arriving along (1, 0), leaving along (0, 1)
        // gives 1, straight on gives 2 and leaving along (0, -1) gives 3, so the last is taken.
        const double key = cross >= 0.0 ? 1.0 + cosTheta : 3.0 - cosTheta;
        // Starting from 0 rules out a line that folds straight back, whose key is 0. Keys within
        // the tolerance of the best keep the line found first.
        if (key - bestKey >= kSkeletonEpsilon) {
            best = &line;
            bestKey = key;
            *entered = end;
        }
    }
    return best;
}
