/*
 * Appends each kept parameter to the argument list and the joined text together.
 */
#include "start/StartCommandLine.h"

StartCommandLine::StartCommandLine(std::string name) : ownName(std::move(name)) {}

void StartCommandLine::ParseParam(const std::string& parameter)
{
    // An empty own name matches nothing, so empty parameters are kept.
    if (parameter == "startapp.exe" || (!ownName.empty() && parameter == ownName))
        return;
    text += parameter;
    if (parameter.find(".exe") == std::string::npos)
        text += ' ';
    arguments.push_back(parameter);
}
