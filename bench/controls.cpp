// The skin and the skinned controls: painting a 227 x 1625 panel background with 40 controls (sliders, edits,
// check boxes, buttons) into images (goal: under 5 ms), switching the colour scheme with those controls open to the
// last repaint (goal: within one 60 Hz frame, 16.7 ms), and the relief modulation of a 1,000 x 1,000 thick frame;
// the frame's chrome (the status line, the two tab strips, two bars of 20 buttons) painted into images (goal: under
// 10 ms), and the four state pictures of 49 bar buttons built (goal: under 20 ms).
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
#include "app/controls/ButtonBar.h"
#include "app/controls/Checkbox.h"
#include "app/controls/Edit.h"
#include "app/controls/SkinDialog.h"
#include "app/controls/Slider.h"
#include "app/controls/StatusBar.h"
#include "app/controls/TabStrip.h"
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

// The bar buttons' pictures and n entries with the icons of the strip in turn.
struct BarPictures
{
    Bitmap frame{2070};
    Bitmap frameMask{2129};
    Bitmap icons{2128};
    Bitmap iconMask{2130};
};

std::vector<ButtonBar::Entry> Entries(int n)
{
    std::vector<ButtonBar::Entry> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({1200 + i, i % 56});
    return entries;
}

// The chrome of a 1000 x 700 frame: the status line, the two tab strips and two bars of 20 buttons.
struct Chrome
{
    Chrome()
        : status(&window), categories(&window, {1900, 1901, 1902, 1903, 1904}, 2052, 2050, 2049, false),
          views(&window, {2200, 2201, 2202}, 2053, 2055, 2054, true),
          addBar(&window, Entries(20), pictures.frame, pictures.frameMask, pictures.icons, pictures.iconMask, 39, false,
                 QPoint(0, 31)),
          toolBar(&window, Entries(20), pictures.frame, pictures.frameMask, pictures.icons, pictures.iconMask, 39, true,
                  QPoint(0, 73))
    {
        window.resize(1000, 900);
        status.setGeometry(0, 874, 1000, 26);
        views.move(53, 820);
        for (QWidget* part : std::initializer_list<QWidget*>{&status, &categories, &views, &addBar, &toolBar})
            part->show();
    }
    QWidget window;
    BarPictures pictures;
    StatusBar status;
    TabStrip categories;
    TabStrip views;
    ButtonBar addBar;
    ButtonBar toolBar;
};

std::unique_ptr<UISkin> skin;
std::unique_ptr<Panel> panel;
std::unique_ptr<Chrome> chrome;

void BM_PaintTheFramesChrome(benchmark::State& state)
{
    std::vector<QImage> images;
    for (QWidget* part : std::initializer_list<QWidget*>{&chrome->status, &chrome->categories, &chrome->views,
                                                         &chrome->addBar, &chrome->toolBar})
        images.emplace_back(part->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        size_t k = 0;
        for (QWidget* part : std::initializer_list<QWidget*>{&chrome->status, &chrome->categories, &chrome->views,
                                                             &chrome->addBar, &chrome->toolBar})
            part->render(&images[k++]);
        benchmark::DoNotOptimize(images.front().constBits());
    }
}

void BM_BuildTheStatePicturesOf49Buttons(benchmark::State& state)
{
    const BarPictures pictures;
    QWidget parent;
    for (auto _ : state) {
        ButtonBar bar(&parent, Entries(49), pictures.frame, pictures.frameMask, pictures.icons, pictures.iconMask, 39,
                      false, QPoint(0, 0));
        benchmark::DoNotOptimize(bar.StatePicture(48, 3).Image().constBits());
    }
}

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
BENCHMARK(BM_PaintTheFramesChrome)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTheStatePicturesOf49Buttons)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    QApplication application(argc, argv);
    QApplication::setFont(UIValues::Font());
    skin = std::make_unique<UISkin>();
    panel = std::make_unique<Panel>();
    chrome = std::make_unique<Chrome>();
    if (!panel->window.windowHandle() || !panel->window.windowHandle()->isExposed())
        std::fprintf(stderr, "The panel is not on the screen: the scheme switch measures no repaint\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    chrome.reset();
    panel.reset();
    skin.reset();
    return 0;
}
