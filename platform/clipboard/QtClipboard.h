#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The desktop's clipboard through QClipboard: one block of bytes under a MIME type, held in memory (no file is
// written on the way). Other programs, and other running copies of ours, see the bytes under the same type; the
// window system keeps offering them while this program runs. Needs the Qt GUI application; without one every
// call fails.
class QtClipboard
{
public:
    // Empties the clipboard and puts bytes on it under the type; false without a GUI application.
    static bool SetData(std::string_view type, const std::vector<uint8_t>& bytes);
    // The bytes the clipboard holds under the type; false when it holds none or there is no GUI application.
    static bool GetData(std::string_view type, std::vector<uint8_t>& bytes);
    // Whether the clipboard holds bytes under the type, without fetching them. The answer is kept until the
    // clipboard tells of a change (a copy of ours or another program taking the clipboard): asking the window
    // system costs a round trip to the clipboard's owner, and the program asks on every update of its commands.
    static bool HasData(std::string_view type);
};
