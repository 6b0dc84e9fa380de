/*
 * Turns argv into the fields of an App::CommandLine: Parse walks the arguments, ParseArgument
 * tells flags from parameters and strips the prefix, and ParseParam sets the matching field. Only
 * the text is reset, so a flag once set stays on and the last matching file wins.
 */
#include "app/shell/AppCommandLineInfo.h"

#include "core/text/TextUtils.h"

namespace {

constexpr std::string_view kLandscapeExtension = ".qdt";

bool IsFlagName(std::string_view name)
{
    return EqualsNoCase(name, "software") || EqualsNoCase(name, "window") || EqualsNoCase(name, "fps");
}

} // namespace

void AppCommandLineInfo::Parse(int argc, char** argv)
{
    target.text.clear();
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (!target.text.empty())
            target.text += ' ';
        target.text += argv[i];
        ParseArgument(argv[i]);
    }
}

void AppCommandLineInfo::ParseArgument(std::string_view argument)
{
    if (!argument.empty() && argument.front() == '-') {
        // The size test keeps a lone "-" from being read past its end; it becomes an empty flag,
        // which matches no name.
        argument.remove_prefix(argument.size() > 1 && argument[1] == '-' ? 2 : 1);
        ParseParam(argument, true);
        return;
    }
    if (!argument.empty() && argument.front() == '/' && IsFlagName(argument.substr(1))) {
        ParseParam(argument.substr(1), true);
        return;
    }
    ParseParam(argument, false);
}

void AppCommandLineInfo::ParseParam(std::string_view parameter, bool isFlag)
{
    if (isFlag) {
        if (EqualsNoCase(parameter, "software"))
            target.softwareRendering = true;
        else if (EqualsNoCase(parameter, "window"))
            target.walkthroughInWindow = true;
        else if (EqualsNoCase(parameter, "fps"))
            target.showFrameRate = true;
        return;
    }
    if (FindNoCase(parameter, kLandscapeExtension) != std::string_view::npos)
        target.file = std::string(parameter);
}
