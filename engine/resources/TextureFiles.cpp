/*
 * Brings outside pictures into the data tree and gathers numbered animation frames, with every
 * texture coming from Resources::GetTexture. An import checks the path, finds the source, copies
 * it and only then asks for the texture by its absolute destination path. It adds no reference of
 * its own, while a sequence adds one per list entry, which ReleaseTextureList gives back.
 */
#include "engine/resources/TextureFiles.h"

#include <cstdio>
#include <string>

#include "core/text/PathUtils.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/fs/DiskFiles.h"

namespace {

// The last component of a path after either separator.
std::string_view LastComponent(std::string_view path)
{
    // "a/b\c.jpg" gives "c.jpg"; a path ending in a separator gives an empty name.
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool FileExists(const std::string& path)
{
    return DiskFiles::IsFile(NativePath(MakeAbsolutePath(path)));
}

constexpr std::string_view kFrameToken = "%02d";
// A frame number beyond this ends a sequence whatever the files say.
constexpr int kMaxFrames = 10000;

} // namespace

Texture* ImportDataFile(std::string_view path, std::string_view sourceFolder, std::string_view destFolder,
                        std::string_view namePrefix)
{
    if (FileKindOfPath(path) != FileKindPicture)
        return nullptr;
    const std::string_view fileName = LastComponent(path);
    if (fileName.empty() || fileName == "." || fileName == "..")
        return nullptr;

    std::string source(path);
    if (!FileExists(source)) {
        // Plain concatenation: sourceFolder must end in a separator, and so must destFolder below.
        source = std::string(sourceFolder) + std::string(fileName);
        if (!FileExists(source))
            return nullptr;
    }
    MakeDirectories(MakeAbsolutePath(destFolder));
    const std::string destination =
        MakeAbsolutePath(std::string(destFolder) + std::string(namePrefix) + std::string(fileName));
    const std::string nativeDestination = NativePath(destination);
    DiskFiles::CopyFile(NativePath(MakeAbsolutePath(source)), nativeDestination);
    DiskFiles::Touch(nativeDestination);
    return Resources::GetTexture(destination);
}

void LoadTextureSequence(std::string_view name, std::vector<Texture*>& textures)
{
    ReleaseTextureList(textures);
    const size_t token = name.find(kFrameToken);
    if (token == std::string_view::npos) {
        Texture* texture = Resources::GetTexture(name);
        texture->AddRef();
        textures.push_back(texture);
        return;
    }
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", frame);
        // Only the first token is replaced: "fire%02d.tga" gives "fire07.tga" for frame 7 and
        // "fire100.tga" for frame 100, as two digits is a minimum width.
        const std::string frameName =
            std::string(name.substr(0, token)) + number + std::string(name.substr(token + kFrameToken.size()));
        Texture* texture = Resources::GetTexture(frameName);
        // FromFile is settled by loading, so the texture must be used before the flag is tested.
        texture->Use();
        if (!texture->IsFromFile())
            break;
        texture->AddRef();
        textures.push_back(texture);
    }
    if (textures.empty()) {
        Texture* fallback = Resources::GetTexture("default.tga");
        fallback->AddRef();
        textures.push_back(fallback);
    }
}

void ReleaseTextureList(std::vector<Texture*>& textures)
{
    for (Texture* texture : textures)
        texture->Release();
    // Emptying the list keeps a second call from releasing the same references again.
    textures.clear();
}
