/*
 * Fallback document opening: logs the path and answers false, opening nothing.
 */
#include "app/base/DocumentOpener.h"

#include "core/base/Program.h"

// Explicitly instantiates the template's members here.
template class Seam<DocumentOpener>;

bool DocumentOpener::OpenDocumentFile(const std::string& path)
{
    Program::Log("No landscape reader to open %s", path.c_str());
    return false;
}
