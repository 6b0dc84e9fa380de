#pragma once

#include <memory>
#include <string>

class QPrinter;
class QWidget;

// The commands of the settings dialogs, plant growth, the hardiness zone maps, the background picture, printing to
// scale, page setup, the screen saver's settings and the welcome menu: one handler each, installed in the
// command-handler registry for the life of this object (the program holds one for its run; a test makes its own).
class DialogCommands
{
public:
    DialogCommands();
    ~DialogCommands();
    DialogCommands(const DialogCommands&) = delete;
    DialogCommands& operator=(const DialogCommands&) = delete;

    // The printer of the run (installed as the page setup every print starts from): page setup chooses its paper,
    // every print command prints on it.
    QPrinter& GetPrinter();
    // Starts the screen saver's settings: "screensaver --configure" from the folder; a program that does not
    // start is told (message 1100 with its path). False then.
    // What the welcome menu's result does: 0 opens a saved landscape, 1 a sample, 2 starts the Landscape Wizard
    // (nothing while it is not installed), 3 a new landscape, 5 closes the frame; -1 nothing.
    static void RunWelcomeChoice(int choice);
    static bool StartScreenSaverSettings(const std::string& folder, QWidget* parent);

private:
    struct Handlers;
    std::unique_ptr<Handlers> handlers;
};
