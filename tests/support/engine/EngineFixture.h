#pragma once

#include "support/ObjectTableFixture.h"
#include "support/engine/EngineServices.h"
#include "testkit/EngineState.h"

// A fresh engine for each test: the object table fixture, plus the generated names at 0 and no device-object
// hooks. The services the test sets up end after it in their one order (the objects first).
class EngineFixture : public ObjectTableFixture
{
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        services.UseObjectTable();
    }
    void TearDown() override
    {
        services.End();
        ObjectTableFixture::TearDown();
    }
    void ResetAll() override { ResetEngineState(); }

    EngineServices services;
};
