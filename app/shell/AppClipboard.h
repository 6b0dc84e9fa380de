#pragma once

#include "core/io/Clipboard.h"

// The program's clipboard: the desktop's, through the platform's Qt clipboard. Start-up installs it; while it is
// installed, copy and paste reach other programs and other running copies.
class AppClipboard : public Clipboard
{
public:
    bool SetData(std::string_view format, const std::vector<uint8_t>& bytes) override;
    bool GetData(std::string_view format, std::vector<uint8_t>& bytes) override;
    bool HasData(std::string_view format) override;
};
