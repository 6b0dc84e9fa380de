/*
 * Builds two kinds of mesh from polylines: a ribbon spanned between two edges and a tube of rings
 * strung along a path. Both size the buffers first, then write the vertices row by row, so that a
 * vertex's index is its row times the row width plus its column. The ribbon takes its triangles
 * from CreateGrid, while the tube writes its own. The buffer locks end with their inner scopes,
 * before the mesh computes its bounds (and the tube's normals) from the finished buffers.
 */
#include "engine/mesh/MeshBuilders.h"

#include <algorithm>
#include <cstdint>

#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GridStrips.h"
#include "core/math/MathUtil.h"
#include "core/math/Matrix.h"
#include "core/math/Vec3List.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"

// Rows follow the edges and columns cross from edgeA to edgeB. A row sits at the same fraction of
// both lengths, so unequal edges still pair up: with 5 rows over edges 10 and 20 long, row 2 has t
// = 0.5 and joins the points at 5 and 10.
std::unique_ptr<Mesh> BuildRibbonMesh(const Vec3List& edgeA, const Vec3List& edgeB, int columns, int rows,
                                      float textureScale, const Material& material, bool closed, bool wallMapping)
{
    const float lengthA = PolylineLength(edgeA, false);
    const float lengthB = PolylineLength(edgeB, false);
    auto mesh = std::make_unique<Mesh>();
    mesh->CreateGrid(columns, rows, material);
    if (mesh->VertexCount > 0) {
        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
        MeshVertex* vertices = lock.As<MeshVertex>();
        // A single row or column sits at the start of its edge.
        const float rowSteps = static_cast<float>(std::max(rows - 1, 1));
        const float columnSteps = static_cast<float>(std::max(columns - 1, 1));
        // Each edge has its own segment and start, kept outside the loop and handed to every call,
        // so a walk can go on from the row before. The distances asked for never fall from one row
        // to the next.
        int segmentA = 0;
        int segmentB = 0;
        float startA = 0.0f;
        float startB = 0.0f;
        for (int j = 0; j < rows; ++j) {
            const float t = static_cast<float>(j) / rowSteps;
            Vec3 pa;
            Vec3 pb;
            MoveAlongPolyline(edgeA, t * lengthA, pa, segmentA, startA, false);
            MoveAlongPolyline(edgeB, t * lengthB, pb, segmentB, startB, false);
            for (int i = 0; i < columns; ++i) {
                const float f = static_cast<float>(i) / columnSteps;
                const Vec3 position = pa + (pb - pa) * f;
                MeshVertex& vertex = vertices[j * columns + i];
                vertex.position = position;
                vertex.normal = Vec3(0.0f, 0.0f, 0.0f);
                // Wall mapping measures u along edgeA for the whole row and v by height: at scale
                // 0.5, halfway along a 10 long edge and 3 high, u is 2.5 and v is 1.5. Otherwise
                // the texture is laid on from above by x and z, so ribbons of equal scale continue
                // each other's pattern.
                if (wallMapping) {
                    vertex.u = textureScale * t * lengthA;
                    vertex.v = textureScale * position.y;
                } else {
                    vertex.u = textureScale * position.x;
                    vertex.v = textureScale * position.z;
                }
            }
        }
        // Runs after the loop because the normals need the finished positions, and inside the
        // scope because it writes through the locked pointer.
        ComputeGridNormals(vertices, columns, rows, closed);
    }
    mesh->ComputeBounds();
    mesh->SetSinglePart(closed ? 1 : 0, 0);
    return mesh;
}

