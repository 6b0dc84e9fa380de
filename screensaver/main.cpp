// screensaver: plays the walkthrough movies as an X screen-saver hack. It draws into the window the
// screen-saver daemon names ("-window-id ID" or XSCREENSAVER_WINDOW), or into a full-screen window
// of its own; "--configure" opens its settings dialog instead.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "platform/settings/QtSettingsStore.h"
#include "screensaver/MovieSaver.h"
#include "screensaver/SaverSettingsDialog.h"
#include "screensaver/SaverWindow.h"

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    QApplication application(argc, argv);
    QtSettingsStore store;
    for (const std::string& argument : arguments) {
        if (argument == "--configure" || argument == "-configure") {
            SaverSettingsDialog dialog(store);
            return dialog.exec() == QDialog::Accepted ? 0 : 1;
        }
    }
    std::srand(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    auto saver = std::make_unique<MovieSaver>(SaverSettings::Load(store), MovieSaver::Options{});
    SaverWindow window(std::move(saver), SaverWindow::HostWindow(arguments));
    window.Begin();
    return application.exec();
}
