#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/document/properties/Prop.h"

class PropertyStream;

// An ordered list of property records: the order is the panel's display order and the order in which the values
// are stored. Every object class owns one static list of its defaults (what its add tool shows before the object
// exists); panels build temporary ones from the selected objects.
class PropList
{
public:
    PropList() = default;

    // Appends the record and answers its index.
    int Add(const Prop& prop);
    // Appends count records copied from props (how classes add their static tables); nothing for count <= 0.
    void Append(const Prop* props, int count);
    void Clear() { props.clear(); }

    int GetCount() const { return static_cast<int>(props.size()); }
    bool IsEmpty() const { return props.empty(); }
    Prop& operator[](int index) { return props[static_cast<size_t>(index)]; }
    const Prop& operator[](int index) const { return props[static_cast<size_t>(index)]; }
    auto begin() { return props.begin(); }
    auto end() { return props.end(); }
    auto begin() const { return props.begin(); }
    auto end() const { return props.end(); }

    // The index of the first record with the id, or -1.
    int Find(int32_t id) const;
    // Takes out every record with one of the ids; the others keep their order (how a class leaves out rows of the
    // list it derives from).
    void RemoveIds(std::initializer_list<int32_t> ids);
    // Puts the records, in their order, where every record with the id stood (how a class gives a row of the list
    // it derives from its own form); nothing when no record has the id.
    void ReplaceId(int32_t id, std::initializer_list<Prop> records);

    // The value of the record with the id read as a number: an integer greater than 0, a float ("C" rules), an
    // integer. An empty or "(NOSEL)" value reads as 0. Each answers the default when no record has the id, and sets
    // found (when given) to whether one has.
    bool GetBool(int32_t id, bool defaultValue, bool* found = nullptr) const;
    float GetFloat(int32_t id, float defaultValue, bool* found = nullptr) const;
    int32_t GetInt(int32_t id, int32_t defaultValue, bool* found = nullptr) const;
    // The value text itself.
    std::string GetString(int32_t id, std::string_view defaultValue, bool* found = nullptr) const;
    // Gives the record with the id the text and answers its index; -1 (nothing changed) when no record has the id.
    int SetString(int32_t id, std::string_view text);

    // Reads "Count", then every record's value in list order (Prop::LoadValue). A "Count" that is not the list's
    // length (a missing one reads 0) logs "Ignoring invalid property" and answers false with no value changed. A
    // title record whose key is not the next line reads the key "ID1" in its place, as earlier builds wrote it.
    bool Load(PropertyStream& stream);
    // The inverse of Load: "Count", then "ID%d" = value for every record in list order. False when a line could
    // not be written.
    bool Save(PropertyStream& stream) const;

    // Merging the lists of several selected objects into one panel list. This list holds the first object's
    // records; Merge takes the next object's list, index by index as far as both lists go:
    // - a value "(NOSEL)" here takes the other value;
    // - where the other value is not "(NOSEL)", a differing value text becomes the empty text (the values differ),
    //   and a differing type is logged ("Class %s: Inconsistent property types" with className).
    // A list of another length is logged ("Class %s: GetProps() returned %d, expected %d": className, its length,
    // this list's length) and merged as far as it goes. A type outside 0 to 16 in either list is a fatal error
    // ("Invalid property type %d"): no panel can show it.
    void Merge(const PropList& other, const char* className);
    // After the last Merge: every value still "(NOSEL)" becomes the empty text. Also checks the types as Merge
    // does, so a selection of one object is checked too.
    void FinishMerge();

    bool operator==(const PropList&) const = default;

private:
    const Prop* FindProp(int32_t id, bool* found) const;

    std::vector<Prop> props;
};
