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

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
