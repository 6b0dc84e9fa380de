// The main program's entry. The application shell (main frame, views, main
// loop) is not part of it yet: it registers the classes, starts the clock,
// fixes the home folder, opens the log, records the command line and ends.

#include <clocale>
#include <string>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/LogFile.h"
#include "core/base/TimeMs.h"
#include "core/io/DataFileSystem.h"
#include "engine/EngineClasses.h"

int main(int argc, char** argv)
{
    // Numbers in files and logs are written with "C" rules whatever the locale.
    std::setlocale(LC_NUMERIC, "C");

    InstallEngineClasses();
    InstallDocumentClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    InitHighResTimer();
    App::Get();

    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    // The data file system fixes the home folder (the program's folder when the
    // current one holds no data); the log is written there.
    DataFileSystem dataFiles;
    LogFile::Get().Open(nullptr);
    App::Log("Command line: '%s'", commandLine.c_str());
    return 0;
}
