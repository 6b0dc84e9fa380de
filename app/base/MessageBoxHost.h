#pragma once

#include <cstdint>
#include <string>

#include "platform/seam/Seam.h"

class QWidget;

// Where the program's message boxes are shown (App::MessageBox, App::ErrorBox): the interface installs its dialog,
// tests a recorder. The default host (no interface yet) logs the text and answers the button that changes nothing:
// Cancel where there is one, else No, else OK.
class MessageBoxHost : public Seam<MessageBoxHost>
{
public:
    // Shows the text (already formatted) with the type's buttons and icon (App::kMb...), owned by parent; answers
    // the pressed button (App::kId...).
    virtual int ShowMessage(const std::string& text, uint32_t type, QWidget* parent);
    // The same under a caption of its own (the program's name otherwise). Base: ShowMessage.
    virtual int ShowCaptionedMessage(const std::string& text, const std::string& caption, uint32_t type,
                                     QWidget* parent);
};

extern template class Seam<MessageBoxHost>;
