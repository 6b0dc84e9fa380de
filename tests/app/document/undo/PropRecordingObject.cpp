/*
 * Keeps property texts and raw values in maps by id, and logs sets and edit brackets to the
 * journal while journaling is on. Reads leave no entry. Setting with a null blob keeps the id's
 * earlier raw value, whereas reading an id that has none clears the caller's blob.
 */
#include "tests/app/document/undo/PropRecordingObject.h"

#include "app/document/Scene.h"

PropRecordingObject::PropRecordingObject(const ObjectHandle& handle) : TestObject(handle) {}

void PropRecordingObject::SetPropertyText(int id, const std::string& text, const PropBlob* blob)
{
    values[id] = text;
    if (blob)
        blobs[id] = *blob;
    Scene* scene = Scene::Get();
    // No scene counts as not being in control-point mode.
    modesAtSet.push_back(scene && scene->IsSubObjectMode());
    if (journaled)
        journal.push_back(name + ":Set " + std::to_string(id) + "=" + text + (blob ? "+blob" : ""));
}

void PropRecordingObject::GetPropertyText(int id, std::string& text, PropBlob* blob)
{
    const auto found = values.find(id);
    text = found == values.end() ? std::string() : found->second;
    if (blob) {
        const auto raw = blobs.find(id);
        if (raw != blobs.end())
            *blob = raw->second;
        else
            blob->Clear();
    }
}

void PropRecordingObject::GetProps(PropList& list)
{
    // Works on a copy, so filling in the current values leaves props itself unchanged.
    list = props;
    for (Prop& prop : list)
        if (const auto found = values.find(prop.id); found != values.end())
            prop.value = found->second;
}

void PropRecordingObject::BeginEdit(int kind)
{
    if (journaled)
        journal.push_back(name + ":BeginEdit" + std::to_string(kind));
    Object::BeginEdit(kind);
}

void PropRecordingObject::EndEdit()
{
    if (journaled)
        journal.push_back(name + ":EndEdit");
    Object::EndEdit();
}
