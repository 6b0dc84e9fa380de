#pragma once

#include <string>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "support/TestControl.h"
#include "support/app/AppServices.h"

// Gives each test a fresh application: an empty object table and control list, serial numbers from 1, counters and
// clock at 0, not terminating. After the test its objects go, and the services it set up end in their one order
// (services). The TestControl journal starts empty.
class AppFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        app.ResetForTests();
        TestControl::journal.clear();
    }
    void TearDown() override { services.End(); }

    // A new TestControl in the object table, named for the journal.
    TestControl* MakeControl(const std::string& name)
    {
        auto* control = static_cast<TestControl*>(app.CreateObject(TestControl::classId));
        control->name = name;
        return control;
    }

    App& app = App::Get();
    AppServices services;
};
