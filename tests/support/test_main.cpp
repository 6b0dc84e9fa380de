// The entry of every test program: registers the program's classes as the
// program does at start-up (and the tests' TestControl after them) and turns
// fatal errors into FatalError exceptions, so tests can check fatal paths
// without ending the test program.

#include <clocale>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "support/FatalError.h"
#include "support/TestControl.h"

// A test program whose layer holds registered classes defines this to install their rows' creation,
// as the program's start-up does; core's tests have none.
void InstallTestedClasses() __attribute__((weak));

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (InstallTestedClasses)
        InstallTestedClasses();
    ClassTable::RegisterAll(ClassRegistry::Get());
    // The tests' own control class comes after the program's classes, so the
    // program's ids stay as they are.
    TestControl::Register();
    ThrowingFatalErrorHost throwing;
    ScopedInstall<FatalErrorHost> install(&throwing);
    return RUN_ALL_TESTS();
}
