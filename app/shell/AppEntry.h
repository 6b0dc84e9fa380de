#pragma once

#include <functional>
#include <memory>
#include <string>

class App;

// What a program with the frame puts together above the shell: made once the Qt application exists and ended before
// it (and before the fatal error box), so it may hold what must live for the run.
class AppEntryParts
{
public:
    virtual ~AppEntryParts() = default;
    // Installs the classes of the libraries above the shell: the engine's, the document's and the view's are
    // installed before, and the class table is registered after.
    virtual void InstallClasses() {}
    // After the class table is registered: classes of the program's own, whose ids follow the table's.
    virtual void RegisterClasses() {}
    // After a successful start-up: runs the main loop and answers its exit code (the teardown follows).
    virtual int Run(App& app);
};

// The entry of a program with the frame, shared by the program and the test programs that put it together as it
// does. In its order: X11 and one logical pixel a device pixel; started as its own OpenGL probe, the probe alone;
// else the crash handler, the OpenGL probe beside the start-up, the Qt application, numbers in "C" rules, the fatal
// error box, the classes, the clock, the command line, the start-up, the main loop and the teardown. buildStamp:
// Process::FormatBuildStamp of the program's own build. Answers the program's exit code.
int RunAppEntry(int argc, char** argv, const std::string& buildStamp,
                const std::function<std::unique_ptr<AppEntryParts>()>& makeParts);
