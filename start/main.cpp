// start: the launcher between the user's shortcut and brellow. Checks OpenGL 3.3, then opens the
// program its parameters name ("start brellow [arguments]").

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "platform/process/Process.h"
#include "platform/process/Spawn.h"
#include "start/Launcher.h"
#include "start/OpenGlProbe.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    // Copied before QApplication is made, because it removes the options it knows from argc and
    // argv; a "-style" meant for the program would otherwise be lost.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const std::string programPath = Process::ProgramPath();
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path becomes the
    // name.
    const std::string ownName = programPath.substr(programPath.rfind('/') + 1);

    std::string why;
    std::unique_ptr<QApplication> application;
    // On failure the pointer stays null, which the services below take as having no display.
    if (OpenGlProbe::DisplayReachable(&why))
        application = std::make_unique<QApplication>(argc, argv);

    Launcher::Services services;
    services.probe = [&] {
        // With no application the probe is skipped, so why still holds the reason from
        // DisplayReachable when it is printed.
        const bool passed = application && OpenGlProbe::Probe(&why);
        if (!passed)
            std::fprintf(stderr, "start: %s\n", why.c_str());
        return passed;
    };
    services.ask = [&](const std::string& caption, const std::string& text) {
        if (!application) {
            // Nothing can be asked without a display.
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            // Counts as No.
            return false;
        }
        // Any result other than Yes, such as closing the box, counts as No.
        return QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    services.tell = [&](const std::string& caption, const std::string& text) {
        if (!application) {
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            return;
        }
        QMessageBox::warning(nullptr, QString::fromStdString(caption), QString::fromStdString(text));
    };
    services.start = [](const std::vector<std::string>& program) { return Spawn::Start(program); };
    // Two separate elements, so a target with blanks stays one argument.
    services.open = [](const std::string& target) { return Spawn::Start({"xdg-open", target}); };
    return Launcher::Run(arguments, Process::ProgramFolder(), ownName, BRELLOW_SUPPORT_ADDRESS, services);
}
