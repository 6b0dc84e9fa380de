#include "core/geometry/RoofSkeleton.h"

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

// The roof skeleton is judged from outside: its faces must tile the outline,
// every face vertex must lie on its edge's roof plane, and with equal pitches
// the ridge lines must be CGAL's straight skeleton.

namespace {

struct P2
{
    double x;
    double z;
};

using Outline = std::vector<P2>;

constexpr double kPitch45 = std::numbers::pi / 4.0;

double SignedAreaSum(const Outline& o)
{
    double s = 0.0;
    for (size_t i = 0; i < o.size(); ++i) {
        const P2& a = o[i];
        const P2& b = o[(i + 1) % o.size()];
        s += a.x * b.z - b.x * a.z;
    }
    return s / 2.0;
}

// The solver wants the inside on the right of each edge (negative area).
Outline Clockwise(Outline o)
{
    if (SignedAreaSum(o) > 0.0) {
        std::reverse(o.begin(), o.end());
    }
    return o;
}

std::vector<RoofPoint> ToRoof(const Outline& o, const std::vector<double>& pitches)
{
    std::vector<RoofPoint> r;
    for (size_t i = 0; i < o.size(); ++i) {
        r.push_back({o[i].x, 0.0, o[i].z, pitches.empty() ? kPitch45 : pitches[i % pitches.size()]});
    }
    return r;
}

struct Face
{
    std::vector<const SkeletonVertex*> corners;
};

// Follows the face links from outline edge i round its face, as the house
// builder does.
bool ExtractFaces(const std::vector<SkeletonLine>& lines, size_t edgeCount, std::vector<Face>& faces, std::string& why)
{
    faces.clear();
    for (size_t i = 0; i < edgeCount; ++i) {
        const SkeletonLine* start = &lines[i];
        // The returned lines are copies; their links point at the solver's own lines.
        Face face;
        face.corners.push_back(start->lower);
        const SkeletonVertex* at = start->higher;
        const SkeletonLine* next = lines[i].higherRight;
        size_t guard = 0;
        while (next != nullptr && next->id != start->id) {
            face.corners.push_back(at);
            if (next->lower == at) {
                at = next->higher;
                next = next->higherRight;
            } else if (next->higher == at) {
                at = next->lower;
                next = next->lowerLeft;
            } else {
                why = "face " + std::to_string(i) + ": link does not continue at the corner";
                return false;
            }
            if (++guard > lines.size() + 2) {
                why = "face " + std::to_string(i) + ": does not close";
                return false;
            }
        }
        if (next == nullptr) {
            why = "face " + std::to_string(i) + ": missing link";
            return false;
        }
        faces.push_back(face);
    }
    return true;
}

double FaceArea(const Face& f)
{
    Outline o;
    for (const SkeletonVertex* v : f.corners) {
        o.push_back({v->position.x, v->position.z});
    }
    return SignedAreaSum(o);
}

bool PointInPolygon(const Outline& poly, double x, double z)
{
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2& a = poly[i];
        const P2& b = poly[j];
        if ((a.z > z) != (b.z > z) && x < (b.x - a.x) * (z - a.z) / (b.z - a.z) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double Cross(const P2& o, const P2& a, const P2& b)
{
    return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
}

bool SegmentsCross(const P2& a, const P2& b, const P2& c, const P2& d)
{
    const double d1 = Cross(c, d, a);
    const double d2 = Cross(c, d, b);
    const double d3 = Cross(a, b, c);
    const double d4 = Cross(a, b, d);
    const double eps = 1e-9;
    return ((d1 > eps && d2 < -eps) || (d1 < -eps && d2 > eps)) && ((d3 > eps && d4 < -eps) || (d3 < -eps && d4 > eps));
}

double DistanceToLine(const P2& p, const P2& a, const P2& b)
{
    const double len = std::hypot(b.x - a.x, b.z - a.z);
    return std::fabs(Cross(a, b, p)) / len;
}

// Checks that the faces tile the outline and lie on their roof planes.
::testing::AssertionResult RoofIsSound(const Outline& outline, const std::vector<RoofPoint>& roof,
                                       const std::vector<SkeletonLine>& lines, double tolerance = 1e-6)
{
    if (lines.empty()) {
        return ::testing::AssertionFailure() << "no faces";
    }
    std::vector<Face> faces;
    std::string why;
    if (!ExtractFaces(lines, outline.size(), faces, why)) {
        return ::testing::AssertionFailure() << why;
    }
    const double area = SignedAreaSum(outline);
    const double scale = std::max(1.0, std::fabs(area));
    double sum = 0.0;
    double absSum = 0.0;
    std::vector<Outline> polys;
    for (size_t i = 0; i < faces.size(); ++i) {
        const double a = FaceArea(faces[i]);
        sum += a;
        absSum += std::fabs(a);
        if (a > tolerance * scale) {
            return ::testing::AssertionFailure() << "face " << i << " runs the wrong way round (area " << a << ")";
        }
        Outline poly;
        for (const SkeletonVertex* v : faces[i].corners) {
            poly.push_back({v->position.x, v->position.z});
        }
        // Simple: no two edges cross.
        for (size_t e = 0; e < poly.size(); ++e) {
            for (size_t g = e + 2; g < poly.size(); ++g) {
                if (e == 0 && g == poly.size() - 1) {
                    continue;
                }
                if (SegmentsCross(poly[e], poly[(e + 1) % poly.size()], poly[g], poly[(g + 1) % poly.size()])) {
                    return ::testing::AssertionFailure() << "face " << i << " crosses itself";
                }
            }
        }
        // Every corner on the roof plane of edge i.
        const P2 a0 = outline[i];
        const P2 a1 = outline[(i + 1) % outline.size()];
        const double slope = std::tan(roof[i].pitch);
        for (const SkeletonVertex* v : faces[i].corners) {
            const double expected = slope * DistanceToLine({v->position.x, v->position.z}, a0, a1);
            if (std::fabs(v->position.y - expected) > 1e-4 * std::max(1.0, expected)) {
                return ::testing::AssertionFailure()
                       << "face " << i << " corner (" << v->position.x << ", " << v->position.z << ") at height "
                       << v->position.y << ", its plane gives " << expected;
            }
        }
        polys.push_back(poly);
    }
    if (std::fabs(sum - area) > tolerance * scale || std::fabs(absSum - std::fabs(area)) > tolerance * scale) {
        return ::testing::AssertionFailure() << "face areas " << sum << " (" << absSum << ") for outline area " << area;
    }
    // Points inside the outline lie in exactly one face.
    std::mt19937 rng(7);
    double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
    for (const P2& p : outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    std::uniform_real_distribution<double> rx(minX, maxX);
    std::uniform_real_distribution<double> rz(minZ, maxZ);
    for (int k = 0; k < 400; ++k) {
        const double x = rx(rng);
        const double z = rz(rng);
        if (!PointInPolygon(outline, x, z)) {
            continue;
        }
        int hits = 0;
        for (const Outline& poly : polys) {
            hits += PointInPolygon(poly, x, z) ? 1 : 0;
        }
        if (hits != 1) {
            return ::testing::AssertionFailure() << "point (" << x << ", " << z << ") lies in " << hits << " faces";
        }
    }
    return ::testing::AssertionSuccess();
}

// A skeleton as a plane graph: nodes with heights, undirected edges.
struct Graph
{
    std::vector<P2> nodes;
    std::vector<double> heights;
    std::set<std::pair<int, int>> edges;
};

int NodeOf(Graph& g, double x, double z, double h, double tol)
{
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        if (std::fabs(g.nodes[i].x - x) < tol && std::fabs(g.nodes[i].z - z) < tol) {
            return static_cast<int>(i);
        }
    }
    g.nodes.push_back({x, z});
    g.heights.push_back(h);
    return static_cast<int>(g.nodes.size() - 1);
}

void AddEdge(Graph& g, int a, int b)
{
    if (a != b) {
        g.edges.insert({std::min(a, b), std::max(a, b)});
    }
}

// Removes nodes of degree two whose edges continue in a straight line, so
// that one ridge split into pieces compares equal to the same ridge whole.
void DissolveStraightNodes(Graph& g)
{
    bool changed = true;
    while (changed) {
        changed = false;
        std::map<int, std::vector<int>> adj;
        for (const auto& [a, b] : g.edges) {
            adj[a].push_back(b);
            adj[b].push_back(a);
        }
        for (const auto& [n, list] : adj) {
            if (list.size() != 2) {
                continue;
            }
            const P2& p = g.nodes[n];
            const P2& a = g.nodes[list[0]];
            const P2& b = g.nodes[list[1]];
            const double la = std::hypot(a.x - p.x, a.z - p.z);
            const double lb = std::hypot(b.x - p.x, b.z - p.z);
            if (std::fabs(Cross(p, a, b)) < 1e-6 * la * lb &&
                ((a.x - p.x) * (b.x - p.x) + (a.z - p.z) * (b.z - p.z)) < 0) {
                g.edges.erase({std::min(n, list[0]), std::max(n, list[0])});
                g.edges.erase({std::min(n, list[1]), std::max(n, list[1])});
                AddEdge(g, list[0], list[1]);
                changed = true;
                break;
            }
        }
    }
}

// Two outline edges on one line, running the same way: with equal pitches
// their roof faces lie in one plane, and the line between those faces is a
// seam, no ridge. Where it runs is a matter of convention (a corner between
// edges on one line moves straight in; CGAL computes such a corner, a
// rounding error away from straight, as a true one and may send it aslant),
// and the roof is the same either way.
bool OnOneLine(const P2& a0, const P2& a1, const P2& b0, const P2& b1)
{
    const double la = std::hypot(a1.x - a0.x, a1.z - a0.z);
    const double lb = std::hypot(b1.x - b0.x, b1.z - b0.z);
    const double ax = (a1.x - a0.x) / la;
    const double az = (a1.z - a0.z) / la;
    const double bx = (b1.x - b0.x) / lb;
    const double bz = (b1.z - b0.z) / lb;
    const double scale = 1.0 + std::max({std::fabs(a0.x), std::fabs(a0.z), std::fabs(b0.x), std::fabs(b0.z)});
    return ax * bx + az * bz > 0.0 && std::fabs(ax * bz - az * bx) < 1e-9 &&
           std::fabs(ax * (b0.z - a0.z) - az * (b0.x - a0.x)) < 1e-9 * scale;
}

// The two faces (outline edges) on either side of each of our lines, by id.
std::map<int32_t, std::vector<size_t>> FacesOfLines(const std::vector<SkeletonLine>& lines, size_t edgeCount)
{
    std::map<int32_t, std::vector<size_t>> faces;
    for (size_t i = 0; i < edgeCount && i < lines.size(); ++i) {
        const SkeletonLine* start = &lines[i];
        const SkeletonVertex* at = start->higher;
        const SkeletonLine* next = start->higherRight;
        size_t guard = 0;
        while (next != nullptr && next->id != start->id && ++guard <= lines.size()) {
            faces[next->id].push_back(i);
            if (next->lower == at) {
                at = next->higher;
                next = next->higherRight;
            } else if (next->higher == at) {
                at = next->lower;
                next = next->lowerLeft;
            } else {
                break;
            }
        }
    }
    return faces;
}

// Our skeleton's lines as a graph; with the outline, the seams between
// coplanar faces are left out.
Graph OurSkeleton(const std::vector<SkeletonLine>& lines, size_t edgeCount, double tol,
                  const Outline* seamsOf = nullptr)
{
    std::map<int32_t, std::vector<size_t>> faces;
    if (seamsOf != nullptr) {
        faces = FacesOfLines(lines, edgeCount);
    }
    Graph g;
    for (size_t i = edgeCount; i < lines.size(); ++i) {
        if (seamsOf != nullptr) {
            const std::vector<size_t>& f = faces[lines[i].id];
            const Outline& o = *seamsOf;
            if (f.size() == 2 && OnOneLine(o[f[0]], o[(f[0] + 1) % o.size()], o[f[1]], o[(f[1] + 1) % o.size()])) {
                continue;
            }
        }
        const SkeletonVertex* a = lines[i].lower;
        const SkeletonVertex* b = lines[i].higher;
        AddEdge(g, NodeOf(g, a->position.x, a->position.z, a->position.y, tol),
                NodeOf(g, b->position.x, b->position.z, b->position.y, tol));
    }
    DissolveStraightNodes(g);
    return g;
}

// A roof face in plan: its polygon and the wall (two points) whose plane it
// lies in.
struct PlanFace
{
    P2 wall0;
    P2 wall1;
    Outline polygon;
};

// CGAL's straight skeleton of the outline: its lines as a graph (without the
// seams between coplanar faces when asked) and its faces in plan.
struct CgalRoof
{
    Graph graph;
    std::vector<PlanFace> faces;
};

CgalRoof CgalSolve(const Outline& clockwise, double tol, bool withoutSeams)
{
    using K = CGAL::Exact_predicates_exact_constructions_kernel;
    CGAL::Polygon_2<K> poly;
    for (auto it = clockwise.rbegin(); it != clockwise.rend(); ++it) {
        poly.push_back(K::Point_2(it->x, it->z));
    }
    auto ss = CGAL::create_interior_straight_skeleton_2(poly.vertices_begin(), poly.vertices_end(), K());
    CgalRoof roof;
    if (!ss) {
        return roof;
    }
    auto point = [](const auto& p) { return P2{CGAL::to_double(p.x()), CGAL::to_double(p.y())}; };
    auto ends = [&point](const auto& contour, P2& a, P2& b) {
        a = point(contour->opposite()->vertex()->point());
        b = point(contour->vertex()->point());
    };
    Graph& g = roof.graph;
    for (auto h = ss->halfedges_begin(); h != ss->halfedges_end(); ++h) {
        if (!h->is_bisector() || &*h > &*h->opposite()) {
            continue;
        }
        if (withoutSeams) {
            P2 a0, a1, b0, b1;
            ends(h->defining_contour_edge(), a0, a1);
            ends(h->opposite()->defining_contour_edge(), b0, b1);
            if (OnOneLine(a0, a1, b0, b1)) {
                continue;
            }
        }
        const P2 p = point(h->opposite()->vertex()->point());
        const P2 q = point(h->vertex()->point());
        AddEdge(g, NodeOf(g, p.x, p.z, CGAL::to_double(h->opposite()->vertex()->time()), tol),
                NodeOf(g, q.x, q.z, CGAL::to_double(h->vertex()->time()), tol));
    }
    DissolveStraightNodes(g);
    for (auto face = ss->faces_begin(); face != ss->faces_end(); ++face) {
        PlanFace f{};
        auto h = face->halfedge();
        do {
            if (!h->is_bisector()) {
                ends(h, f.wall0, f.wall1);
            }
            f.polygon.push_back(point(h->vertex()->point()));
            h = h->next();
        } while (h != face->halfedge());
        roof.faces.push_back(f);
    }
    return roof;
}

Graph CgalSkeleton(const Outline& clockwise, double tol, bool withoutSeams = false)
{
    return CgalSolve(clockwise, tol, withoutSeams).graph;
}

std::vector<PlanFace> OurPlanFaces(const Outline& outline, const std::vector<SkeletonLine>& lines)
{
    std::vector<Face> faces;
    std::string why;
    std::vector<PlanFace> plan;
    if (!ExtractFaces(lines, outline.size(), faces, why)) {
        return plan;
    }
    for (size_t i = 0; i < faces.size(); ++i) {
        PlanFace f{outline[i], outline[(i + 1) % outline.size()], {}};
        for (const SkeletonVertex* v : faces[i].corners) {
            f.polygon.push_back({v->position.x, v->position.z});
        }
        plan.push_back(f);
    }
    return plan;
}

// The roof as a surface: at points inside the outline, the height of the face
// that holds the point (its wall's plane there, all walls at 45 degrees).
::testing::AssertionResult SameRoofSurface(const Outline& outline, const std::vector<PlanFace>& ours,
                                           const std::vector<PlanFace>& cgal)
{
    double minX = 1e300, maxX = -1e300, minZ = 1e300, maxZ = -1e300;
    for (const P2& p : outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
    }
    const double scale = std::max({1.0, maxX - minX, maxZ - minZ});
    auto height = [](const std::vector<PlanFace>& faces, double x, double z, double& h) {
        for (const PlanFace& f : faces) {
            if (PointInPolygon(f.polygon, x, z)) {
                h = DistanceToLine({x, z}, f.wall0, f.wall1);
                return true;
            }
        }
        return false;
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> rx(minX, maxX);
    std::uniform_real_distribution<double> rz(minZ, maxZ);
    int compared = 0;
    for (int k = 0; k < 4000 && compared < 400; ++k) {
        const double x = rx(rng);
        const double z = rz(rng);
        double ho = 0.0;
        double hc = 0.0;
        if (!PointInPolygon(outline, x, z) || !height(ours, x, z, ho) || !height(cgal, x, z, hc)) {
            continue;
        }
        ++compared;
        if (std::fabs(ho - hc) > 1e-7 * scale) {
            return ::testing::AssertionFailure()
                   << "at (" << x << ", " << z << ") our roof is " << ho << " high, CGAL's " << hc;
        }
    }
    if (compared < 100) {
        return ::testing::AssertionFailure() << "only " << compared << " points compared";
    }
    return ::testing::AssertionSuccess();
}

// Splits the lines of g at the nodes of other that lie on them, with the
// height that the line has there. Two events that nearly coincide (one corner
// passing within a micrometre of where another meets an edge) give one node
// in one skeleton and a node beside a line in the other: drawn, both are the
// same lines.
Graph SplitAtNodesOf(Graph g, const Graph& other, double tol)
{
    auto close = [tol](const P2& a, const P2& b) { return std::fabs(a.x - b.x) < tol && std::fabs(a.z - b.z) < tol; };
    // Only nodes that lines still meet at (dissolved straight nodes are no
    // nodes).
    std::set<size_t> used;
    for (const auto& [a, b] : other.edges) {
        used.insert(static_cast<size_t>(a));
        used.insert(static_cast<size_t>(b));
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& [a, b] : g.edges) {
            const P2 pa = g.nodes[a];
            const P2 pb = g.nodes[b];
            const double len = std::hypot(pb.x - pa.x, pb.z - pa.z);
            for (size_t k : used) {
                if (changed) {
                    break;
                }
                const P2& q = other.nodes[k];
                if (close(q, pa) || close(q, pb) || len == 0.0) {
                    continue;
                }
                const double t = ((q.x - pa.x) * (pb.x - pa.x) + (q.z - pa.z) * (pb.z - pa.z)) / (len * len);
                if (t <= 0.0 || t >= 1.0 || DistanceToLine(q, pa, pb) >= tol) {
                    continue;
                }
                const double h = g.heights[a] + t * (g.heights[b] - g.heights[a]);
                const int mid = NodeOf(g, q.x, q.z, h, tol);
                if (mid == a || mid == b) {
                    continue;
                }
                const int ea = a;
                const int eb = b;
                g.edges.erase({ea, eb});
                AddEdge(g, ea, mid);
                AddEdge(g, mid, eb);
                changed = true;
            }
            if (changed) {
                break;
            }
        }
    }
    return g;
}

// Every ridge line of one graph is a ridge line of the other, and the nodes
// agree in height.
::testing::AssertionResult SameSkeleton(const Graph& oursWhole, const Graph& cgalWhole, double tol)
{
    const Graph ours = SplitAtNodesOf(oursWhole, cgalWhole, tol);
    const Graph cgal = SplitAtNodesOf(cgalWhole, oursWhole, tol);
    auto close = [tol](const P2& a, const P2& b) { return std::fabs(a.x - b.x) < tol && std::fabs(a.z - b.z) < tol; };
    auto find = [&](const Graph& g, const P2& a, const P2& b) {
        for (const auto& [i, j] : g.edges) {
            if ((close(g.nodes[i], a) && close(g.nodes[j], b)) || (close(g.nodes[i], b) && close(g.nodes[j], a))) {
                return true;
            }
        }
        return false;
    };
    for (const auto& [i, j] : ours.edges) {
        if (!find(cgal, ours.nodes[i], ours.nodes[j])) {
            return ::testing::AssertionFailure()
                   << "our line (" << ours.nodes[i].x << ", " << ours.nodes[i].z << ") - (" << ours.nodes[j].x << ", "
                   << ours.nodes[j].z << ") is not in CGAL's skeleton";
        }
    }
    for (const auto& [i, j] : cgal.edges) {
        if (!find(ours, cgal.nodes[i], cgal.nodes[j])) {
            return ::testing::AssertionFailure()
                   << "CGAL's line (" << cgal.nodes[i].x << ", " << cgal.nodes[i].z << ") - (" << cgal.nodes[j].x
                   << ", " << cgal.nodes[j].z << ") is missing";
        }
    }
    for (size_t i = 0; i < ours.nodes.size(); ++i) {
        for (size_t k = 0; k < cgal.nodes.size(); ++k) {
            if (close(ours.nodes[i], cgal.nodes[k]) && std::fabs(ours.heights[i] - cgal.heights[k]) > tol) {
                return ::testing::AssertionFailure()
                       << "node (" << ours.nodes[i].x << ", " << ours.nodes[i].z << ") at height " << ours.heights[i]
                       << ", CGAL's at " << cgal.heights[k];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// ---- outlines ----

Outline Rect(double w, double h)
{
    return {{0, 0}, {0, h}, {w, h}, {w, 0}};
}

// A rectilinear outline from a list of moves: alternately along x and z.
Outline Walk(double x, double z, const std::vector<double>& moves)
{
    Outline o;
    bool alongX = true;
    for (double m : moves) {
        o.push_back({x, z});
        (alongX ? x : z) += m;
        alongX = !alongX;
    }
    return o;
}

Outline LShape()
{
    return {{0, 0}, {0, 60}, {30, 60}, {30, 25}, {70, 25}, {70, 0}};
}

Outline TShape()
{
    return {{0, 40}, {0, 64}, {90, 64}, {90, 40}, {57, 40}, {57, 0}, {33, 0}, {33, 40}};
}

Outline UShape()
{
    return {{0, 0}, {0, 50}, {20, 50}, {20, 18}, {50, 18}, {50, 50}, {70, 50}, {70, 0}};
}

Outline HShape()
{
    return {{0, 0},   {0, 80}, {24, 80}, {24, 48}, {60, 48}, {60, 80},
            {84, 80}, {84, 0}, {60, 0},  {60, 30}, {24, 30}, {24, 0}};
}

// Random rectilinear outlines: a hole-free blob of grid cells, traced round.
Outline CellBlob(unsigned seed, int target, double cell)
{
    std::mt19937 rng(seed);
    const int size = 48;
    std::vector<char> in(size * size, 0);
    auto at = [&](int x, int z) -> char { return x < 0 || z < 0 || x >= size || z >= size ? 0 : in[z * size + x]; };
    std::vector<std::pair<int, int>> cells{{size / 2, size / 2}};
    in[(size / 2) * size + size / 2] = 1;
    // The flood fill's buffers live across attempts: the cases are built when the test program
    // starts, and fresh buffers for every attempt made that start slow under the sanitizers.
    std::vector<char> seen(size * size, 0);
    std::vector<std::pair<int, int>> stack;
    stack.reserve(size * size);
    int guard = 0;
    while (static_cast<int>(cells.size()) < target && ++guard < 100000) {
        const auto [cx, cz] = cells[rng() % cells.size()];
        const int dir = static_cast<int>(rng() % 4);
        const int nx = cx + (dir == 0) - (dir == 1);
        const int nz = cz + (dir == 2) - (dir == 3);
        if (nx < 1 || nz < 1 || nx >= size - 1 || nz >= size - 1 || at(nx, nz)) {
            continue;
        }
        // Refuse cells that would pinch the outline (diagonal contacts) or
        // enclose a hole: every 2x2 block must stay free of a diagonal
        // pair and the empty cells must stay connected to the border.
        in[nz * size + nx] = 1;
        bool bad = false;
        for (int dz = -1; dz <= 0 && !bad; ++dz) {
            for (int dx = -1; dx <= 0 && !bad; ++dx) {
                const char a = at(nx + dx, nz + dz), b = at(nx + dx + 1, nz + dz), c = at(nx + dx, nz + dz + 1),
                           d = at(nx + dx + 1, nz + dz + 1);
                bad = (a && d && !b && !c) || (b && c && !a && !d);
            }
        }
        if (!bad) {
            std::fill(seen.begin(), seen.end(), 0);
            stack.assign(1, {0, 0});
            seen[0] = 1;
            int reached = 0;
            while (!stack.empty()) {
                const auto [x, z] = stack.back();
                stack.pop_back();
                ++reached;
                const int ddx[4] = {1, -1, 0, 0};
                const int ddz[4] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    const int px = x + ddx[k];
                    const int pz = z + ddz[k];
                    if (px >= 0 && pz >= 0 && px < size && pz < size && !in[pz * size + px] && !seen[pz * size + px]) {
                        seen[pz * size + px] = 1;
                        stack.push_back({px, pz});
                    }
                }
            }
            bad = reached != size * size - static_cast<int>(cells.size()) - 1;
        }
        if (bad) {
            in[nz * size + nx] = 0;
            continue;
        }
        cells.push_back({nx, nz});
    }
    // Trace the boundary with the inside on the right: directed edges of
    // every inside cell, clockwise in (x right, z up).
    std::map<std::pair<int, int>, std::pair<int, int>> nextOf;
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            if (!at(x, z)) {
                continue;
            }
            if (!at(x - 1, z))
                nextOf[{x, z}] = {x, z + 1};
            if (!at(x, z + 1))
                nextOf[{x, z + 1}] = {x + 1, z + 1};
            if (!at(x + 1, z))
                nextOf[{x + 1, z + 1}] = {x + 1, z};
            if (!at(x, z - 1))
                nextOf[{x + 1, z}] = {x, z};
        }
    }
    std::vector<std::pair<int, int>> loop;
    auto start = nextOf.begin()->first;
    auto cur = start;
    do {
        loop.push_back(cur);
        cur = nextOf[cur];
    } while (cur != start && loop.size() <= nextOf.size());
    // Keep the corners only.
    Outline o;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& a = loop[(i + n - 1) % n];
        const auto& b = loop[i];
        const auto& c = loop[(i + 1) % n];
        if ((b.first - a.first) * (c.second - b.second) - (b.second - a.second) * (c.first - b.first) != 0) {
            o.push_back({b.first * cell, b.second * cell});
        }
    }
    return o;
}

// A long rectangle with teeth along one side: many simultaneous events.
Outline Comb(int teeth, double width, double gap, double depth)
{
    Outline o{{0, 0}, {0, 60}};
    double x = 0;
    for (int i = 0; i < teeth; ++i) {
        o.push_back({x + gap, 60});
        o.push_back({x + gap, 60 + depth});
        o.push_back({x + gap + width, 60 + depth});
        o.push_back({x + gap + width, 60});
        x += gap + width;
    }
    o.push_back({x + gap, 60});
    o.push_back({x + gap, 0});
    return o;
}

// Random star-shaped outlines in general position.
Outline Star(unsigned seed, int n, double radius)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> r(0.45 * radius, radius);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    Outline o;
    for (int i = 0; i < n; ++i) {
        const double a = -2.0 * std::numbers::pi * (i + 0.5 + jitter(rng)) / n;
        const double d = r(rng);
        o.push_back({d * std::cos(a), d * std::sin(a)});
    }
    return o;
}

// ---- real outlines ----

// Building footprints from OpenStreetMap in metres (see data/README.md): one
// line "name n", then n lines "x z".
struct Footprint
{
    std::string name;
    Outline outline;
};

const std::vector<Footprint>& Footprints()
{
    static const std::vector<Footprint> footprints = [] {
        std::vector<Footprint> list;
        std::ifstream in(BRELLOW_SOURCE_DIR "/tests/core/geometry/data/house-footprints.txt");
        std::string name;
        size_t n = 0;
        while (in >> name >> n) {
            Footprint f{name, {}};
            for (size_t i = 0; i < n && in; ++i) {
                P2 p{};
                in >> p.x >> p.z;
                f.outline.push_back(p);
            }
            list.push_back(std::move(f));
        }
        return list;
    }();
    return footprints;
}

// How the footprints are varied: as mapped, rounded to millimetres or to
// centimetres, or with every corner moved by up to a millimetre.
enum class Variant
{
    AsMapped,
    Millimetres,
    Centimetres,
    Wobbled,
};

Outline Varied(const Outline& o, Variant variant, unsigned seed)
{
    Outline out;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> wobble(-0.001, 0.001);
    for (P2 p : o) {
        switch (variant) {
        case Variant::AsMapped:
            break;
        case Variant::Millimetres:
            p = {std::round(p.x * 1000.0) / 1000.0, std::round(p.z * 1000.0) / 1000.0};
            break;
        case Variant::Centimetres:
            p = {std::round(p.x * 100.0) / 100.0, std::round(p.z * 100.0) / 100.0};
            break;
        case Variant::Wobbled:
            p = {p.x + wobble(rng), p.z + wobble(rng)};
            break;
        }
        // Rounding can make neighbours one point: the house builder's
        // outline never repeats a point.
        if (out.empty() || out.back().x != p.x || out.back().z != p.z) {
            out.push_back(p);
        }
    }
    while (out.size() > 1 && out.back().x == out.front().x && out.back().z == out.front().z) {
        out.pop_back();
    }
    return out;
}

// A footprint by name, varied as in the census of all footprints (which
// wobbles the n-th footprint with seed n).
Outline FootprintAs(const std::string& name, Variant variant)
{
    unsigned seed = 0;
    for (const Footprint& f : Footprints()) {
        ++seed;
        if (f.name == name) {
            return Varied(f.outline, variant, seed);
        }
    }
    ADD_FAILURE() << "no footprint " << name;
    return {};
}

// A 20 x 10 m rectangle whose long walls wobble by a millimetre: 20 points
// along each.
Outline WobblingRectangle()
{
    Outline o;
    for (int k = 0; k < 20; ++k) {
        o.push_back({20.0 * k / 19.0, (k % 2 == 1 && k < 19) ? 0.001 : 0.0});
    }
    for (int k = 19; k >= 0; --k) {
        o.push_back({20.0 * k / 19.0, 10.0 + ((k % 2 == 1 && k < 19) ? 0.001 : 0.0)});
    }
    return o;
}

// Simple by CGAL's exact predicates: no two edges meet except neighbours at
// their shared corner.
bool IsSimple(const Outline& o)
{
    using K = CGAL::Exact_predicates_exact_constructions_kernel;
    if (o.size() < 3) {
        return false;
    }
    CGAL::Polygon_2<K> poly;
    for (const P2& p : o) {
        poly.push_back(K::Point_2(p.x, p.z));
    }
    return poly.is_simple();
}

struct Case
{
    std::string name;
    Outline outline;
    // A mapped outline: events micrometres apart, walls a rounding error
    // away from one line. Judged at a hundredth of a millimetre, with the
    // roof surface and the ridges (not the seams between coplanar faces).
    bool mapped = false;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name << " (" << c.outline.size() << " corners)";
}

std::vector<Case> EqualPitchCases()
{
    std::vector<Case> cases = {
        {"square", Rect(40, 40)},
        {"rectangle", Rect(80, 40)},
        {"tall rectangle", Rect(30, 100)},
        {"L", LShape()},
        {"T", TShape()},
        {"U", UShape()},
        {"H", HShape()},
        {"cross", Walk(0, 20, {20, 20, 20, -20, 20, -20, -20, -20, -20, 20, -20, 20})},
        {"stairs", Walk(0, 0, {10, 10, 10, 10, 10, 10, 10, 10, -40, -40})},
        {"trapezoid", {{0, 0}, {20, 30}, {60, 30}, {90, 0}}},
        {"pentagon house", {{0, 0}, {0, 40}, {30, 60}, {60, 40}, {60, 0}}},
        {"bay window", {{0, 0}, {0, 60}, {80, 60}, {80, 0}, {55, 0}, {50, -10}, {30, -10}, {25, 0}}},
        {"chamfered corner", {{0, 0}, {0, 60}, {70, 60}, {80, 50}, {80, 0}}},
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        cases.push_back({"star " + std::to_string(seed), Star(seed, 9 + static_cast<int>(seed) * 3, 100.0)});
    }
    for (unsigned seed = 1; seed <= 40; ++seed) {
        cases.push_back({"blob " + std::to_string(seed), CellBlob(seed, 12 + static_cast<int>(seed) * 6, 12.0)});
    }
    for (unsigned seed = 1; seed <= 8; ++seed) {
        cases.push_back({"big blob " + std::to_string(seed), CellBlob(100 + seed, 420, 12.0)});
    }
    cases.push_back({"comb", Comb(25, 12, 12, 24)});
    cases.push_back({"uneven comb", Comb(26, 10, 14, 30)});

    // Real footprints that once got no roof or a wrong one: as mapped,
    // rounded to millimetres or centimetres, or with their corners moved by
    // up to a millimetre.
    cases.push_back(
        {"seven corners",
         {{0, 0}, {5.86, -21.87}, {23.89, -17.05}, {21.85, -9.38}, {23.08, -0.61}, {19.73, -1.51}, {18.04, 4.83}},
         true});
    cases.push_back({"wobbling rectangle", WobblingRectangle(), true});
    const std::pair<Variant, std::vector<std::string>> mapped[] = {
        {Variant::AsMapped,
         {"osm100931769-w100931769", "osm115666345-w115666345", "osm139460727-w139460727", "osm165543217-w165543217",
          "osm23903743-w23903743", "osm25129860-w25129860", "osm28254109-w28254109", "osm32060794-w32060794",
          "osm347644317-w347644317", "osm363564481-w363564481", "osm4804904-w4804904", "osm51340792-w51340792",
          "osm601569601-w601569601", "osm660450005-w660450005", "osm7877140-r7877140", "osm87810109-w87810109",
          "osm208859160-w208859160", "mumbai-48", "mumbai-72"}},
        {Variant::Millimetres,
         {"osm358979837-w358979837", "osm364777587-w364777587", "osm37971965-w37971965", "osm397525624-w397525624",
          "osm64137211-w64137211", "osm89014707-w89014707", "mumbai-39", "mumbai-132"}},
        {Variant::Centimetres,
         {"osm102735465-w102735465", "osm120504917-w120504917", "osm157988389-w157988389", "osm6195528-r6195528",
          "osm67783340-w67783340", "osm791437437-w791437437", "osm97212106-w97212106"}},
        {Variant::Wobbled,
         {"osm185366002-w185366002", "osm37058081-w37058081", "osm416388092-w416388092", "osm52964943-w52964943",
          "osm6013146-r6013146"}},
    };
    const char* variantNames[] = {"", " in millimetres", " in centimetres", " wobbled"};
    for (const auto& [variant, names] : mapped) {
        for (const std::string& name : names) {
            cases.push_back({name + variantNames[static_cast<int>(variant)], FootprintAs(name, variant), true});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& param)
{
    std::string s = param.param.name;
    for (char& c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            c = '_';
        }
    }
    return s;
}

struct Solved
{
    std::vector<RoofPoint> roof;
    std::unique_ptr<RoofSkeleton> skeleton;
    std::vector<SkeletonLine> lines;
};

Solved Solve(const Outline& outline, const std::vector<double>& pitches = {})
{
    Solved s;
    s.roof = ToRoof(outline, pitches);
    s.skeleton = std::make_unique<RoofSkeleton>();
    s.skeleton->Run(s.roof);
    s.lines = s.skeleton->BuildFaces(s.roof);
    return s;
}

class RoofSkeletonEqualPitch : public ::testing::TestWithParam<Case>
{
};

// Corners that events left at one point are one node, and no line is
// left without length: nothing closer than the given distance (by default the
// skeleton's own point tolerance).
::testing::AssertionResult NodesAreDistinct(const std::vector<SkeletonLine>& lines, double apart = kSkeletonEpsilon)
{
    auto same = [apart](const SkeletonVertex* a, const SkeletonVertex* b) {
        return std::fabs(a->position.x - b->position.x) < apart && std::fabs(a->position.z - b->position.z) < apart;
    };
    std::set<const SkeletonVertex*> nodes;
    for (const SkeletonLine& line : lines) {
        if (same(line.lower, line.higher)) {
            return ::testing::AssertionFailure() << "line " << line.id << " has no length";
        }
        nodes.insert(line.lower);
        nodes.insert(line.higher);
    }
    for (const SkeletonVertex* a : nodes) {
        for (const SkeletonVertex* b : nodes) {
            if (a != b && same(a, b)) {
                return ::testing::AssertionFailure()
                       << "two nodes at (" << a->position.x << ", " << a->position.z << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_P(RoofSkeletonEqualPitch, FacesTileTheOutlineAndRidgesMatchCgal)
{
    const Outline outline = Clockwise(GetParam().outline);
    const Solved s = Solve(outline);
    ASSERT_TRUE(RoofIsSound(outline, s.roof, s.lines));
    if (!GetParam().mapped) {
        EXPECT_TRUE(NodesAreDistinct(s.lines));
        const double tol = 1e-3;
        EXPECT_TRUE(SameSkeleton(OurSkeleton(s.lines, outline.size(), tol), CgalSkeleton(outline, tol), tol));
        return;
    }
    EXPECT_TRUE(NodesAreDistinct(s.lines, 1e-8));
    const double tol = 1e-5;
    const CgalRoof cgal = CgalSolve(outline, tol, true);
    EXPECT_TRUE(SameRoofSurface(outline, OurPlanFaces(outline, s.lines), cgal.faces));
    EXPECT_TRUE(SameSkeleton(OurSkeleton(s.lines, outline.size(), tol, &outline), cgal.graph, tol));
}

TEST(RoofSkeletonTable, HoldsLargeRectilinearOutlines)
{
    size_t large = 0;
    for (const Case& c : EqualPitchCases()) {
        large += c.outline.size() >= 100 ? 1 : 0;
    }
    EXPECT_GE(large, 4u);
}

INSTANTIATE_TEST_SUITE_P(Outlines, RoofSkeletonEqualPitch, ::testing::ValuesIn(EqualPitchCases()), CaseName);

// Rounded to centimetres, two walls of this footprint fall on one line and the
// corner between two other walls passes exactly through the point where the
// wall between them vanishes. Our solver ends the vanishing wall there (the
// corner joins the event, and the two walls on one line meet in a straight
// corner); CGAL lets the corner pass and keeps the wall's face on as a face of
// no width along the corner's way, drawing that way twice as a ridge. The roof
// surfaces are the same, the drawn lines not.
bool ZeroWidthFaceInCgal(const std::string& name, Variant variant)
{
    return variant == Variant::Centimetres && name == "osm100931769-w100931769";
}

// Every simple footprint, as mapped and varied, gets a sound roof with CGAL's
// surface and ridges. The counts go to the test's log.
class RoofSkeletonFootprints : public ::testing::TestWithParam<Variant>
{
};

TEST_P(RoofSkeletonFootprints, EverySimpleFootprintGetsCgalsRoof)
{
    // Mapped outlines have events micrometres apart; the graphs compare
    // nodes at a hundredth of a millimetre.
    const double tol = 1e-5;
    size_t simple = 0;
    size_t roofed = 0;
    std::string failures;
    unsigned seed = 0;
    for (const Footprint& f : Footprints()) {
        const Outline o = Clockwise(Varied(f.outline, GetParam(), ++seed));
        if (!IsSimple(o)) {
            continue;
        }
        ++simple;
        const Solved s = Solve(o);
        ::testing::AssertionResult result = RoofIsSound(o, s.roof, s.lines);
        // Mapped outlines have events micrometres apart, as CGAL's skeleton
        // shows: distinct nodes, however close.
        if (result) {
            result = NodesAreDistinct(s.lines, 1e-8);
        }
        const CgalRoof cgal = result ? CgalSolve(o, tol, true) : CgalRoof{};
        if (result) {
            result = SameRoofSurface(o, OurPlanFaces(o, s.lines), cgal.faces);
        }
        if (result && !ZeroWidthFaceInCgal(f.name, GetParam())) {
            result = SameSkeleton(OurSkeleton(s.lines, o.size(), tol, &o), cgal.graph, tol);
        }
        if (result) {
            ++roofed;
        } else {
            failures += "\n  " + f.name + " (" + std::to_string(o.size()) + " corners): " + result.message();
        }
    }
    std::printf("%zu of %zu simple footprints roofed\n", roofed, simple);
    EXPECT_GE(simple, 300u);
    EXPECT_EQ(roofed, simple) << failures;
}

std::string VariantName(const ::testing::TestParamInfo<Variant>& param)
{
    switch (param.param) {
    case Variant::AsMapped:
        return "AsMapped";
    case Variant::Millimetres:
        return "Millimetres";
    case Variant::Centimetres:
        return "Centimetres";
    case Variant::Wobbled:
        return "Wobbled";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Variants, RoofSkeletonFootprints,
                         ::testing::Values(Variant::AsMapped, Variant::Millimetres, Variant::Centimetres,
                                           Variant::Wobbled),
                         VariantName);

} // namespace

namespace {

const SkeletonLine* OnlyRidge(const std::vector<SkeletonLine>& lines)
{
    const SkeletonLine* ridge = nullptr;
    for (const SkeletonLine& line : lines) {
        if (line.lower->position.y > 1e-9 && line.higher->position.y > 1e-9) {
            if (ridge != nullptr) {
                return nullptr;
            }
            ridge = &line;
        }
    }
    return ridge;
}

TEST(RoofSkeleton, RectangleGetsAHipRoof)
{
    const Outline o = Rect(80, 40);
    const Solved s = Solve(o);
    ASSERT_TRUE(RoofIsSound(o, s.roof, s.lines));
    // 4 outline edges, 4 corner arcs and the ridge.
    EXPECT_EQ(s.lines.size(), 9u);
    std::vector<Face> faces;
    std::string why;
    ASSERT_TRUE(ExtractFaces(s.lines, o.size(), faces, why)) << why;
    std::multiset<size_t> corners;
    for (const Face& f : faces) {
        corners.insert(f.corners.size());
    }
    EXPECT_EQ(corners, (std::multiset<size_t>{3, 3, 4, 4}));
    const SkeletonLine* ridge = OnlyRidge(s.lines);
    ASSERT_NE(ridge, nullptr);
    const double xs[2] = {ridge->lower->position.x, ridge->higher->position.x};
    EXPECT_NEAR(std::min(xs[0], xs[1]), 20.0, 1e-9);
    EXPECT_NEAR(std::max(xs[0], xs[1]), 60.0, 1e-9);
    for (const SkeletonVertex* v : {ridge->lower, ridge->higher}) {
        EXPECT_NEAR(v->position.z, 20.0, 1e-9);
        EXPECT_NEAR(v->position.y, 20.0, 1e-9);
    }
}

TEST(RoofSkeleton, SquareEndsInOnePeak)
{
    const Outline o = Rect(40, 40);
    const double pitch = 30.0 * std::numbers::pi / 180.0;
    const Solved s = Solve(o, {pitch});
    ASSERT_TRUE(RoofIsSound(o, s.roof, s.lines));
    ASSERT_EQ(s.lines.size(), 8u);
    for (size_t i = 4; i < 8; ++i) {
        const SkeletonVertex* top = s.lines[i].higher;
        EXPECT_NEAR(top->position.x, 20.0, 1e-9);
        EXPECT_NEAR(top->position.z, 20.0, 1e-9);
        EXPECT_NEAR(top->position.y, 20.0 * std::tan(pitch), 1e-9);
    }
}

// The steeper side of a rectangle gets the narrower face.
TEST(RoofSkeleton, UnequalPitchesMoveTheRidge)
{
    const double deg = std::numbers::pi / 180.0;
    const double top = 30 * deg;
    const double bottom = 50 * deg;
    // Edges: left end, top (z = 40), right end, bottom (z = 0).
    const Outline o = Rect(100, 40);
    const Solved s = Solve(o, {40 * deg, top, 40 * deg, bottom});
    ASSERT_TRUE(RoofIsSound(o, s.roof, s.lines));
    const SkeletonLine* ridge = OnlyRidge(s.lines);
    ASSERT_NE(ridge, nullptr);
    const double fromTop = 40.0 * std::tan(bottom) / (std::tan(top) + std::tan(bottom));
    for (const SkeletonVertex* v : {ridge->lower, ridge->higher}) {
        EXPECT_NEAR(v->position.z, 40.0 - fromTop, 1e-9);
        EXPECT_NEAR(v->position.y, fromTop * std::tan(top), 1e-9);
    }
}

// The house marks gable walls with a nearly vertical pitch: the ridge then
// runs almost to the walls and the gable faces are upright triangles.
TEST(RoofSkeleton, GableEndsGiveAGableRoof)
{
    const double gable = 1.5620697;
    const double pitch = 0.6;
    const Outline o = Rect(80, 40);
    const Solved s = Solve(o, {gable, pitch, gable, pitch});
    ASSERT_TRUE(RoofIsSound(o, s.roof, s.lines));
    const SkeletonLine* ridge = OnlyRidge(s.lines);
    ASSERT_NE(ridge, nullptr);
    const double height = 20.0 * std::tan(pitch);
    const double inset = height / std::tan(gable);
    const double xs[2] = {ridge->lower->position.x, ridge->higher->position.x};
    EXPECT_NEAR(std::min(xs[0], xs[1]), inset, 1e-9);
    EXPECT_NEAR(std::max(xs[0], xs[1]), 80.0 - inset, 1e-9);
    EXPECT_NEAR(ridge->lower->position.y, height, 1e-9);
    std::vector<Face> faces;
    std::string why;
    ASSERT_TRUE(ExtractFaces(s.lines, o.size(), faces, why)) << why;
    EXPECT_EQ(faces[0].corners.size(), 3u);
    EXPECT_EQ(faces[2].corners.size(), 3u);
}

// Every edge of the shed-like roof keeps its own pitch.
TEST(RoofSkeleton, WeightedOutlinesGiveSoundRoofs)
{
    const double gable = 1.5620697;
    int solved = 0;
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed);
        const Outline o = Clockwise(seed % 2 ? CellBlob(seed, 10 + seed * 3, 12.0) : Star(seed, 8 + seed % 20, 200.0));
        std::vector<double> pitches;
        std::uniform_real_distribution<double> any(0.2, 1.1);
        for (size_t i = 0; i < o.size(); ++i) {
            pitches.push_back(any(rng));
        }
        const Solved s = Solve(o, pitches);
        EXPECT_TRUE(RoofIsSound(o, s.roof, s.lines)) << "seed " << seed;
        solved += s.lines.empty() ? 0 : 1;
    }
    EXPECT_EQ(solved, 80);
    // Gables at the ends of wings (edges between two convex corners).
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 rng(seed);
        const Outline o = Clockwise(CellBlob(seed + 500, 10 + seed * 3, 12.0));
        const size_t n = o.size();
        auto convex = [&](size_t k) {
            const P2& a = o[(k + n - 1) % n];
            const P2& b = o[k];
            const P2& c = o[(k + 1) % n];
            return (b.x - a.x) * (c.z - b.z) - (b.z - a.z) * (c.x - b.x) < 0;
        };
        std::vector<double> pitches;
        for (size_t i = 0; i < n; ++i) {
            pitches.push_back(convex(i) && convex((i + 1) % n) && rng() % 2 ? gable : 0.6);
        }
        const Solved s = Solve(o, pitches);
        EXPECT_TRUE(RoofIsSound(o, s.roof, s.lines)) << "gabled seed " << seed;
    }
}

// Outlines as drawn by hand: points nearly on a line, very short edges, far
// from the origin.
TEST(RoofSkeleton, NearlyDegenerateOutlinesGiveSoundRoofs)
{
    std::vector<Outline> outlines;
    for (double d : {0.0, 1e-6, 1e-4, 1e-3, 0.01, 0.1, 1.0}) {
        outlines.push_back({{0, 0}, {0, 40}, {40, 40 + d}, {80, 40}, {80, 0}});
        outlines.push_back({{0, 0}, {0, 40}, {40, 40 - d}, {80, 40}, {80, 0}});
    }
    for (double c : {0.001, 0.01, 0.1, 2.0}) {
        outlines.push_back({{0, 0}, {0, 60}, {70 - c, 60}, {70, 60 - c}, {70, 0}});
        outlines.push_back({{0, 0}, {0, 60}, {30, 60}, {30, 25}, {70 - c, 25}, {70, 25 - c}, {70, 0}});
        outlines.push_back(
            {{0, 0}, {0, 40}, {40, 40}, {40, 40 + c}, {40 + c, 40 + c}, {40 + c, 40}, {80, 40}, {80, 0}});
    }
    Outline far = HShape();
    for (P2& p : far) {
        p = {p.x + 250000.0, p.z - 125000.0};
    }
    outlines.push_back(far);
    for (const Outline& raw : outlines) {
        const Outline o = Clockwise(raw);
        const Solved s = Solve(o);
        EXPECT_TRUE(RoofIsSound(o, s.roof, s.lines)) << o.size() << " corners, " << o[2].x << ", " << o[2].z;
    }
}

TEST(RoofSkeleton, RepeatedPointSolvesButGivesNoFaces)
{
    const Outline o{{0, 0}, {0, 40}, {0, 40}, {80, 40}, {80, 0}};
    const std::vector<RoofPoint> roof = ToRoof(o, {});
    RoofSkeleton skeleton;
    EXPECT_FALSE(skeleton.Run(roof).empty());
    EXPECT_TRUE(skeleton.BuildFaces(roof).empty());
}

TEST(RoofSkeleton, FewerThanThreePointsGiveNothing)
{
    for (const Outline& o : {Outline{}, Outline{{0, 0}}, Outline{{0, 0}, {10, 0}}, Outline{{0, 0}, {0, 0}, {0, 0}}}) {
        const std::vector<RoofPoint> roof = ToRoof(o, {});
        RoofSkeleton skeleton;
        EXPECT_TRUE(skeleton.Run(roof).empty());
        EXPECT_TRUE(skeleton.BuildFaces(roof).empty());
    }
}

// Events closer in height than the tolerance count as simultaneous.
TEST(RoofSkeleton, NearlySimultaneousEventsCountAsOne)
{
    const Outline o{{0, 0}, {0, 40}, {80, 40.000001}, {80, 0}};
    const Solved s = Solve(o);
    ASSERT_TRUE(RoofIsSound(o, s.roof, s.lines));
    EXPECT_EQ(s.lines.size(), 9u);
}

TEST(RoofSkeleton, SolvesSeparatePolygonsAsSeparateCycles)
{
    RoofSkeleton skeleton;
    skeleton.Solve({ToRoof(Rect(40, 40), {}), {}, ToRoof(Rect(40, 40), {})});
    // The empty polygon ends the list.
    EXPECT_EQ(skeleton.Arcs().size(), 4u);
    Outline moved = Rect(40, 40);
    for (P2& p : moved) {
        p.x += 100;
    }
    skeleton.Solve({ToRoof(Rect(40, 40), {}), ToRoof(moved, {})});
    EXPECT_TRUE(skeleton.Solved());
    EXPECT_EQ(skeleton.Arcs().size(), 8u);
    for (const SkeletonLine& arc : skeleton.Arcs()) {
        EXPECT_NEAR(arc.higher->position.y, 20.0, 1e-9);
    }
}

// Whatever arrives, the solver ends and either builds sound faces or none.
TEST(RoofSkeleton, BadOutlinesEndWithoutFaces)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<RoofPoint>> bad = {
        {{0, 0, 0, 0.5}, {0, 0, 40, 0.5}, {nan, 0, 40, 0.5}, {40, 0, 0, 0.5}},
        {{0, 0, 0, 0.5}, {0, 0, 40, 0.5}, {inf, 0, 40, 0.5}, {40, 0, 0, 0.5}},
        {{0, 0, 0, 0.5}, {0, 0, 40, 0.0}, {40, 0, 40, 0.5}, {40, 0, 0, 0.5}},
        {{0, 0, 0, 0.5}, {0, 0, 40, std::numbers::pi / 2}, {40, 0, 40, 0.5}, {40, 0, 0, 0.5}},
        {{0, 0, 0, 0.5}, {0, 0, 40, nan}, {40, 0, 40, 0.5}, {40, 0, 0, 0.5}},
        {{0, 0, 0, 0.5}, {10, 0, 0, 0.5}, {20, 0, 0, 0.5}, {30, 0, 0, 0.5}},
    };
    for (const auto& roof : bad) {
        RoofSkeleton skeleton;
        skeleton.Run(roof);
        EXPECT_TRUE(skeleton.BuildFaces(roof).empty());
    }
}

TEST(RoofSkeleton, AnyPolygonTerminates)
{
    // Self-crossing and wrongly wound outlines: no roof is expected, only an
    // end, and faces (if any) that are sound for simple ones.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> coord(-100, 100);
        std::uniform_real_distribution<double> pitch(0.05, 1.5);
        std::vector<RoofPoint> roof;
        const int n = 3 + static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) {
            const bool grid = seed % 3 == 0;
            roof.push_back({grid ? std::round(coord(rng) / 20) * 20 : coord(rng), 0,
                            grid ? std::round(coord(rng) / 20) * 20 : coord(rng), pitch(rng)});
        }
        RoofSkeleton skeleton;
        skeleton.Run(roof);
        (void)skeleton.BuildFaces(roof);
    }
    // A closed outline given with its first point again at the end.
    Outline o = Rect(80, 40);
    o.push_back(o.front());
    const Solved s = Solve(o);
    EXPECT_TRUE(s.lines.empty() || RoofIsSound(o, s.roof, s.lines));
}

// ---- the rays ----

TEST(SkeletonRay, ComparesDirectionsAcrossTheSeam)
{
    // An edge running toward -x has the angle -pi; a point on it computed
    // with a rounding error above the line lies at an angle just below +pi.
    const SkeletonRay edge({10, 0, 0}, {0, 0, 0}, 0.5, false);
    EXPECT_NEAR(edge.angle, -std::numbers::pi, 1e-12);
    EXPECT_TRUE(edge.Contains({5, 0, 1e-9}));
    EXPECT_TRUE(edge.Contains({5, 0, -1e-9}));
    EXPECT_FALSE(edge.Contains({15, 0, 0}));
    EXPECT_TRUE(edge.IsParallel(SkeletonRay({0, 0, 7}, {3, 0, 7 - 1e-9}, 0.5, false)));
}

TEST(SkeletonRay, IntersectsRaysAndLines)
{
    const SkeletonRay a({0, 0, 0}, {1, 0, 1}, 0.5, true);
    const SkeletonRay b({10, 0, 0}, {9, 0, 1}, 0.5, true);
    const SkeletonPoint x = a.Intersect(b);
    EXPECT_NEAR(x.x, 5, 1e-12);
    EXPECT_NEAR(x.z, 5, 1e-12);
    // Pointing apart: the rays never meet, the lines do.
    const SkeletonRay c({0, 0, 0}, {-1, 0, -1}, 0.5, true);
    const SkeletonRay d({10, 0, 0}, {11, 0, -1}, 0.5, true);
    EXPECT_TRUE(c.Intersect(d).IsNone());
    const SkeletonPoint l = c.Intersect(d, SkeletonReach::Lines);
    EXPECT_NEAR(l.x, 5, 1e-12);
    EXPECT_NEAR(l.z, 5, 1e-12);
    EXPECT_TRUE(a.Intersect(SkeletonRay({0, 0, 5}, {1, 0, 6}, 0.5, true)).IsNone());
}

// Both reaches of an intersection on the cases at the edges: shared origins, an origin on the other ray (also
// within the tolerance), rays on one line facing, following or leaving each other, parallel rays, and crossings
// ahead of both rays, behind one of them (just behind, past the tolerance) or behind both.
TEST(SkeletonRay, IntersectsAsRaysOrAsWholeLinesAtTheEdgeCases)
{
    // A ray from (x, z) toward (towardX, towardZ) on the ground; where two rays or lines meet, if they do.
    struct Ray
    {
        double x, z, towardX, towardZ;
        bool bisector;
    };
    struct Meet
    {
        bool meets;
        double x, z;
    };
    struct RayPair
    {
        const char* what;
        Ray a, b;
        Meet rays, lines;
    };
    constexpr Meet kNone{false, 0, 0};
    const RayPair cases[] = {
        {"one origin", {0, 0, 1, 0, true}, {0, 0, 0, 1, true}, {true, 0, 0}, {true, 0, 0}},
        {"b starts on a", {0, 0, 1, 0, false}, {5, 0, 5, 1, true}, {true, 5, 0}, {true, 5, 0}},
        {"a starts on b", {0, 5, 1, 5, true}, {0, 0, 0, 1, false}, {true, 0, 5}, {true, 0, 5}},
        {"a starts on b within the tolerance",
         {0, 0, 1, 0, true},
         {-0.00001, -5, -0.00001, 1, true},
         {true, 0, 0},
         {true, 0, 0}},
        {"edges facing on one line", {0, 0, 1, 0, false}, {10, 0, 9, 0, false}, {true, 5, 0}, {true, 5, 0}},
        {"one line, one direction", {0, 0, 1, 0, true}, {5, 0, 6, 0, true}, {true, 5, 0}, {true, 5, 0}},
        {"one line, pointing apart", {0, 0, -1, 0, true}, {10, 0, 11, 0, true}, kNone, kNone},
        {"parallel", {0, 0, 1, 0, true}, {0, 5, 1, 5, true}, kNone, kNone},
        {"opposite and parallel", {0, 0, 1, 0, true}, {10, 5, 9, 5, true}, kNone, kNone},
        {"crossing ahead of both", {0, 0, 1, 1, true}, {10, 0, 9, 1, true}, {true, 5, 5}, {true, 5, 5}},
        {"crossing behind b", {0, 0, 1, 0, true}, {5, 5, 5, 6, true}, kNone, {true, 5, 0}},
        {"crossing just behind b", {0, 0, 1, 0, true}, {5, 0.001, 5, 1, true}, kNone, {true, 5, 0}},
        {"crossing behind a", {0, 0, -1, 0, true}, {5, -5, 5, -4, true}, kNone, {true, 5, 0}},
        {"crossing behind both", {0, 0, -1, -1, true}, {10, 0, 11, -1, true}, kNone, {true, 5, 5}},
    };
    const auto ray = [](const Ray& r) {
        return SkeletonRay({r.x, 0, r.z}, {r.towardX, 0, r.towardZ}, 0.5, r.bisector);
    };
    for (const RayPair& c : cases) {
        for (const SkeletonReach reach : {SkeletonReach::Rays, SkeletonReach::Lines}) {
            const Meet& expected = reach == SkeletonReach::Rays ? c.rays : c.lines;
            const std::string what = std::string(c.what) + (reach == SkeletonReach::Rays ? " (rays)" : " (lines)");
            const SkeletonPoint got = ray(c.a).Intersect(ray(c.b), reach);
            if (!expected.meets) {
                EXPECT_TRUE(got.IsNone()) << what;
                continue;
            }
            ASSERT_FALSE(got.IsNone()) << what;
            EXPECT_NEAR(got.x, expected.x, 1e-9) << what;
            EXPECT_NEAR(got.z, expected.z, 1e-9) << what;
        }
    }
}

// Two rising bisectors on one line meet where their heights agree.
TEST(SkeletonRay, FacingBisectorsMeetWhereTheirHeightsAgree)
{
    const double slopeA = 1.0;
    const double slopeB = 3.0;
    const SkeletonRay a({0, 0, 0}, 0.0, std::atan(slopeA), true);
    const SkeletonRay b({40, 0, 0}, std::numbers::pi, std::atan(slopeB), true);
    const SkeletonPoint x = a.Intersect(b);
    EXPECT_NEAR(x.x * slopeA, (40 - x.x) * slopeB, 1e-9);
    // An origin higher up: the lower ray first climbs to it.
    const SkeletonRay high({40, 12, 0}, std::numbers::pi, std::atan(slopeB), true);
    const SkeletonPoint y = a.Intersect(high);
    EXPECT_NEAR(y.x * slopeA, 12 + (40 - y.x) * slopeB, 1e-9);
}

// Along a corner's bisector the heights above both edges' planes agree, and
// the bisector rises into the outline at reflex corners too.
TEST(SkeletonRay, CornerBisectorsKeepBothPlanesLevel)
{
    const double deg = std::numbers::pi / 180.0;
    struct Corner
    {
        SkeletonPoint p, prev, next;
        double prevPitch, nextPitch;
    };
    const std::vector<Corner> corners = {
        {{0, 0, 40}, {0, 0, 0}, {80, 0, 40}, 45 * deg, 45 * deg},
        {{0, 0, 40}, {0, 0, 0}, {80, 0, 40}, 20 * deg, 60 * deg},
        {{30, 0, 25}, {30, 0, 60}, {70, 0, 25}, 45 * deg, 45 * deg},
        {{30, 0, 25}, {30, 0, 60}, {70, 0, 25}, 70 * deg, 25 * deg},
        {{0, 0, 0}, {-10, 0, -30}, {30, 0, 5}, 35 * deg, 50 * deg},
    };
    for (const Corner& c : corners) {
        const SkeletonRay bisector = MakeCornerBisector(c.p, c.prev, c.prevPitch, c.next, c.nextPitch);
        const SkeletonRay prevEdge(c.p, c.prev, c.prevPitch, false);
        const SkeletonRay nextEdge(c.p, c.next, c.nextPitch, false);
        const SkeletonPoint q{c.p.x + 3 * std::cos(bisector.angle), 0, c.p.z + 3 * std::sin(bisector.angle)};
        EXPECT_NEAR(prevEdge.HeightAt(q), nextEdge.HeightAt(q), 1e-9);
        EXPECT_NEAR(std::tan(bisector.pitch) * 3, prevEdge.HeightAt(q), 1e-9);
        EXPECT_GT(bisector.pitch, 0.0);
        // Inside: on the right of the edge toward the next point.
        const double dx = c.next.x - c.p.x;
        const double dz = c.next.z - c.p.z;
        const double px = c.p.x - c.prev.x;
        const double pz = c.p.z - c.prev.z;
        const bool reflex = px * dz - pz * dx > 0;
        const double sideNext = dx * (q.z - c.p.z) - dz * (q.x - c.p.x);
        const double sidePrev = px * (q.z - c.prev.z) - pz * (q.x - c.prev.x);
        if (reflex) {
            EXPECT_TRUE(sideNext < 0 || sidePrev < 0);
        } else {
            EXPECT_LT(sideNext, 0);
            EXPECT_LT(sidePrev, 0);
        }
    }
}

} // namespace
