/*
 * The default implementation makes a high-resolution printer on the first call and reuses it
 * afterwards.
 */
#include "app/dialogs/PageSetup.h"

#include <QPrinter>

template class Seam<PageSetup>;

PageSetup::PageSetup() = default;

PageSetup::~PageSetup() = default;

QPrinter& PageSetup::Printer()
{
    if (!own)
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *own;
}
