#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "support/TestControl.h"

// Gives each test a fresh application: an empty object table and control
// list, serial numbers from 1, counters and clock at 0, not terminating.
// Objects a test leaves in the table are deleted after it. The TestControl
// journal starts empty.
class AppFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        app.ResetForTests();
        TestControl::journal.clear();
    }
    void TearDown() override { app.ResetForTests(); }

    // A new TestControl in the object table, named for the journal.
    TestControl* MakeControl(const std::string& name)
    {
        auto* control = static_cast<TestControl*>(app.CreateObject(TestControl::classId));
        control->name = name;
        return control;
    }

    App& app = App::Get();
};
