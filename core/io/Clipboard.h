#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/seam/Seam.h"

// The system clipboard as the program's file transfers see it: one block of
// bytes per format (a MIME type, "application/x-brellow-tavik-by-quillmoor-202"
// for objects). The GUI layer installs the real one; tests install their own.
// Until then the default clipboard cannot be had: every transfer fails.
class Clipboard : public Seam<Clipboard>
{
public:
    // Empties the clipboard and puts bytes on it under format; false when the
    // clipboard cannot be had (the default).
    virtual bool SetData(std::string_view format, const std::vector<uint8_t>& bytes);
    // The bytes held under format; false when there are none or the clipboard
    // cannot be had (the default).
    virtual bool GetData(std::string_view format, std::vector<uint8_t>& bytes);
    // Whether the clipboard holds bytes under format, without handing them over; false when it cannot be had. The
    // default reads them.
    virtual bool HasData(std::string_view format);
};

extern template class Seam<Clipboard>;

// Reads the whole file (binary) and puts it on the clipboard under format.
// False when the file does not open or is not read whole, or the clipboard
// cannot be had (the clipboard is then left untouched).
bool CopyFileToClipboard(std::string_view path, std::string_view format);
// Writes the clipboard's block of format to path (a safe save: a temporary
// file beside it renamed over it). False when there is no such block, the
// clipboard cannot be had or the file cannot be written whole; a file already
// at path then keeps its old bytes, and no file is left behind otherwise.
bool PasteClipboardToFile(std::string_view path, std::string_view format);
