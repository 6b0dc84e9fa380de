#pragma once

#include <cstdint>
#include <string>

class PropList;

// How an add tool reads the default values its new object is made from: the class's default list, which the tool's
// panel edits in place and a landscape's "[DefaultProps]" block may have filled with anything. A number that is
// missing, is no number, is not finite or lies outside the range its own record gives reads as the value the
// class's initialisation designed (the list's copy taken before anything changed it), so that no tool ever hands
// an object a value the class cannot hold; the other kinds read as they are written.
//
// The tools read every value through one of these, in the order the object's initialiser takes them; a test hands a
// tool a reader of its own that records what is read.
class ClassDefaults
{
public:
    // Over no list: every number reads 0, every text the empty text, every flag false.
    ClassDefaults() = default;
    // Over the class's default list (not owned; it lives as long as the program).
    explicit ClassDefaults(const PropList* list);
    ClassDefaults(const ClassDefaults&) = default;
    ClassDefaults& operator=(const ClassDefaults&) = default;
    virtual ~ClassDefaults();

    // A number (see above); without a designed value, 0 held to the record's range.
    virtual float Number(int id);
    // A percentage (the panels' corner sharpness, 0 to 100) as a share, 0 to 1.
    virtual float Share(int id);
    // An integer, within the record's range where the record is a number; missing when no record has the id.
    virtual int32_t Integer(int id, int32_t missing);
    // A check box or toggle: on when its value reads as an integer above 0.
    virtual bool Flag(int id);
    // The text as it is; the empty text when no record has the id.
    virtual std::string Text(int id);

    // The range of the number record with the id (the designed record's); false for other records and missing ids.
    bool GetRange(int id, float& min, float& max) const;

    const PropList* GetList() const { return list; }

private:
    const PropList* list = nullptr;
    // The list as the class designed it; null when the list was not built by a class initialisation.
    const PropList* designed = nullptr;
};
