#pragma once

#include <memory>
#include <vector>

class Material;
class Mesh;
class Vec3List;

// A grid mesh spanning the ribbon between two polylines (walls, wall caps,
// edgings, patios): rows run along the edges (row j at the fraction
// j / (rows - 1) of each edge's length), columns across from edge A to edge
// B. Texture coordinates are the ground position times the scale, or with
// wall mapping the distance along A and the height times the scale. A closed
// ribbon (edges that end where they start) gets smooth normals across the
// meeting rows. The mesh has one part that wraps in u when closed.
std::unique_ptr<Mesh> BuildRibbonMesh(const Vec3List& edgeA, const Vec3List& edgeB, int columns, int rows,
                                      float textureScale, const Material& material, bool closed, bool wallMapping);

// A tube along a path (the water arc of a jumping jet): a ring of `segments`
// points (plus a closing one) around every path point, scaled by that point's
// radius and facing along the path. u runs around the ring, v along the path;
// the mesh has one part that wraps in v. A path point without a radius uses
// the last radius given (1 when none is given).
std::unique_ptr<Mesh> BuildJumpingJetMesh(const Vec3List& path, int segments, const std::vector<float>& radii,
                                          const Material& material);
