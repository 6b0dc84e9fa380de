/*
 * Turns a line of text into a flat triangle mesh: Qt lays the text out as a path, the path is
 * flattened to polygons, and the GLU tessellator fills them. The tessellator answers through
 * callbacks that share one Collector, and vertices pass through it as indices cast to pointers.
 * The output mesh is filled only after the tessellation has ended without an error.
 */
#include "platform/text/QtGlyphMesh.h"

#include <GL/glu.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QThread>
#include <array>
#include <cmath>
#include <deque>
#include <memory>

namespace {

bool HaveGuiApplication()
{
    // A plain QCoreApplication fails this cast and counts as no application, since it brings no
    // font support.
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

QFont MakeFont(const GlyphFont& glyphFont)
{
    QFont font(QString::fromStdString(glyphFont.family));
    // Rounds to whole pixels and keeps the size above 0, as Qt requires: 12.5 becomes 13, and 0.3,
    // which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(glyphFont.pixelSize))));
    font.setBold(glyphFont.bold);
    font.setItalic(glyphFont.italic);
    // Hinting would snap the outlines to a pixel grid, which a scalable mesh does not have.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// What the tessellator's callbacks fill: every vertex it names (the outline's and those it makes where contours
// cross), and the triangles.
struct Collector
{
    // Adding to the end of a deque leaves its elements in place, so the coordinate pointers given
    // to gluTessVertex stay valid until the polygon ends, even while OnCombine adds vertices.
    std::deque<std::array<GLdouble, 3>> vertices;
    std::vector<uint32_t> triangles;
    size_t maxVertices = 0;
    bool tooMany = false;
    bool failed = false;

    // Returns the vertex's index cast to a pointer, the opaque value OnVertex later gets back: the
    // fifth vertex gives 4. At the limit nothing is stored; tooMany is set and the last index is
    // returned, so the caller still has a valid element.
    void* Add(GLdouble x, GLdouble y)
    {
        if (vertices.size() >= maxVertices) {
            tooMany = true;
            // The tessellator still needs a vertex to hand back; the mesh is dropped anyway.
            if (vertices.empty())
                vertices.push_back({0.0, 0.0, 0.0});
            return reinterpret_cast<void*>(static_cast<uintptr_t>(vertices.size() - 1));
        }
        vertices.push_back({x, y, 0.0});
        return reinterpret_cast<void*>(static_cast<uintptr_t>(vertices.size() - 1));
    }
};

void GLAPIENTRY OnBegin(GLenum) {}

// Only separate triangles come out while an edge-flag callback is set.
void GLAPIENTRY OnEdgeFlag(GLboolean) {}

void GLAPIENTRY OnVertex(void* vertex, void* data)
{
    static_cast<Collector*>(data)->triangles.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vertex)));
}

// Called where contours cross or points coincide. The source vertices and their weights are
// ignored, because a vertex here is only a position and coords already gives it.
void GLAPIENTRY OnCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    *out = static_cast<Collector*>(data)->Add(coords[0], coords[1]);
}

void GLAPIENTRY OnError(GLenum, void* data)
{
    static_cast<Collector*>(data)->failed = true;
}

struct TessDeleter
{
    void operator()(GLUtesselator* tess) const { gluDeleteTess(tess); }
};

} // namespace

// On false, height and leading keep the values the caller gave them.
bool GlyphFontMetrics(const GlyphFont& glyphFont, float& height, float& leading)
{
    if (!HaveGuiApplication())
        return false;
    const QFontMetricsF metrics(MakeFont(glyphFont));
    height = static_cast<float>(metrics.height());
    leading = static_cast<float>(metrics.leading());
    return true;
}

bool BuildGlyphMesh(std::string_view text, const GlyphFont& glyphFont, size_t maxVertices, GlyphMesh& out,
                    bool& tooMany)
{
    // Reset before the first check, so that each false return below leaves an empty mesh.
    out = GlyphMesh();
    tooMany = false;
    if (!HaveGuiApplication() || text.empty())
        return false;
    QPainterPath path;
    // The text starts at the origin, on the base line. Bytes after the first 1,048,576 (1u << 20)
    // are ignored.
    path.addText(0.0, 0.0, MakeFont(glyphFont),
                 QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min<size_t>(text.size(), 1u << 20))));
    const QList<QPolygonF> contours = path.toSubpathPolygons();
    // Every outline point is a vertex: more than the limit cannot fit.
    size_t outlinePoints = 0;
    for (const QPolygonF& contour : contours)
        outlinePoints += static_cast<size_t>(contour.size());
    if (outlinePoints > maxVertices) {
        tooMany = true;
        return false;
    }
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess)
        return false;
    Collector collector;
    collector.maxVertices = maxVertices;
    using Callback = void(GLAPIENTRY*)();
    // The _DATA kinds receive the pointer given to gluTessBeginPolygon, here the Collector, as
    // their last argument; the begin and edge-flag callbacks need no state.
    gluTessCallback(tess.get(), GLU_TESS_BEGIN, reinterpret_cast<Callback>(OnBegin));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG, reinterpret_cast<Callback>(OnEdgeFlag));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(OnVertex));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(OnCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(OnError));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // A fixed normal spares the tessellator from working one out and settles which way its
    // triangles turn, which the index reversal at the end relies on.
    gluTessNormal(tess.get(), 0.0, 0.0, 1.0);
    gluTessBeginPolygon(tess.get(), &collector);
    for (const QPolygonF& contour : contours) {
        qsizetype n = contour.size();
        // A closed subpath repeats its first point at its end.
        if (n > 1 && contour.first() == contour.last())
            --n;
        // Fewer than three points enclose no area.
        if (n < 3)
            continue;
        gluTessBeginContour(tess.get());
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF& p = contour[i];
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                continue;
            // Qt's y runs down the page; the mesh's runs up.
            void* index = collector.Add(p.x(), -p.y());
            // The address is that of the stored coordinates, not of a local variable, because it
            // must last until gluTessEndPolygon.
            gluTessVertex(tess.get(), collector.vertices[reinterpret_cast<uintptr_t>(index)].data(), index);
        }
        gluTessEndContour(tess.get());
    }
    gluTessEndPolygon(tess.get());
    // Tested before the failure flag, so that passing the limit is reported as tooMany even if the
    // tessellator also raised an error.
    if (collector.tooMany) {
        tooMany = true;
        return false;
    }
    // Text without outlines, such as spaces, ends here with no triangles.
    if (collector.failed || collector.triangles.empty() || collector.triangles.size() % 3 != 0)
        return false;
    // Vertex i takes positions 2i and 2i + 1, in the collector's order, so the collected indices
    // fit without renumbering.
    out.positions.reserve(collector.vertices.size() * 2);
    for (const auto& v : collector.vertices) {
        out.positions.push_back(static_cast<float>(v[0]));
        out.positions.push_back(static_cast<float>(v[1]));
    }
    // The tessellator winds its triangles counter-clockwise about +z; the front faces turn the other way.
    out.indices.reserve(collector.triangles.size());
    // Each triple is copied back to front: 0, 1, 2 becomes 2, 1, 0.
    for (size_t t = 0; t + 2 < collector.triangles.size(); t += 3) {
        out.indices.push_back(collector.triangles[t + 2]);
        out.indices.push_back(collector.triangles[t + 1]);
        out.indices.push_back(collector.triangles[t]);
    }
    return true;
}
