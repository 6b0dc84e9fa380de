// brellow-scenes: renders the device scenes on the software device into PNG
// files named as their golden pictures ("software-<scene>.png"), for a look
// at them and for scripts/bless-goldens.
//
// Usage: brellow-scenes [--out FOLDER] [--list] [SCENE...]
//   --out FOLDER  where the pictures go (default: the current folder)
//   --list        prints the scene names and ends
//   SCENE         only these scenes (default: all)
//
// The scenes are the test suite's own (testkit/), built into this
// program from their sources, so the pictures are the ones the tests compare.
// The overlay text is painted through Qt, so the program makes a Qt GUI
// application: on the display when there is one (scripts/bless-goldens runs it
// on the tests' display), else on Qt's off-screen platform.

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "testkit/DeviceScenes.h"
#include "testkit/EngineState.h"
#include "testkit/GoldenImages.h"
#include "testkit/SoftSceneRunner.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");
    std::string folder = ".";
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            folder = argv[++i];
        } else if (arg == "--list") {
            for (const DeviceScene& scene : DeviceScenes())
                std::printf("%s\n", scene.name);
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("Usage: brellow-scenes [--out FOLDER] [--list] [SCENE...]\n");
            return 0;
        } else {
            wanted.push_back(arg);
        }
    }

    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    std::setlocale(LC_NUMERIC, "C");

    int failures = 0;
    int written = 0;
    for (const DeviceScene& scene : DeviceScenes()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), scene.name) == wanted.end())
            continue;
        ResetEngineState();
        const Image32 picture = RenderSceneOnSoftwareDevice(scene);
        const std::string path = folder + "/" + GoldenFileName(kSoftwareDeviceName, scene);
        if (picture.IsEmpty() || !WritePng(path, picture)) {
            std::fprintf(stderr, "%s: no picture\n", scene.name);
            ++failures;
            continue;
        }
        std::printf("%s\n", path.c_str());
        ++written;
    }
    if (written == 0 && failures == 0) {
        std::fprintf(stderr, "no scene of that name (see --list)\n");
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
