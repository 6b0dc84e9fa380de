#pragma once

// A test's stand-in in the hedge's row: tests may.
class TestHedge : public Object
{
public:
    BRELLOW_CLASS_IDENTITY(TestHedge, Object, ClassIds::Hedge, ClassTable::GetName(ClassIds::Hedge));
};

void InstallStandIns()
{
    ClassTable::Install("Hedge", CreateInstance<TestHedge>);
}
