/*
 * Copies a picture into an import folder and makes the program's loaded texture and preview follow
 * it. The source is read whole into memory and recognised as a picture before anything is written,
 * so a refused file changes neither the folder nor the registries. The refresh comes last, once
 * the target holds the new bytes.
 */
#include "app/dialogs/ImportPictureFile.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/base/App.h"
#include "app/document/SceneShell.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "core/text/PathUtils.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Resources.h"
#include "platform/fs/SafeSave.h"
#include "platform/gfx/GfxResult.h"
#include "platform/gfx/codecs/ImageCodec.h"

namespace {

constexpr int kNotAPictureMessage = 3526;
constexpr int kWriteErrorMessage = 1101;
constexpr uint32_t kErrorBox = 0x10;

// The folder's data name with forward slashes, under the home folder.
std::string HomePathOf(std::string_view folder)
{
    // The parts are joined without adding a separator, so folder has to end in one:
    // "data\\picture\\imported\\" becomes "data/picture/imported/" and the file name follows
    // directly.
    std::string path = HomeFolder();
    for (const char c : folder)
        path += c == '\\' ? '/' : c;
    return path;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    // Opened at its end so that tellg gives the size; an empty file and a failed tellg (-1) are
    // both refused below.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = static_cast<std::streamoff>(file.tellg());
    if (size <= 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(reinterpret_cast<char*>(bytes.data()), size));
}

} // namespace

std::string ImportPictureFile(const std::string& path, std::string_view folder, QWidget* parent)
{
    std::vector<uint8_t> bytes;
    ImageInfo info;
    if (!ReadBytes(path, bytes) || bytes.empty() || GfxFailed(ImageCodec::GetInfo(bytes.data(), bytes.size(), info)) ||
        info.Width == 0 || info.Height == 0) {
        App::MessageBox(kNotAPictureMessage, path.c_str(), kErrorBox, parent);
        return {};
    }
    const std::string fileName = FileNameOfPath(path);
    const std::string target = HomePathOf(folder) + fileName;
    // Unlike target, the data name keeps the folder's backslashes; the registries are searched
    // with this form and the caller gets it back.
    const std::string name = std::string(folder) + fileName;
    SceneShellWaitCursor wait;
    std::error_code error;
    // exists comes first because equivalent reports an error for a missing file. Comparing the
    // files rather than the path texts also recognises the copy through a link or another
    // spelling. With the error_code forms a failure counts as "not the same" instead of throwing.
    const bool same = std::filesystem::exists(target, error) &&
                      std::filesystem::equivalent(std::filesystem::path(path), std::filesystem::path(target), error);
    // The copy that already is the file is left as it is; any other copy goes under a temporary name and replaces
    // the old one only once it is whole.
    if (!same) {
        MakeDirectories(HomePathOf(folder));
        std::string why;
        if (!SafeSave::WriteFile(target, bytes, &why, SafeSave::Target::OwnFile)) {
            App::Log("Picture import: cannot write %s: %s", target.c_str(), why.c_str());
            App::MessageBox(kWriteErrorMessage, target.c_str(), kErrorBox, parent);
            return {};
        }
    }
    // Done even when nothing was written, so an imported copy edited in place and chosen again is
    // also read anew.
    if (ResourceRegistry* textures = Resources::Get().GetRegistry(Resources::RegistryKind::Textures))
        if (Resource* loaded = textures->Find(name))
            loaded->ForceUnload();
    if (ResourceRegistry* previews = Resources::Get().GetRegistry(Resources::RegistryKind::Previews))
        static_cast<PreviewCache*>(previews)->Refresh(name);
    return name;
}
