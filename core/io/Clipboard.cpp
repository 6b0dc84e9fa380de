/*
 * Moves whole files to and from a replaceable clipboard by way of one byte vector, so a failed
 * read ends the transfer before the other side is touched.
 */
#include "core/io/Clipboard.h"

#include "core/io/FileDataStream.h"
#include "core/text/PathUtils.h"
#include "platform/fs/DiskFiles.h"
#include "platform/fs/SafeSave.h"

#include <limits>

// The header declares this instantiation extern, so the members of Seam<Clipboard> are generated
// here for the units that include it.
template class Seam<Clipboard>;

bool Clipboard::SetData(std::string_view, const std::vector<uint8_t>&)
{
    return false;
}

bool Clipboard::GetData(std::string_view, std::vector<uint8_t>&)
{
    return false;
}

// GetData is called virtually, so a subclass that overrides GetData alone gets a matching answer
// here, at the cost of a full read.
bool Clipboard::HasData(std::string_view format)
{
    std::vector<uint8_t> bytes;
    return GetData(format, bytes);
}

bool CopyFileToClipboard(std::string_view path, std::string_view format)
{
    const std::string native = NativePath(path);
    const DiskFiles::Entry info = DiskFiles::Stat(native);
    // Stream sizes are 32-bit; a larger file would otherwise be cut to its low 32 bits.
    if (info.kind != DiskFiles::Kind::File || info.size > std::numeric_limits<uint32_t>::max())
        return false;
    FileDataStream file;
    if (!file.Open(native.c_str(), "rb"))
        return false;
    const uint32_t size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    // An empty file skips the read and still goes on as an empty block.
    if (size > 0 && file.Read(bytes.data(), size) != size)
        return false;
    return Clipboard::Get().SetData(format, bytes);
}

bool PasteClipboardToFile(std::string_view path, std::string_view format)
{
    std::vector<uint8_t> bytes;
    if (!Clipboard::Get().GetData(format, bytes))
        return false;
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return false;
    // A file already at path keeps its bytes unless the new ones all arrive.
    return SafeSave::WriteFile(NativePath(path), bytes);
}
