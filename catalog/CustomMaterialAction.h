#pragma once

#include <vector>

#include "app/base/UndoAction.h"
#include "core/base/ObjectHandle.h"
#include "objects/plants/models/CustomMaterialList.h"

class Object;

// "Edit Materials": the edited materials given to every selected object as one step. Each object keeps what it
// makes of them (a placed model takes the records that fit its parts); undo gives each object its own list from
// before. Objects are held by handle; one that has gone is skipped.
class CustomMaterialAction : public UndoAction
{
public:
    static constexpr int kNameStringId = 5003;

    // Records each object's current list.
    CustomMaterialAction(const std::vector<Object*>& objects, const CustomMaterialList& edited);

    void Redo() override;
    void Undo() override;

    size_t GetEntryCount() const { return entries.size(); }
    const CustomMaterialList& GetNewMaterials() const { return newMaterials; }

private:
    struct Entry
    {
        ObjectHandle handle;
        CustomMaterialList before;
    };

    std::vector<Entry> entries;
    CustomMaterialList newMaterials;
};

// The materials dialog over the list for the objects (the first must be a placed model); OK gives every object the
// edited list as one undo step, and the list becomes the edited one. False (nothing changed) otherwise.
bool EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list);
