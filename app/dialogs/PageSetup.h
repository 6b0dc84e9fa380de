#pragma once

#include <memory>

#include "platform/seam/Seam.h"

class QPrinter;

// The page setup of the run: the one printer whose paper, orientation and margins File > Print Setup edits and
// from which every print starts (the view's picture, a screen shot, printing to scale, the material list), so what
// the user set up holds for each of them and the output chosen last (a printer or a PDF file) is offered again. The
// program's dialog commands install theirs for the run; without one, a printer of the defaults is made on first use.
class PageSetup : public Seam<PageSetup>
{
public:
    PageSetup();
    ~PageSetup() override;

    virtual QPrinter& Printer();

private:
    std::unique_ptr<QPrinter> own;
};

extern template class Seam<PageSetup>;