std::unique_ptr<Mesh> BuildJumpingJetMesh(const Vec3List& path, int segments, const std::vector<float>& radii,
                                          const Material& material)
{
    const int points = path.Size();
    const int ring = std::max(segments, 0);
    auto mesh = std::make_unique<Mesh>();
    // A ring has one vertex more than it has segments: 8 segments along 5 points make 45 vertices
    // and 2 * 8 * 4 = 64 triangles. A single point gives a ring without triangles. The indices are
    // 16-bit, so (ring + 1) * points must not exceed 65,536.
    mesh->Create((ring + 1) * points, 2 * ring * std::max(points - 1, 0), material);

    if (mesh->VertexCount > 0) {
        // The ring: (-1, 0, 0) turned about z, with the closing point repeating
        // the first at u = 1.
        std::vector<MeshVertex> ringPoints(static_cast<size_t>(ring) + 1);
        for (int k = 0; k < ring; ++k) {
            Matrix turn;
            turn.RotateZ(-kTwoPi * static_cast<float>(k) / static_cast<float>(ring));
            ringPoints[k].position = Vec3(-1.0f, 0.0f, 0.0f).TransformCoord(turn);
            ringPoints[k].u = static_cast<float>(k) / static_cast<float>(ring);
        }
        // Copying the first position closes the ring exactly, without rounding from a full turn.
        // The extra vertex lets the last segment of four run from u = 0.75 to 1 instead of back to
        // 0.
        ringPoints[ring].position = ring > 0 ? ringPoints[0].position : Vec3(-1.0f, 0.0f, 0.0f);
        ringPoints[ring].u = 1.0f;

        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
        MeshVertex* vertices = lock.As<MeshVertex>();
        const float steps = static_cast<float>(std::max(points - 1, 1));
        for (int j = 0; j < points; ++j) {
            Vec3 d;
            if (j + 1 < points)
                d = path[j + 1] - path[j];
            else if (j > 0)
                d = path[j] - path[j - 1];
            d.NormalizeVec3();
            // Coincident path points give no direction; +z then keeps the facing target apart from
            // path[j].
            if (d.Length() < 0.000001f)
                d = Vec3(0.0f, 0.0f, 1.0f);
            float radius = 1.0f;
            // A list shorter than the path repeats its last radius: {2, 3} over four points gives
            // 2, 3, 3, 3.
            if (!radii.empty())
                radius = radii[std::min(static_cast<size_t>(j), radii.size() - 1)];
            Matrix frame;
            frame.SetDiagonal(radius, radius, 1.0f);
            Matrix facing;
            Matrix::SetFacing(facing, path[j], path[j] + d, Vec3(0.0f, 1.0f, 0.0f));
            // The radius must act on the ring in its own xy plane before the facing matrix turns
            // and places it; the other order would scale the position on the path as well.
            frame *= facing;
            const float v = static_cast<float>(j) / steps;
            for (int k = 0; k <= ring; ++k) {
                MeshVertex& vertex = vertices[j * (ring + 1) + k];
                vertex.position = ringPoints[k].position.TransformCoord(frame);
                vertex.normal = Vec3(0.0f, 0.0f, 0.0f);
                vertex.u = ringPoints[k].u;
                vertex.v = v;
            }
        }
    }

    if (mesh->IndexCount > 0) {
        MeshBufferLock<GfxIndexBuffer> lock(mesh->IndexBuffer, 0);
        uint16_t* out = lock.As<uint16_t>();
        for (int j = 0; j + 1 < points; ++j) {
            const int b = j * (ring + 1);
            for (int k = 0; k < ring; ++k) {
                const int i = b + k;
                // With 8 segments the first cell gives (0, 9, 1) and (1, 9, 10). The last cell of
                // a ring ends on the closing vertex, (7, 16, 8) and (8, 16, 17), so no index has
                // to wrap round.
                const uint16_t triangles[6] = {
                    static_cast<uint16_t>(i),
                    static_cast<uint16_t>(i + ring + 1),
                    static_cast<uint16_t>(i + 1),
                    static_cast<uint16_t>(i + 1),
                    static_cast<uint16_t>(i + ring + 1),
                    static_cast<uint16_t>(i + ring + 2),
                };
                out = std::copy(std::begin(triangles), std::end(triangles), out);
            }
        }
    }

    mesh->ComputeBounds();
    // Needs both buffers filled, since it sums triangle normals; it replaces the zeros written
    // above.
    mesh->ComputeNormals(true);
    mesh->SetSinglePart(0, 1);
    return mesh;
}
