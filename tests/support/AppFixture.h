#pragma once

#include <gtest/gtest.h>

#include "app/App.h"

// Gives each test a fresh application: an empty object table and control
// list, serial numbers from 1, counters and clock at 0, not terminating.
// Objects a test leaves in the table are deleted after it.
class AppFixture : public testing::Test
{
protected:
    void SetUp() override { app.ResetForTests(); }
    void TearDown() override { app.ResetForTests(); }

    App& app = App::Get();
};
