#pragma once

// The root writes its own identity.
class Control
{
public:
    virtual int GetClassId() const;
};
