#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class ClassTableEntry;
class Control;

// Expects the object that the row created to know its class: GetClassId and GetClassName are the row's, and
// IsKindOf is true for the row's id and the ids of its bases (the class hierarchy of ClassRows.cpp, which names
// the base of every class that is built) and false for every other row's id and for 0.
void ExpectClassIdentity(const Control& object, const ClassTableEntry& row);

// Creates an object through every row of the class table that creates, except the rows named in skip (their
// classes need the running program and are checked by their own fixtures), expects it to take the handle and to
// know its class (ExpectClassIdentity), and deletes it; an abstract row must create nothing. Answers the names
// of the rows whose objects it checked, in id order.
std::vector<std::string> ExpectRowsCreateTheirOwnClasses(std::initializer_list<std::string_view> skip = {});
