/*
 * Answers message boxes without showing any; the captioned form forwards to ShowMessage, so a host
 * overriding only that serves both.
 */
#include "app/base/MessageBoxHost.h"

#include "app/base/App.h"
#include "core/base/Program.h"

template class Seam<MessageBoxHost>;

int MessageBoxHost::ShowCaptionedMessage(const std::string& text, const std::string&, uint32_t type, QWidget* parent)
{
    return ShowMessage(text, type, parent);
}

int MessageBoxHost::ShowMessage(const std::string& text, uint32_t type, QWidget*)
{
    Program::Log("%s", text.c_str());
    // Only the low four bits choose the answer; flags above them are ignored.
    switch (type & 0x0Fu) {
    case App::kMbOkCancel:
    case App::kMbYesNoCancel:
        return App::kIdCancel;
    case App::kMbYesNo:
        return App::kIdNo;
    default:
        return App::kIdOk;
    }
}
