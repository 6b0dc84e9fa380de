// The structures and annotations of the plan, on the default lot:
// - a two-line text label of 200 characters built (the glyph outlines of both lines filled and laid out). Goal: under
//   50 ms. The counter "tessellator_share" is the part of the build the GLU tessellator takes: the glyph meshes'
//   time less the time Qt takes to give the same lines' outlines, over the whole build.
// - one frame on the software device at 1024 x 768 seen from above the lot, arg 0 without annotations (the
//   reference), arg 1 with 50 dimension chains and 50 labels; the counter "ratio" is the frame's time over the
//   reference's.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "bench/BenchLot.h"
#include "core/math/ViewMatrix.h"
#include "engine/soft/SwDevice.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "platform/text/FontFamilies.h"
#include "platform/text/QtGlyphMesh.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

const std::string kFirstLine =
    "Front gardens: raised beds of lavender, rosemary, sage and thyme along the whole sunny south wall, ";
const std::string kSecondLine =
    "then the wide gravel path down to the pond, the oak bench under the old maple and a small herb spiral";

class Lot : public SceneLot
{
public:
    Lot() : SceneLot({.engine = true})
    {
        if (Open()) {
            if (App::Get().GetFontFamilies().empty())
                ListFontFamilies(App::Get().GetFontFamilies());
            Dimension::InitClass();
            Text::InitClass();
            scene->Update();
        }
    }
    void Frame()
    {
        ViewMatrix camera;
        const Vec3 eye(1344, 2600, 1300);
        camera.LookAt(eye, Vec3(1344, 0, 1344), Vec3(0, 0, 1));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        device->BeginScene();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        context.eye = eye;
        scene->DrawScene(context);
        device->EndScene(context);
        device->WaitForFrame();
    }
};

void BM_TwoLineLabelBuild(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    const std::string text = kFirstLine + "\n" + kSecondLine;
    auto* label = static_cast<Text*>(App::Get().CreateObject(ClassIds::Text));
    label->Init(Vec3(600, 0, 600), text, Text::DefaultFontIndex(), 0, Text::kDefaultColor, 24.0f, 0.0f, 0);
    if (label->GetModel()->GetRootNode()->children.GetCount() != 2) {
        state.SkipWithError("the label has no glyphs (no GUI application?)");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        label->BuildMeshes();
        benchmark::DoNotOptimize(label->GetModel());
    }
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    // The same lines' glyph meshes alone, and Qt's outlines alone.
    GlyphFont font;
    font.family = Text::FamilyOf(Text::DefaultFontIndex());
    font.pixelSize = Text::kGlyphSize;
    constexpr int kRounds = 20;
    const auto meshes = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (const std::string& line : {kFirstLine, kSecondLine}) {
            GlyphMesh mesh;
            bool tooMany = false;
            BuildGlyphMesh(line, font, Text::kMaxLineVertices, mesh, tooMany);
            benchmark::DoNotOptimize(mesh.indices.data());
        }
    const double meshTime = Seconds(std::chrono::steady_clock::now() - meshes) / kRounds;
    QFont qfont(QString::fromStdString(font.family));
    qfont.setPixelSize(static_cast<int>(font.pixelSize));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    const auto outlines = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        for (const std::string& line : {kFirstLine, kSecondLine}) {
            QPainterPath path;
            path.addText(0.0, 0.0, qfont, QString::fromStdString(line));
            benchmark::DoNotOptimize(path.toSubpathPolygons().size());
        }
    const double outlineTime = Seconds(std::chrono::steady_clock::now() - outlines) / kRounds;
    state.counters["characters"] = static_cast<double>(text.size() - 1);
    state.counters["tessellator_share"] = std::max(0.0, meshTime - outlineTime) / each;
    state.counters["glyph_mesh_share"] = meshTime / each;
}
BENCHMARK(BM_TwoLineLabelBuild)->Unit(benchmark::kMillisecond);

// Arg 0: the lot alone (the reference); arg 1: with 50 dimension chains and 50 two-line labels over it.
void BM_AnnotationsFrame(benchmark::State& state)
{
    Lot lot;
    if (!lot.ok) {
        state.SkipWithError("no software device");
        return;
    }
    if (state.range(0) == 1) {
        for (int i = 0; i < 50; ++i) {
            const float x = 200.0f + 45.0f * static_cast<float>(i % 10) * 5.0f;
            const float z = 200.0f + 45.0f * static_cast<float>(i / 10) * 5.0f;
            auto* chain = static_cast<Dimension*>(App::Get().CreateObject(ClassIds::Dimension));
            Vec3List points;
            for (const Vec3& p : {Vec3(x, 0, z), Vec3(x + 150, 0, z), Vec3(x + 150, 0, z + 90), Vec3(x, 0, z + 90)})
                points.PushBack(p);
            chain->Init(points, Dimension::kDefaultLineColor, 48.0f);
            lot.scene->AddObject(chain);
            auto* label = static_cast<Text*>(App::Get().CreateObject(ClassIds::Text));
            label->Init(Vec3(x + 10, 0, z + 40), "Bed " + std::to_string(i) + "\nroses", Text::DefaultFontIndex(), 0,
                        Text::kDefaultColor, 24.0f, 0.0f, 0);
            lot.scene->AddObject(label);
        }
        lot.scene->CommitChanges(false);
    }
    lot.scene->Update();
    // Warm frames only: the first one loads and prepares what the frames draw.
    lot.Frame();
    static double reference = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        lot.Frame();
    const double each = Seconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    if (state.range(0) == 0)
        reference = each;
    else if (reference > 0.0)
        state.counters["ratio"] = each / reference;
}
BENCHMARK(BM_AnnotationsFrame)->ArgName("annotations")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

// The labels' glyphs need Qt's GUI application (offscreen unless a platform is set).
int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    return RunBenchmarks(argc, argv);
}
