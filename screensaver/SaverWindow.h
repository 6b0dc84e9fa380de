#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QRasterWindow>

#include "screensaver/MovieSaver.h"

class QTimer;

// The screen saver's window, as an X screen-saver hack has it: inside the window the screen-saver
// daemon names (the "-window-id" argument, else the XSCREENSAVER_WINDOW environment value), or, run
// on its own, a full-screen window of its own that any key or click closes. It shows the picture of
// its MovieSaver and polls it every 10 ms.
class SaverWindow : public QRasterWindow
{
public:
    // The window the arguments or the environment name (0: none). The value is decimal or "0x"
    // hexadecimal.
    static uintptr_t HostWindow(const std::vector<std::string>& arguments);

    // A window inside host (0: its own full-screen window). clock gives milliseconds (tests step
    // it); null: the time since the window was made.
    SaverWindow(std::unique_ptr<MovieSaver> saver, uintptr_t host, std::function<int64_t()> clock = {});
    ~SaverWindow() override;

    // Shows the window and starts the saver.
    void Begin();
    // One tick of the timer (tests call it after stepping the clock).
    void Tick();

    MovieSaver& GetSaver() { return *saver; }
    QWindow* GetHost() const { return host; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Takes the size of the host window.
    void FollowHost();

    std::unique_ptr<MovieSaver> saver;
    QWindow* host = nullptr;
    uintptr_t hostId = 0;
    uint64_t ticks = 0;
    std::function<int64_t()> clock;
    QTimer* timer = nullptr;
    bool hidingCursor = false;
};
