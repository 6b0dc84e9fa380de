#pragma once

#include <string>

#include "platform/seam/Seam.h"

// The text the edit fields paste: the desktop's clipboard (QClipboard) by default; tests install their own, also
// one that cannot be had.
class TextClipboard : public Seam<TextClipboard>
{
public:
    // The clipboard's text (UTF-8); false when the clipboard cannot be had or holds no text.
    virtual bool GetText(std::string& text);
};

extern template class Seam<TextClipboard>;
