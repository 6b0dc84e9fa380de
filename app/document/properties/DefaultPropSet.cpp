/*
 * Keeps a copy of the start-up value texts of each registered class list, and moves the live
 * values to and from a property stream. Registration fills one shared vector; loading, saving and
 * restoring walk it in the same order. The block holds no class ids, so position alone pairs
 * stored values with lists, and a changed registration order would put values into the wrong
 * class.
 */
#include "app/document/properties/DefaultPropSet.h"

#include "app/document/properties/PropList.h"
#include "core/base/Program.h"
#include "core/io/PropertyStream.h"
#include "core/text/PathUtils.h"

#include <algorithm>

namespace {

std::vector<std::unique_ptr<DefaultPropSet>>& Sets()
{
    // Built on the first call, so a registration made during start-up finds the vector ready
    // whatever runs first.
    static std::vector<std::unique_ptr<DefaultPropSet>> sets;
    return sets;
}

// The texture and model rows of a set just read name files the class's next object opens: one that is not a file
// of the data folder takes its start-up value back, with one log line.
void KeepNamesInsideTheData(const DefaultPropSet& set)
{
    PropList& list = *set.GetList();
    const std::vector<std::string>& startUp = set.GetSavedValues();
    // Rows added to the list after its registration have no saved value to fall back on and are
    // left alone.
    const int count = std::min(list.GetCount(), static_cast<int>(startUp.size()));
    for (int i = 0; i < count; ++i) {
        Prop& prop = list[i];
        // An empty or "(NOSEL)" value names no file, so there is nothing to check.
        if ((prop.type != Prop::kTypeTexture && prop.type != Prop::kTypeModel) || prop.value.empty() ||
            prop.HasNoSel() || IsDataFolderName(prop.value))
            continue;
        Program::Log("Ignoring ID%d=%s: not a file of the data folder", static_cast<int>(prop.id), prop.value.c_str());
        prop.value = startUp[static_cast<size_t>(i)];
    }
}

} // namespace

DefaultPropSet::DefaultPropSet(int32_t id, PropList* props) : classId(id), list(props)
{
    if (!list)
        return;
    savedValues.reserve(static_cast<size_t>(list->GetCount()));
    for (const Prop& prop : *list)
        savedValues.push_back(prop.value);
}

void DefaultPropSet::Restore()
{
    if (!list)
        return;
    const int count = std::min(list->GetCount(), static_cast<int>(savedValues.size()));
    for (int i = 0; i < count; ++i)
        (*list)[i].value = savedValues[static_cast<size_t>(i)];
}

void RegisterDefaultProps(int32_t classId, PropList* list)
{
    if (classId == 0 || !list)
        return;
    Sets().push_back(std::make_unique<DefaultPropSet>(classId, list));
}

bool LoadDefaultProps(PropertyStream& stream)
{
    if (!stream.SeekKey("[DefaultProps]"))
        return false;
    auto& sets = Sets();
    int32_t count = 0;
    stream.ReadInt("[DefaultProps]", count, 0);
    if (count != static_cast<int32_t>(sets.size())) {
        Program::Log("Ignoring invalid default properties");
        return false;
    }
    int32_t version = 0;
    stream.ReadInt("Version", version, 0);
    if (version != DefaultPropSet::kVersion) {
        Program::Log("Ignoring invalid default properties: version=%d, expected=%d", version, DefaultPropSet::kVersion);
        return false;
    }
    for (const auto& set : sets) {
        if (!set->GetList())
            continue;
        // Load changes no value when it refuses, so the list that fails here needs no name check;
        // the lists before it have had theirs.
        if (!set->GetList()->Load(stream)) {
            Program::Log("Ignoring invalid default properties");
            return false;
        }
        KeepNamesInsideTheData(*set);
    }
    return true;
}

bool SaveDefaultProps(PropertyStream& stream)
{
    const auto& sets = Sets();
    bool written = stream.WriteInt("[DefaultProps]", static_cast<int32_t>(sets.size())) > 0;
    // The write stands to the left of && so that it still runs after an earlier failure; the
    // failure only shows in the answer.
    written = stream.WriteInt("Version", DefaultPropSet::kVersion) > 0 && written;
    for (const auto& set : sets) {
        if (set->GetList())
            written = set->GetList()->Save(stream) && written;
    }
    return written;
}

void RestoreDefaultProps()
{
    for (const auto& set : Sets())
        set->Restore();
}

void ClearDefaultProps()
{
    // The lists are not owned by the sets and outlive them with their current values.
    Sets().clear();
}

const std::vector<std::unique_ptr<DefaultPropSet>>& GetDefaultPropSets()
{
    return Sets();
}
