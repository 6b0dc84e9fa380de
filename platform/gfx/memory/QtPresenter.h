#pragma once

#include <memory>

#include "platform/gfx/memory/MemoryBackend.h"

// Puts the pictures a memory device presents on the screen: when the frame's window is a QWindow
// of this application, the front buffer is blitted into it through a backing store (a QImage over
// the picture drawn with a QPainter). Windowed, the picture fills the window; full screen, it is
// shown whole with its aspect kept between black bars, through the device's gamma ramp. Only the
// part of the picture the Present changed is drawn and flushed when the picture and the window
// have the same size.
//
// A window handle is only taken for a QWindow when it is one of the application's windows, so
// the plain handles of tests and of headless runs are never touched; without a GUI application,
// or away from its thread, nothing happens. A window exposed again (uncovered, re-mapped) shows
// its last picture without waiting for the next Present.
class QImage;
class QWindow;

class QtPresenter
{
public:
    QtPresenter();
    ~QtPresenter();
    QtPresenter(const QtPresenter&) = delete;
    QtPresenter& operator=(const QtPresenter&) = delete;

    // Blits the frame into its window; false when the window is not a QWindow of the application
    // or cannot be drawn into now (not exposed, empty, no picture).
    bool Present(const MemoryFrame& frame);

    // What the presenter last put into a window: a copy of the window's backing store (null
    // when it has none). Unlike a grab of the screen, other windows over it do not show.
    QImage WindowImage(GfxWindow window) const;

    // A presenter hook for a memory device, with its own presenter (and backing stores).
    static MemoryPresenter Hook();

    // Makes the backing store of a raster window at the window's size ahead of the window's first Present, which
    // takes it instead of making its own, and has a thread write each of its pages meanwhile: the store's memory is
    // new, and the first thread to write a page takes a fault for it, some 15 ms for a maximised window's store
    // that the first Present's copy would otherwise take itself. Nothing shows of it: the first Present draws the
    // whole store. Does nothing for another kind of window, one not made yet, or one with a store prepared already.
    static void PrepareFirstStore(QWindow* window);

private:
    struct Stores;
    std::unique_ptr<Stores> stores;
};
