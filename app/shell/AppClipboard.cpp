#include "app/shell/AppClipboard.h"

#include "platform/clipboard/QtClipboard.h"

AppClipboard::~AppClipboard()
{
    Clipboard* installed = Clipboard::Install(nullptr);
    if (installed != this)
        Clipboard::Install(installed);
}

bool AppClipboard::SetData(std::string_view format, const std::vector<uint8_t>& bytes)
{
    return QtClipboard::SetData(format, bytes);
}

bool AppClipboard::GetData(std::string_view format, std::vector<uint8_t>& bytes)
{
    return QtClipboard::GetData(format, bytes);
}
