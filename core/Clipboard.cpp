/*
 * Holds the process-wide clipboard pointer and moves whole files to and from it as bytes of a
 * named format. Both transfers go through Clipboard::Get and fail when nothing is installed. Sizes
 * are held to 32 bits, the width the file stream counts in.
 */
#include "core/Clipboard.h"

#include "core/FileDataStream.h"
#include "core/PathUtils.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>

namespace {

Clipboard* g_clipboard = nullptr;

} // namespace

Clipboard::~Clipboard() = default;

Clipboard* Clipboard::Get()
{
    return g_clipboard;
}

// Ownership is not taken: the caller keeps the object alive while it is installed, and can put the
// returned one back later.
Clipboard* Clipboard::Install(Clipboard* clipboard)
{
    Clipboard* previous = g_clipboard;
    g_clipboard = clipboard;
    return previous;
}

bool CopyFileToClipboard(std::string_view path, std::string_view format)
{
    const std::string native = NativePath(path);
    struct stat info{};
    if (::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > std::numeric_limits<uint32_t>::max())
        return false;
    FileDataStream file;
    if (!file.Open(native.c_str(), "rb"))
        return false;
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    if (size > 0 && file.Read(bytes.data(), size) != size)
        return false;
    Clipboard* clipboard = Clipboard::Get();
    return clipboard && clipboard->SetData(format, bytes);
}

bool PasteClipboardToFile(std::string_view path, std::string_view format)
{
    Clipboard* clipboard = Clipboard::Get();
    std::vector<uint8_t> bytes;
    // The data is fetched before the file is opened, because "wb" empties an existing file; a
    // missing format leaves that file as it was.
    if (!clipboard || !clipboard->GetData(format, bytes))
        return false;
    const std::string native = NativePath(path);
    FileDataStream file;
    if (!file.Open(native.c_str(), "wb"))
        return false;
    // The cast may wrap, so the full size is tested before this value is used for writing.
    const auto size = static_cast<uint32_t>(bytes.size());
    bool ok = bytes.size() <= std::numeric_limits<uint32_t>::max() &&
              (size == 0 || file.Write(bytes.data(), size) == size);
    // The data must reach the disk: a failed close loses it too.
    file.Close();
    if (ok) {
        struct stat info{};
        ok = ::stat(native.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) == bytes.size();
    }
    if (!ok)
        std::remove(native.c_str());
    return ok;
}
