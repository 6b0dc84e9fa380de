#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PropList;
class PropertyStream;

// The default properties of one object class: the class's static list (what its add tool shows and what a new
// object of the class starts from) with the values it had at start-up. The user changes the defaults while adding
// objects; the changes belong to the landscape and travel in its "[DefaultProps]" block; clearing the document
// brings the start-up values back.
//
// The sets are registered once per class during start-up, when the class initialisations run in class-id order, so
// the order of the sets, and with it the layout of the block, is the program's fixed class order.
class DefaultPropSet
{
public:
    // The block's version; a block of another version is ignored.
    static constexpr int32_t kVersion = 272;

    // list is the class's static list (not owned); its current values are saved as the start-up values.
    DefaultPropSet(int32_t classId, PropList* list);
    DefaultPropSet(const DefaultPropSet&) = delete;
    DefaultPropSet& operator=(const DefaultPropSet&) = delete;

    int32_t GetClassId() const { return classId; }
    PropList* GetList() const { return list; }
    const std::vector<std::string>& GetSavedValues() const { return savedValues; }

    // Gives every record of the list its start-up value back, by index, as far as both the list and the saved
    // values go.
    void Restore();

private:
    int32_t classId;
    PropList* list;
    std::vector<std::string> savedValues;
};

// Registers the class's static list as its default set (after the sets registered before); a class id of 0 or a
// null list registers nothing.
void RegisterDefaultProps(int32_t classId, PropList* list);

// Reads a "[DefaultProps]" block into the registered lists: the block is found by scanning forward (none: false,
// without a message); its value must be the number of registered sets and its "Version" 272, else the block is
// ignored with "Ignoring invalid default properties" (the version message names the version read and 272); then
// every set's list loads in registration order (PropList::Load). A list that refuses its records ends the reading
// with "Ignoring invalid default properties" and false; the lists read before it keep their new values.
bool LoadDefaultProps(PropertyStream& stream);
// Writes the block LoadDefaultProps reads: "[DefaultProps]" = the number of sets, "Version" = 272, then every
// set's list (PropList::Save). False when a line could not be written.
bool SaveDefaultProps(PropertyStream& stream);
// Every set's list back to its start-up values (a document is cleared).
void RestoreDefaultProps();
// Deletes every set (the main loop ended).
void ClearDefaultProps();
// The registered sets, in registration order.
const std::vector<std::unique_ptr<DefaultPropSet>>& GetDefaultPropSets();
