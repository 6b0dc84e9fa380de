/*
 * Holds property records in order, looks them up by id, stores their values and folds the lists of
 * several objects into one. Lookups are linear and stop at the first match, so a later record with
 * the same id is not reached by id. Storing and merging go by position instead and need lists
 * built alike. For a panel, Merge runs once for each further object and FinishMerge once after the
 * last, because "(NOSEL)" has to survive until every object has had its turn.
 */
#include "app/document/properties/PropList.h"

#include <algorithm>

#include "core/base/Program.h"
#include "core/io/PropertyStream.h"

namespace {

// A value that stands for no number: the selection differs, or there is nothing to show.
bool IsNoNumber(const std::string& value)
{
    return value.empty() || value == Prop::kNoSel;
}

void CheckType(const Prop& prop)
{
    // The type is unsigned, so one comparison covers both ends of the range.
    if (prop.type >= Prop::kTypeCount)
        Program::Fatal("Invalid property type %d", static_cast<int>(prop.type));
}

} // namespace

int PropList::Add(const Prop& prop)
{
    props.push_back(prop);
    return static_cast<int>(props.size()) - 1;
}

void PropList::RemoveIds(std::initializer_list<int32_t> ids)
{
    std::erase_if(props, [ids](const Prop& prop) { return std::find(ids.begin(), ids.end(), prop.id) != ids.end(); });
}

void PropList::ReplaceId(int32_t id, std::initializer_list<Prop> records)
{
    // Built in a second vector, so a replacement may carry the replaced id itself without being
    // replaced again. The other records are moved over, which is fine because props is overwritten
    // afterwards.
    std::vector<Prop> kept;
    kept.reserve(props.size() + records.size());
    for (Prop& prop : props) {
        if (prop.id == id)
            kept.insert(kept.end(), records.begin(), records.end());
        else
            kept.push_back(std::move(prop));
    }
    props = std::move(kept);
}

void PropList::Append(const Prop* records, int count)
{
    if (!records || count <= 0)
        return;
    // The records must not lie in this list's own storage, which the insertion may move.
    props.insert(props.end(), records, records + count);
}

int PropList::Find(int32_t id) const
{
    for (size_t i = 0; i < props.size(); ++i) {
        if (props[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

const Prop* PropList::FindProp(int32_t id, bool* found) const
{
    const int index = Find(id);
    if (found)
        *found = index >= 0;
    // The pointer holds only until the list is next changed in length.
    return index >= 0 ? &props[static_cast<size_t>(index)] : nullptr;
}

bool PropList::GetBool(int32_t id, bool defaultValue, bool* found) const
{
    const Prop* prop = FindProp(id, found);
    if (!prop)
        return defaultValue;
    // The default is for a missing record only: one that is present but empty answers false even
    // when defaultValue is true. "2" answers true, "-1" false.
    return !IsNoNumber(prop->value) && PropertyStream::ParseInt(prop->value.c_str()) > 0;
}

float PropList::GetFloat(int32_t id, float defaultValue, bool* found) const
{
    const Prop* prop = FindProp(id, found);
    if (!prop)
        return defaultValue;
    return IsNoNumber(prop->value) ? 0.0f : PropertyStream::ParseFloat(prop->value.c_str());
}

int32_t PropList::GetInt(int32_t id, int32_t defaultValue, bool* found) const
{
    const Prop* prop = FindProp(id, found);
    if (!prop)
        return defaultValue;
    return IsNoNumber(prop->value) ? 0 : PropertyStream::ParseInt(prop->value.c_str());
}

std::string PropList::GetString(int32_t id, std::string_view defaultValue, bool* found) const
{
    const Prop* prop = FindProp(id, found);
    return prop ? prop->value : std::string(defaultValue);
}

int PropList::SetString(int32_t id, std::string_view text)
{
    const int index = Find(id);
    if (index >= 0)
        props[static_cast<size_t>(index)].value.assign(text);
    return index;
}

bool PropList::Load(PropertyStream& stream)
{
    // The count is only compared, never used to size anything: a damaged file cannot make the list grow.
    int32_t count = 0;
    stream.ReadInt("Count", count, 0);
    if (count != GetCount()) {
        Program::Log("Ignoring invalid property");
        return false;
    }
    for (Prop& prop : props) {
        // A missing key does not end the reading: the value is left empty and the next record
        // looks for its own key. Only a title with an id other than 1 gets a second try.
        if (prop.LoadValue(stream) || prop.type != Prop::kTypeTitle || prop.id == 1)
            continue;
        // Earlier builds wrote the title of the region, grader, slope, height grid, height map and rock border sets
        // under id 1; their files read on with it in the title's place.
        Prop earlier = prop;
        // The id is changed on a copy, so the record in the list keeps its own id and is saved
        // under it.
        earlier.id = 1;
        if (earlier.LoadValue(stream))
            prop.value = earlier.value;
    }
    return true;
}

bool PropList::Save(PropertyStream& stream) const
{
    bool written = stream.WriteInt("Count", GetCount()) > 0;
    // SaveValue comes before && so that the records after a failed one are still written.
    for (const Prop& prop : props)
        written = prop.SaveValue(stream) && written;
    return written;
}

void PropList::Merge(const PropList& other, const char* className)
{
    if (!className)
        className = "";
    // Both lists are checked in full before the first value changes, including records beyond the
    // shared length.
    for (const Prop& prop : props)
        CheckType(prop);
    for (const Prop& prop : other.props)
        CheckType(prop);
    if (other.GetCount() != GetCount())
        Program::Log("Class %s: GetProps() returned %d, expected %d", className, other.GetCount(), GetCount());

    const size_t shared = std::min(props.size(), other.props.size());
    bool typesLogged = false;
    // Three objects with "(NOSEL)", "5" and "7" go to "5" and then to the empty text. A fourth
    // with "5" leaves it empty, since the empty text differs from "5" and is cleared again.
    for (size_t i = 0; i < shared; ++i) {
        Prop& mine = props[i];
        const Prop& theirs = other.props[i];
        // No object so far had a value here: this one's is the value.
        if (mine.value == Prop::kNoSel)
            mine.value = theirs.value;
        // An object with nothing to show has no say, so the value gathered so far stays.
        if (theirs.value == Prop::kNoSel)
            continue;
        if (mine.type != theirs.type && !typesLogged) {
            Program::Log("Class %s: Inconsistent property types", className);
            typesLogged = true;
        }
        if (mine.value != theirs.value)
            mine.value.clear();
    }
}

void PropList::FinishMerge()
{
    for (Prop& prop : props) {
        CheckType(prop);
        // From here on "nothing to show" and "values differ" are the same text, so a further Merge
        // would take such a row for a difference and never fill it.
        if (prop.value == Prop::kNoSel)
            prop.value.clear();
    }
}
