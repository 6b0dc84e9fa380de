// brellow-pack: packs data files into a ".dat" package, or lists one.
//
//   brellow-pack [--root FOLDER] PACKAGE.dat PATH...
//       Packs every file below each PATH (a file or a folder, relative to
//       FOLDER, default the current folder). Each file is stored under its
//       path relative to FOLDER in data-name form, so run it from the home
//       folder (or give it as FOLDER): "data/default" becomes the entries
//       "data\default\...".
//   brellow-pack --list PACKAGE.dat
//       Prints every entry: size, offset and name.

#include "core/io/DataPackage.h"
#include "core/io/PackageWriter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: brellow-pack [--root FOLDER] PACKAGE.dat PATH...\n"
                         "       brellow-pack --list PACKAGE.dat\n");
    return 2;
}

int List(const char* path)
{
    DataPackage package;
    const bool complete = package.Load(path);
    for (const PackageEntry& entry : package.GetEntries())
        std::printf("%10u %10u %s\n", entry.size, entry.offset, entry.name.c_str());
    if (!complete) {
        std::fprintf(stderr, "brellow-pack: %s is not a whole package\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list")
        return List(args[1].c_str());

    std::string root;
    std::size_t next = 0;
    if (args.size() >= 2 && args[0] == "--root") {
        root = args[1];
        next = 2;
    }
    if (args.size() < next + 2 || args[next].rfind("--", 0) == 0)
        return Usage();
    const std::string output = args[next];

    PackageWriter writer;
    std::string error;
    for (std::size_t i = next + 1; i < args.size(); ++i) {
        if (!writer.AddTree(root, args[i], &error)) {
            std::fprintf(stderr, "brellow-pack: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writer.Write(output, &error)) {
        std::fprintf(stderr, "brellow-pack: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu files\n", output.c_str(), writer.Count());
    return 0;
}
