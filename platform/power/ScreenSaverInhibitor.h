#pragma once

// What keeps the desktop from starting its screen saver or switching the
// display off while something on screen must go on running unattended (the
// walkthrough, the finishing of a recorded movie). The power-save guard asks
// for one hold at a time: Inhibit and Uninhibit come in pairs.
class ScreenSaverInhibitor
{
public:
    ScreenSaverInhibitor() = default;
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;
    virtual ~ScreenSaverInhibitor();

    // Keeps the screen saver and the display's power saving off, where the
    // desktop answers; nothing happens where nothing answers.
    virtual void Inhibit() = 0;
    // Gives the hold of Inhibit back.
    virtual void Uninhibit() = 0;
};
