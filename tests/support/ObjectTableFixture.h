#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/base/FrameClock.h"
#include "core/base/ObjectTable.h"
#include "core/base/Program.h"
#include "support/TestControl.h"

// Gives each test a fresh object table: empty, serial numbers from 1, the
// frame clock at 0, not terminating. Objects a test leaves in the table are
// deleted after it. The TestControl journal starts empty.
class ObjectTableFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetAll();
        TestControl::journal.clear();
    }
    void TearDown() override { ResetAll(); }

    // A new TestControl in the object table, named for the journal.
    TestControl* MakeControl(const std::string& name)
    {
        auto* control = static_cast<TestControl*>(table.CreateObject(TestControl::classId));
        control->name = name;
        return control;
    }

    // Everything the fixture resets; fixtures of higher layers add their own.
    virtual void ResetAll()
    {
        table.Reset();
        FrameClock::Reset();
        Program::SetTerminating(false);
    }

    ObjectTable& table = ObjectTable::Get();
};
