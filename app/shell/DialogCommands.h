#pragma once

#include <memory>
#include <string>

class QPrinter;
class QWidget;

// The commands of the settings dialogs, the background picture, printing to scale, page setup, the screen saver's
// settings and the welcome menu: one handler each, installed in the command-handler registry for the life of this
// object (the program holds one for its run; a test makes its own).
class DialogCommands
{
public:
    DialogCommands();
    ~DialogCommands();
    DialogCommands(const DialogCommands&) = delete;
    DialogCommands& operator=(const DialogCommands&) = delete;

    // The printer of the run: page setup chooses its paper, printing to scale prints on it.
    QPrinter& GetPrinter();
    // Starts the screen saver's settings: "screensaver --configure" from the folder; a program that does not
    // start is told (message 1100 with its path). False then.
    static bool StartScreenSaverSettings(const std::string& folder, QWidget* parent);

private:
    struct Handlers;
    std::unique_ptr<Handlers> handlers;
};
