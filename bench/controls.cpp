// The skin and the skinned controls: painting a 227 x 1625 panel background with 40 controls (sliders, edits,
// check boxes, buttons) into images (goal: under 5 ms), switching the colour scheme with those controls open to the
// last repaint (goal: within one 60 Hz frame, 16.7 ms), and the relief modulation of a 1,000 x 1,000 thick frame.
// Run it on a display (under Xvfb: `xvfb-run -a build/test/bench/bench_controls`).

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWindow>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/Edit.h"
#include "app/controls/SkinDialog.h"
#include "app/controls/Slider.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

namespace {

// The panel: a column 227 x 1625 with ten of each control, open on the screen.
struct Panel
{
    Panel()
    {
        window.setFixedSize(227, 1625);
        for (int i = 0; i < 10; ++i) {
            const int y = 8 + i * 160;
            (new Slider(&window))->Create(&window, QRect(8, y, 211, 18), 100 + i);
            (new Edit(&window))->Create(&window, QRect(8, y + 30, 211, 20), 200 + i, QStringLiteral("12.5"));
            (new Checkbox(&window))->Create(&window, QRect(8, y + 60, 211, 16), 300 + i, QStringLiteral("Visible"));
            (new Button(false, &window))->Create(&window, QRect(8, y + 90, 100, 24), 400 + i, QStringLiteral("Apply"));
        }
        window.show();
        // On the screen before anything is measured: a window not yet exposed paints nothing.
        for (int i = 0; i < 500 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        QCoreApplication::processEvents();
    }
    SkinDialog window;
};

std::unique_ptr<UISkin> skin;
std::unique_ptr<Panel> panel;

void BM_PaintPanelWithFortyControls(benchmark::State& state)
{
    QImage image(227, 1625, QImage::Format_RGB32);
    for (auto _ : state) {
        panel->window.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_SwitchSchemeToTheLastRepaint(benchmark::State& state)
{
    int scheme = 0;
    for (auto _ : state) {
        skin->SetColorScheme(scheme);
        // Every control asked to repaint paints now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        scheme = (scheme + 1) % 8;
    }
}

void BM_ReliefModulationOfAThousandSquareFrame(benchmark::State& state)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        skin->DrawFrame(painter, image.rect(), QPoint(0, 0), UISkin::kWholeFrame);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_PaintPanelWithFortyControls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchSchemeToTheLastRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReliefModulationOfAThousandSquareFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    QApplication::setFont(UIValues::Font());
    skin = std::make_unique<UISkin>();
    panel = std::make_unique<Panel>();
    if (!panel->window.windowHandle() || !panel->window.windowHandle()->isExposed())
        std::fprintf(stderr, "The panel is not on the screen: the scheme switch measures no repaint\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    panel.reset();
    skin.reset();
    return 0;
}
