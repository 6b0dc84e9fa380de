#include "platform/process/QtDesktopOpener.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>

#include <QCoreApplication>
#include <QTimer>

#include "platform/process/Spawn.h"

namespace {

// The desktop utilities' opener: it finds the desktop's program for a file, a folder or an address.
constexpr const char* kOpenerProgram = "xdg-open";
// How often a running opener is asked whether it ended.
constexpr int kWatchIntervalMs = 100;

QtDesktopOpener::Opener& Installed()
{
    static QtDesktopOpener::Opener opener;
    return opener;
}

std::string& ProgramOverride()
{
    static std::string program;
    return program;
}

std::string OpenerProgram()
{
    return ProgramOverride().empty() ? std::string(kOpenerProgram) : ProgramOverride();
}

// The opener's end, told by its exit code: 0 opened, anything else failed.
std::string WhyOf(const std::string& program, int status)
{
    if (WIFEXITED(status))
        return program + " ended with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return program + " was ended by signal " + std::to_string(WTERMSIG(status));
    return program + " ended";
}

// Asks the opener now and then, from the event loop, whether it ended; a failure is told once. An opener that
// runs on (one that waits for the program it started) is asked until it ends, so that it leaves no zombie.
void Watch(pid_t pid, const std::string& program, QtDesktopOpener::Failed failed)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    auto* timer = new QTimer(application);
    timer->setInterval(kWatchIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, program, failed = std::move(failed)] {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0 || (ended < 0 && errno == EINTR))
            return;
        timer->stop();
        timer->deleteLater();
        if (ended < 0) // someone else took its end: nothing to tell
            return;
        if ((!WIFEXITED(status) || WEXITSTATUS(status) != 0) && failed)
            failed(WhyOf(program, status));
    });
    timer->start();
}

} // namespace

bool QtDesktopOpener::Open(const std::string& target, Failed failed)
{
    auto fail = [&failed](const std::string& why) {
        if (failed)
            failed(why);
        return false;
    };
    if (target.empty())
        return fail("nothing to open");
    if (Installed())
        return Installed()(target) || fail("the opener did not take it");
    const std::string program = OpenerProgram();
    pid_t pid = 0;
    std::string error;
    if (!Spawn::Start({program, target}, &pid, &error))
        return fail(error);
    Watch(pid, program, std::move(failed));
    return true;
}

QtDesktopOpener::Opener QtDesktopOpener::SetOpenerForTests(Opener opener)
{
    Opener previous = std::move(Installed());
    Installed() = std::move(opener);
    return previous;
}

std::string QtDesktopOpener::SetProgramForTests(std::string program)
{
    std::string previous = std::move(ProgramOverride());
    ProgramOverride() = std::move(program);
    return previous;
}
