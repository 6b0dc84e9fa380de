#pragma once

// A test object whose properties are values by id: it answers and takes them through GetPropertyText and
// SetPropertyText (with their raw values), lists its records with its current values, and writes every property
// call and edit bracket into TestObject's journal ("name:Set 10=5.000000", "name:Set 10=5.000000+blob",
// "name:BeginEdit0", "name:EndEdit"). Setting a value also notes whether the scene was in control-point mode then.

#include <map>
#include <string>
#include <vector>

#include "tests/app/document/objects/TestObjects.h"
#include "app/document/properties/PropBlob.h"

class PropRecordingObject : public TestObject
{
public:
    explicit PropRecordingObject(const ObjectHandle& handle);

    TEST_CLASS(PropRecordingObject, TestObject);

    void SetPropertyText(int id, const std::string& text, const PropBlob* blob) override;
    void GetPropertyText(int id, std::string& text, PropBlob* blob) override;
    // The records of props, each with the current value of its id when there is one.
    void GetProps(PropList& list) override;
    void BeginEdit(int kind) override;
    void EndEdit() override;

    std::map<int, std::string> values;
    std::map<int, PropBlob> blobs;
    // The scene's control-point mode at each SetPropertyText, in order.
    std::vector<bool> modesAtSet;
    // Whether the object journals its calls (off for the benchmarks).
    bool journaled = true;
};
