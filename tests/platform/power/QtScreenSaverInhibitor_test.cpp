// The desktop's screen-saver hold: the inhibit interface on a private D-Bus
// bus (a bus daemon of the test's own with a stand-in service), and the
// desktop's tool (a stand-in script that records its arguments) where the
// interface does not answer.

#include "platform/power/QtScreenSaverInhibitor.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>

#include "platform/power/PowerSaveGuard.h"
#include "support/GuiApplication.h"
#include "tests/core/DataTestSupport.h"

namespace {

// No socket exists at this path, so connecting fails and the inhibitor has to turn to the tool.
constexpr const char* kUnreachableBus = "unix:path=/nonexistent/brellow-test-bus";

// A file that does not exist reads as empty text, so an empty answer also stands for a tool that
// never ran.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class QtScreenSaverInhibitorTest : public testing::Test
{
public:
    static void SetUpTestSuite() { GuiApplication::Start("platform_tests"); }
    static void TearDownTestSuite() { GuiApplication::Stop(); }

protected:
    void SetUp() override
    {
        BRELLOW_REQUIRE_GUI();
        // Each test gets a folder of its own, so the record starts out missing and holds only that
        // test's calls.
        folder = std::make_unique<ScratchFolder>();
        record = folder->Path("calls.txt");
    }

    // A stand-in for the desktop's tool: appends its arguments to the record
    // and ends with the status.
    std::string Tool(int status)
    {
        const std::string path = folder->Path("screensaver-tool");
        // The shell's echo joins the arguments with spaces, so the arguments suspend and 4242
        // become the line "suspend 4242". The line is written before the script exits, so a call
        // that ends in failure is recorded as well. The file needs its execute permission to be
        // started as a program.
        folder->Write("screensaver-tool",
                      "#!/bin/sh\necho \"$@\" >> '" + record + "'\nexit " + std::to_string(status) + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // Options that leave only the tool to answer. The window number is captured by value, because
    // the function is called long after this method has returned.
    QtScreenSaverInhibitor::Options ToolOptions(int status, uint64_t window = 4242)
    {
        QtScreenSaverInhibitor::Options options;
        options.busAddress = kUnreachableBus;
        options.screenSaverProgram = Tool(status);
        options.windowId = [window] { return window; };
        return options;
    }

    std::unique_ptr<ScratchFolder> folder;
    std::string record;
};

TEST_F(QtScreenSaverInhibitorTest, TheToolHoldsForTheWindowAndResumesIt)
{
    QtScreenSaverInhibitor inhibitor(ToolOptions(0));
    inhibitor.Inhibit();
    EXPECT_EQ(inhibitor.CurrentHold(), QtScreenSaverInhibitor::Hold::ScreenSaverProgram);
    EXPECT_EQ(ReadAll(record), "suspend 4242\n");
    // A second Inhibit while a hold is taken must not start the tool again, since a single resume
    // gives the hold back.
    inhibitor.Inhibit();
    EXPECT_EQ(ReadAll(record), "suspend 4242\n") << "one hold at a time";
    inhibitor.Uninhibit();
    EXPECT_EQ(inhibitor.CurrentHold(), QtScreenSaverInhibitor::Hold::None);
    EXPECT_EQ(ReadAll(record), "suspend 4242\nresume 4242\n");
    inhibitor.Uninhibit();
    EXPECT_EQ(ReadAll(record), "suspend 4242\nresume 4242\n") << "nothing to give back";
}

TEST_F(QtScreenSaverInhibitorTest, AHoldStillTakenIsGivenBackAtTheEnd)
{
    {
        // The block ends the guard, and the inhibitor with it, before the record is read. Two
        // holds must still show as one suspend and one resume.
        PowerSaveGuard guard(std::make_unique<QtScreenSaverInhibitor>(ToolOptions(0, 77)));
        guard.Acquire();
        guard.Acquire();
    }
    EXPECT_EQ(ReadAll(record), "suspend 77\nresume 77\n");
}

TEST_F(QtScreenSaverInhibitorTest, WhereNothingAnswersAHoldDoesNothing)
{
    {
        // The script records its call and then exits with 1. The suspend line therefore appears,
        // but the hold stays None and Uninhibit has nothing to resume.
        QtScreenSaverInhibitor failing(ToolOptions(1));
        failing.Inhibit();
        EXPECT_EQ(failing.CurrentHold(), QtScreenSaverInhibitor::Hold::None);
        failing.Uninhibit();
    }
    EXPECT_EQ(ReadAll(record), "suspend 4242\n") << "a tool that fails holds nothing to resume";

    // Here the program cannot even be started, which must end like a failing one: no hold and no
    // error to the caller.
    QtScreenSaverInhibitor::Options missing;
    missing.busAddress = kUnreachableBus;
    missing.screenSaverProgram = folder->Path("no-such-tool");
    missing.windowId = [] { return uint64_t{5}; };
    QtScreenSaverInhibitor absent(missing);
    absent.Inhibit();
    EXPECT_EQ(absent.CurrentHold(), QtScreenSaverInhibitor::Hold::None);

    // A window number of 0 means there is no window. The tool would succeed if it were called, so
    // the unchanged record shows that it was not started.
    QtScreenSaverInhibitor noWindow(ToolOptions(0, 0));
    noWindow.Inhibit();
    EXPECT_EQ(noWindow.CurrentHold(), QtScreenSaverInhibitor::Hold::None);
    EXPECT_EQ(ReadAll(record), "suspend 4242\n") << "the tool needs a window to name";
}

// ---- The inhibit interface on a private bus ----

// A bus daemon of the test's own, ended with the test.
class PrivateBus
{
public:
    // Writes a configuration, starts dbus-daemon with its output led into a pipe and reads the bus
    // address from there. When any step fails the address stays empty, which the test takes as the
    // sign to skip.
    explicit PrivateBus(const std::string& folderPath)
    {
        const std::string config = folderPath + "/bus.conf";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the daemon starts. The unix:dir address lets the daemon pick a new
        // socket name inside the test's folder.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << folderPath
                              << "</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // Everything the child needs is made before the fork: the test
        // program has threads, so the child only calls what is safe there.
        const std::string option = "--config-file=" + config;
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        // The child makes the pipe its standard output, where --print-address=1 writes. If the
        // program cannot be started, _exit leaves at once without running the test program's own
        // exit handlers.
        daemon = ::fork();
        if (daemon == 0) {
            ::dup2(pipeEnds[1], 1);
            ::close(pipeEnds[0]);
            ::execlp("dbus-daemon", "dbus-daemon", option.c_str(), "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // The parent has closed its copy of the write end by now. Without that, read would never
        // report the end of the data when the child dies without printing an address.
        char buffer[512];
        std::string line;
        ssize_t got = 0;
        // The address may arrive in pieces, so they are joined until a line end is seen. An end of
        // data or an error also stops the loop.
        while (line.find('\n') == std::string::npos && (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            line.append(buffer, static_cast<size_t>(got));
        ::close(pipeEnds[0]);
        // Only a finished line counts. Text cut off before the line end leaves the address empty.
        if (const size_t end = line.find('\n'); end != std::string::npos)
            address = line.substr(0, end);
    }
    // Ends the daemon and waits for it, so no zombie process is left. The check matters: a kill
    // with -1 would signal every process the user may reach.
    ~PrivateBus()
    {
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    }
    // A copy would end the same daemon a second time, so copying is ruled out.
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Stays -1 until the fork, and also after a fork that failed, so the destructor then has
    // nothing to end.
    pid_t daemon = -1;
    std::string address;
};

// The desktop's side: org.freedesktop.ScreenSaver answering Inhibit with a
// cookie and recording UnInhibit, on a connection and thread of its own.
class ScreenSaverService : public QDBusVirtualObject
{
public:
    QString introspect(const QString&) const override { return {}; }

    // Runs on the service's thread while the test reads the list from its own, hence the lock. A
    // false answer leaves the message unhandled, and Qt replies to the caller with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (message.member() == "Inhibit" && message.arguments().size() == 2) {
            // The call is noted before the reply goes out, so a caller that waited for the reply
            // finds it in the list. Only the application name is kept, not the reason that follows
            // it.
            calls.push_back("Inhibit " + message.arguments().at(0).toString().toStdString());
            // The cookie is an unsigned 32-bit number in this interface. The fixed 31 is what the
            // test later expects to come back with UnInhibit.
            connection.send(message.createReply(QVariant::fromValue(uint(31))));
            return true;
        }
        if (message.member() == "UnInhibit" && message.arguments().size() == 1) {
            calls.push_back("UnInhibit " + std::to_string(message.arguments().at(0).toUInt()));
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    // Gives a copy made under the lock, so the caller can compare it while the service goes on
    // recording.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::vector<std::string> calls;
};

TEST_F(QtScreenSaverInhibitorTest, TheInhibitInterfaceHoldsWithItsCookie)
{
    // Declared first and so destroyed last: the daemon outlives the service and the inhibitor that
    // talk over it.
    PrivateBus bus(folder->Path());
    if (bus.address.empty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";

    ScreenSaverService service;
    std::atomic<bool> ready{false};
    std::atomic<bool> registered{false};
    QThread serviceThread;
    // The service must answer from another thread. If it lived on the test's thread, it could not
    // reply while that thread waits inside Inhibit.
    service.moveToThread(&serviceThread);
    // With no receiver object given, the function runs directly on the thread that emits the
    // signal, which is the new one. The connection is therefore opened on the service's thread.
    QObject::connect(&serviceThread, &QThread::started, [&] {
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), "brellow-test-service");
        // The chain stops at the first step that fails. The result is stored before ready is set,
        // so once the loop below sees ready, registered has its final value.
        registered = connection.isConnected() && connection.registerService("org.freedesktop.ScreenSaver") &&
                     connection.registerVirtualObject("/org/freedesktop/ScreenSaver", &service);
        ready = true;
    });
    serviceThread.start();
    while (!ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(registered);

    QtScreenSaverInhibitor::Options options;
    options.busAddress = bus.address;
    // The tool is a working one, so the record would show it if the inhibitor used it beside or
    // instead of the interface.
    options.screenSaverProgram = Tool(0);
    options.windowId = [] { return uint64_t{9}; };
    {
        QtScreenSaverInhibitor inhibitor(options);
        inhibitor.Inhibit();
        EXPECT_EQ(inhibitor.CurrentHold(), QtScreenSaverInhibitor::Hold::InhibitInterface);
        EXPECT_EQ(service.Calls(), (std::vector<std::string>{"Inhibit Brellow"}));
        inhibitor.Uninhibit();
        EXPECT_EQ(service.Calls(), (std::vector<std::string>{"Inhibit Brellow", "UnInhibit 31"}));
        // This hold is left open on purpose, so that the end of the block has to give it back.
        inhibitor.Inhibit();
    }
    EXPECT_EQ(service.Calls(),
              (std::vector<std::string>{"Inhibit Brellow", "UnInhibit 31", "Inhibit Brellow", "UnInhibit 31"}))
        << "the hold still taken is given back at the end";
    EXPECT_EQ(ReadAll(record), "") << "the tool is not needed while the interface answers";

    // The clean-up is queued to the service's thread, which closes its own connection and then
    // leaves its event loop.
    QMetaObject::invokeMethod(
        &service,
        [] {
            QDBusConnection::disconnectFromBus("brellow-test-service");
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // The thread must have ended before it and the service are destroyed, since Qt aborts the
    // program when a running QThread is destroyed.
    serviceThread.wait();
    // Qt keeps a named connection until it is disconnected by that name, so this one is dropped
    // while the daemon still runs.
    QDBusConnection::disconnectFromBus(QString::fromStdString("brellow-screensaver:" + bus.address));
}

} // namespace
