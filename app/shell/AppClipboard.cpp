/*
 * Forwards each clipboard call unchanged to the static QtClipboard functions and returns their
 * answer, keeping no state of its own.
 */
#include "app/shell/AppClipboard.h"

#include "platform/clipboard/QtClipboard.h"

bool AppClipboard::SetData(std::string_view format, const std::vector<uint8_t>& bytes)
{
    return QtClipboard::SetData(format, bytes);
}

bool AppClipboard::GetData(std::string_view format, std::vector<uint8_t>& bytes)
{
    return QtClipboard::GetData(format, bytes);
}

bool AppClipboard::HasData(std::string_view format)
{
    return QtClipboard::HasData(format);
}
