#pragma once

#include <string>

#include "platform/seam/Seam.h"

// How the application's windows open a landscape file as the document (a file dropped on the view, the command
// line): through the one open path of the scene, which installs itself while it exists. The default opener logs
// that there is no landscape reader and opens nothing.
class DocumentOpener : public Seam<DocumentOpener>
{
public:
    // Opens the file as the document; false when it did not open. Default: false, with a log line.
    virtual bool OpenDocumentFile(const std::string& path);
};

extern template class Seam<DocumentOpener>;
