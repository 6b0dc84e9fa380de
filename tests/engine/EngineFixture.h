#pragma once

#include "support/ObjectTableFixture.h"
#include "testkit/EngineState.h"

// A fresh engine for each test: the object table fixture, plus the generated
// names at 0 and no device-object hooks.
class EngineFixture : public ObjectTableFixture
{
protected:
    void ResetAll() override { ResetEngineState(); }
};
