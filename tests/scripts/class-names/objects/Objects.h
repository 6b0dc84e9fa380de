#pragma once

// Right: its identity from its row.
class Object : public Control
{
public:
    BRELLOW_CLASS(Object, Control);
};

// Installed, but writes its identity by hand, and the wrong name at that.
class Fence : public Object
{
public:
    int GetClassId() const override { return ClassIds::Fence; }
    const char* GetClassName() const override { return "Hedge"; }
};

// Right, in a nested helper's company.
class Hedge : public Object
{
public:
    struct Helper
    {
        int braces[2] = {1, 2};
    };
    BRELLOW_CLASS(Hedge, Object);
    const char* Text() const { return "}"; }
};

// The identity of another row.
class Patio : public Object
{
public:
    BRELLOW_CLASS(Deck, Object);
};

// A base it does not derive from.
class Deck : public Object
{
public:
    BRELLOW_CLASS(Deck, Control);
};

// A name of the table that no installer installs.
struct Grup
{
};

// Its identity from a descriptor of its own.
class Shed : public Object
{
public:
    BRELLOW_CLASS_IDENTITY(Shed, Object, shedId, "Shed");
};

// Right: a class nested in a class of the table and defined outside it is not that class.
class Hedge::Clipping : public Control
{
};
