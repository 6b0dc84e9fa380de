#include "app/dialogs/ImportPictureFile.h"

#include <filesystem>
#include <fstream>
#include <string>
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
// Beyond this many copies of one name the folder is not one a user keeps by hand.
constexpr int kMostCopies = 10000;

// The folder's data name with forward slashes, under the home folder.
std::string HomePathOf(std::string_view folder)
{
    std::string path = HomeFolder();
    for (const char c : folder)
        path += c == '\\' ? '/' : c;
    return path;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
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
    // An import never writes over an earlier copy of another picture: landscapes saved with that copy would change.
    // The copy takes the first free name of "name (2).ext", "name (3).ext", ...; a copy holding these very bytes
    // (or the chosen file itself) is used as it is.
    const std::string fileName = FileNameOfPath(path);
    const std::string::size_type dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
    const std::string extension = stem.size() == fileName.size() ? std::string() : fileName.substr(stem.size());
    const std::string home = HomePathOf(folder);
    SceneShellWaitCursor wait;
    std::string chosen = fileName;
    std::string target = home + chosen;
    bool kept = false;
    for (int copy = 2;; ++copy) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(target, error);
        if (!std::filesystem::exists(status))
            break;
        if (std::filesystem::is_regular_file(status)) {
            std::vector<uint8_t> held;
            if (std::filesystem::equivalent(std::filesystem::path(path), std::filesystem::path(target), error) ||
                (ReadBytes(target, held) && held == bytes)) {
                kept = true;
                break;
            }
        }
        if (copy > kMostCopies) {
            App::Log("Picture import: no free name for %s in %s", fileName.c_str(), home.c_str());
            App::MessageBox(kWriteErrorMessage, target.c_str(), kErrorBox, parent);
            return {};
        }
        chosen = stem + " (" + std::to_string(copy) + ")" + extension;
        target = home + chosen;
    }
    const std::string name = std::string(folder) + chosen;
    // Any new copy goes under a temporary name and takes its own only once it is whole.
    if (!kept) {
        MakeDirectories(home);
        std::string why;
        if (!SafeSave::WriteFile(target, bytes, &why, SafeSave::Target::OwnFile)) {
            App::Log("Picture import: cannot write %s: %s", target.c_str(), why.c_str());
            App::MessageBox(kWriteErrorMessage, target.c_str(), kErrorBox, parent);
            return {};
        }
    }
    if (ResourceRegistry* textures = Resources::Get().GetRegistry(Resources::RegistryKind::Textures))
        if (Resource* loaded = textures->Find(name))
            loaded->ForceUnload();
    if (ResourceRegistry* previews = Resources::Get().GetRegistry(Resources::RegistryKind::Previews))
        static_cast<PreviewCache*>(previews)->Refresh(name);
    return name;
}
