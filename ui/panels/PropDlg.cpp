/*
 * Turns a property list into a column of group windows and carries their edits back, either into
 * an add tool's default list or into the selected objects. CreateControls has to run after
 * construction: it merges the objects' values into the panel's own list, makes one group per
 * record and lays out the sections. A group's report then reaches OnControl, which writes the
 * record, drives the undo step of a drag and refreshes the groups. Records and groups are matched
 * by index, so the two lists must keep the same order. Objects are held as handles and resolved at
 * each use.
 */
#include "ui/panels/PropDlg.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include "app/base/App.h"
#include "app/controls/Checkbox.h"
#include "app/controls/MarkButton.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/ControlPointRef.h"
#include "app/document/objects/Shape.h"
#include "app/document/objects/Object.h"
#include "app/document/undo/PropChangeAction.h"
#include "app/controls/UIValues.h"
#include "ui/panels/PanelGroups.h"
#include "ui/panels/ValueGroups.h"

namespace {

// Marks the second pass of a layout that collapsed sections, so that pass does not collapse again.
bool secondLayoutPass = false;

std::vector<ObjectHandle> HandlesOf(const std::vector<Object*>& objects)
{
    std::vector<ObjectHandle> handles;
    handles.reserve(objects.size());
    for (const Object* object : objects)
        if (object)
            handles.push_back(object->handle);
    return handles;
}

} // namespace

// Tool mode: the caller's list is used directly, so edits land in it and it has to outlive the
// panel. A null list gives the empty panel.
PropDlg::PropDlg(PropList* list, int toolClassId)
    : UIElement(1, nullptr, true), props(list), toolMode(true), classId(toolClassId)
{
    setFont(UIValues::Font());
}

// Object mode: the list is the panel's own and stays unfilled until CreateControls merges into it.
// The class is taken from the first object.
PropDlg::PropDlg(const std::vector<Object*>& objects)
    : UIElement(1, nullptr, true), selection(HandlesOf(objects)), toolMode(false)
{
    setFont(UIValues::Font());
    ownedProps = std::make_unique<PropList>();
    if (!objects.empty() && objects.front())
        classId = objects.front()->GetClassId();
}

PropDlg::~PropDlg()
{
    // An edit of the panel that has the keyboard commits what was typed into it while its groups are whole.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A panel replaced in the middle of a drag ends the drag as its release would: the objects leave their edit and
    // the values already applied become one step.
    if (pendingChange)
        FinishPendingChange();
    else
        EndObjectsEdit();
    // From here on the groups go: nothing they report reaches the objects.
    creating = true;
    // The focus list holds plain pointers to the groups, so it is emptied before they are deleted.
    focusList.clear();
    DeleteChildren();
}

std::vector<Object*> PropDlg::GetSelection() const
{
    std::vector<Object*> objects;
    objects.reserve(selection.size());
    // A handle that no longer resolves is left out, so an object gone since the selection was made
    // is skipped by edits and undo steps.
    for (const ObjectHandle& handle : selection)
        if (Object* object = Object::ResolveObject(handle))
            objects.push_back(object);
    return objects;
}

void PropDlg::MergeProps()
{
    if (toolMode || !ownedProps)
        return;
    Object::MergeProps(GetSelection(), *ownedProps);
}

void PropDlg::CreateControls()
{
    if (!toolMode) {
        props = ownedProps.get();
        MergeProps();
    }
    resize(kWidth, kHeight);
    if (!props) {
        creating = false;
        return;
    }
    currentSection = nullptr;
    for (const Prop& prop : *props)
        CreateGroup(prop);
    // When no collapsible section is open, the first one opens (and says so in the settings).
    UIGroup* first = nullptr;
    bool anyExpanded = false;
    for (size_t i = 1; i < uiChildren.size(); ++i) {
        auto* section = dynamic_cast<UIGroup*>(uiChildren[i]);
        if (!section || !section->IsSection() || !section->IsCollapsible())
            continue;
        if (!first)
            first = section;
        if (section->IsExpanded()) {
            anyExpanded = true;
            break;
        }
    }
    if (first && !anyExpanded) {
        // SetExpanded and not Open: Open would lay out the panel now, and Layout runs below once
        // creating is off.
        first->SetExpanded(true);
        openSection = first;
    }
    // Until here OnControl ignores reports, so values the groups announce while being made do not
    // count as edits.
    creating = false;
    Layout();
}

void PropDlg::CreateGroup(const Prop& prop)
{
    if (prop.type >= Prop::kTypeCount)
        App::Fatal("Invalid property type %d", static_cast<int>(prop.type));
    const QRect placement(QPoint(kPlacementLeft, kPlacementTop), QPoint(kPlacementRight - 1, kHeight - 1));
    if (prop.type == Prop::kTypeTitle) {
        uiChildren.push_back(new UITitleGroup(this, prop.id, QRect(0, 0, kWidth, 1), prop.value, classId));
        return;
    }
    if (prop.type == Prop::kTypeSection) {
        // Any text in params makes the section collapsible, and the label names its stored state.
        auto* section = new UIGroup(this, prop.id, placement, prop.value, !prop.params.empty(), prop.label);
        uiChildren.push_back(section);
        currentSection = section;
        return;
    }
    // A value group before any section (a list that breaks the panel's rule) belongs to the panel itself: it keeps
    // its record and reports, and stays where it was made.
    UIElement* owner = currentSection ? static_cast<UIElement*>(currentSection) : this;
    UIElement* group = nullptr;
    switch (prop.type) {
    case Prop::kTypeStatic:
        group = new UIStaticGroup(owner, prop.id, placement, prop.value, prop.params);
        break;
    case Prop::kTypeString:
        group = new UIStringGroup(owner, prop.id, placement, prop.value, prop.params);
        break;
    case Prop::kTypeNumber:
        group = new UIFloatGroup(owner, prop.id, placement, prop);
        break;
    case Prop::kTypeTexture:
        group = new UITextureGroup(owner, prop.id, placement, prop);
        break;
    case Prop::kTypeModel:
        group = new UIModelGroup(owner, prop.id, placement, prop);
        break;
    case Prop::kTypeStyle:
        group = new UIStyleGroup(owner, prop.id, placement, prop);
        break;
    case Prop::kTypeButton:
        group = new UIButtonGroup(owner, prop.id, placement, prop.value, prop.params == "1");
        break;
    case Prop::kTypeToggle:
        // Some classes' records carry the toggle's caption in the parameters and leave the value empty.
        group = new UIToggleGroup(owner, prop.id, placement, prop.value.empty() ? prop.params : prop.value);
        break;
    case Prop::kTypeCheck:
        group = new UICheckbox(owner, prop.id, placement, prop.value, prop.params);
        break;
    case Prop::kTypeList: {
        std::string caption;
        std::vector<std::string> options;
        prop.SplitOptions(caption, options);
        group = new UIListboxGroup(owner, prop.id, placement, prop.value, caption, options);
        break;
    }
    case Prop::kTypeColor:
        group = new UIColorGroup(owner, prop.id, placement, prop.value, prop.params);
        break;
    case Prop::kTypeCamera:
        group = new UICameraGroup(owner, prop.id, placement);
        break;
    case Prop::kTypeMultiLine:
        group = new UITextGroup(owner, prop.id, placement, prop.value);
        break;
    case Prop::kTypeRadio:
        group = new UIRadio(owner, prop.id, placement, prop.value, prop.params);
        break;
    default:
        group = new UIInfoGroup(owner, prop.id, placement, prop.value);
        break;
    }
    // One child is added per record, sections and title included, which keeps child i on record i
    // for Refresh and SetPropValue. The section also gets the group, to stack it as a row.
    uiChildren.push_back(group);
    if (currentSection)
        currentSection->AddChild(group);
}

// The groups are kept and only get new values, so the new objects need the same records in the
// same order as those the panel was built for.
void PropDlg::SetObjects(const std::vector<Object*>& objects)
{
    if (toolMode)
        return;
    std::vector<ObjectHandle> handles = HandlesOf(objects);
    // The same objects again (the scene refreshing the panel) keep a drag going; others end it as its release would.
    if (handles != selection) {
        if (pendingChange)
            FinishPendingChange();
        else
            EndObjectsEdit();
    }
    // The swap comes after the old edit has ended, because EndObjectsEdit reaches the objects
    // through the selection.
    selection = std::move(handles);
    openSection = nullptr;
    MergeProps();
    Refresh();
}

int PropDlg::GetHelpId() const
{
    return kHelpId;
}

int PropDlg::GetHelpContextId() const
{
    return IsEmpty() ? 0 : GetHelpId();
}

bool PropDlg::IsEmpty() const
{
    return !props || props->IsEmpty();
}

void PropDlg::Refresh()
{
    if (!props || uiChildren.empty())
        return;
    const int count = std::min(props->GetCount(), static_cast<int>(uiChildren.size()));
    for (int i = 0; i < count; ++i) {
        const Prop& prop = (*props)[i];
        UIElement* group = uiChildren[static_cast<size_t>(i)];
        group->SetValue(prop.value, true, false);
        if (prop.type == Prop::kTypeList)
            if (auto* list = dynamic_cast<UIListboxGroup*>(group)) {
                std::string caption;
                std::vector<std::string> options;
                prop.SplitOptions(caption, options);
                list->SetOptions(options);
            }
    }
    SceneShell::Get().MarkViewportDirty();
}

UIElement* PropDlg::FindGroup(int id)
{
    for (UIElement* child : uiChildren)
        if (child->GetId() == id)
            return child;
    return nullptr;
}

// Changes the record and its group without an undo step of its own. The record is written first:
// if the group reports the value back, OnControl finds it unchanged and stops, unless a drag of
// that property is pending.
void PropDlg::SetPropValue(int id, const std::string& value)
{
    if (!props)
        return;
    for (size_t i = 0; i < uiChildren.size(); ++i) {
        if (uiChildren[i]->GetId() != id)
            continue;
        if (static_cast<int>(i) < props->GetCount())
            (*props)[static_cast<int>(i)].value = value;
        uiChildren[i]->SetValue(value, true, true);
        return;
    }
}

void PropDlg::BeginObjectsEdit()
{
    // A drag reports many times, but the flag lets BeginEdit run once for it, to be paired with
    // one EndEdit.
    if (editBegun)
        return;
    for (Object* object : GetSelection())
        object->BeginEdit(0);
    editBegun = true;
}

void PropDlg::EndObjectsEdit()
{
    if (!editBegun)
        return;
    editBegun = false;
    for (Object* object : GetSelection())
        object->EndEdit();
}

void PropDlg::FinishPendingChange()
{
    if (pendingChange)
        App::Get().AddUndoAction(std::move(pendingChange));
    pendingChange.reset();
    EndObjectsEdit();
}

// A value that is not final belongs to a drag. Dragging from 5 through 6 to 7 creates one pending
// change at 6, gives it 7 next, and the final 7 turns it into a single undo step. In tool mode the
// record alone changes.
void PropDlg::OnControl(int id, const std::string& value, bool final)
{
    if (creating || !props)
        return;
    const int index = props->Find(id);
    if (index < 0)
        return;
    Prop& prop = (*props)[index];
    // The final report of a drag may repeat the last value, so an equal value is dropped only when
    // no drag of this property is pending; otherwise the drag would stay open.
    const bool runOfThis = pendingChange && pendingChange->GetPropertyId() == id;
    if (value == prop.value && !runOfThis)
        return;
    prop.value = value;
    if (!toolMode) {
        if (pendingChange && !runOfThis) {
            if (final) {
                // Another property's change during a drag is a step of its own and never enters the drag's.
                auto change = std::make_unique<PropChangeAction>(GetSelection(), id);
                change->SetNewValue(value);
                App::Get().AddUndoAction(std::move(change));
                Refresh();
                return;
            }
            // A drag of another property: the one before ends as its release would.
            FinishPendingChange();
        }
        if (!final)
            BeginObjectsEdit();
        if (!pendingChange)
            pendingChange = std::make_unique<PropChangeAction>(GetSelection(), id);
        pendingChange->SetNewValue(value);
        // Redo applies a drag's value at once; a final value is passed to AddUndoAction, with no
        // Redo here.
        if (final)
            FinishPendingChange();
        else
            pendingChange->Redo();
    }
    Refresh();
}

void PropDlg::Layout()
{
    ++layoutPasses;
    if (uiChildren.empty())
        return;
    auto* title = uiChildren.front()->GetWnd();
    // bottom() is the last row inside, hence the + 1: a title 42 high at the top ends at 41, and
    // the first section starts at 48.
    int y = (title ? title->geometry().bottom() + 1 : 0) + 6;
    for (size_t i = 1; i < uiChildren.size(); ++i) {
        auto* section = dynamic_cast<UIGroup*>(uiChildren[i]);
        if (!section || !uiChildren[i]->IsSection())
            continue;
        section->Layout();
        section->move(kPlacementLeft, y);
        y += section->height() + 6;
        if (!openSection && section->IsExpanded())
            openSection = section;
    }
    // When the sections do not fit, those other than the open one are closed, which also stores
    // their state if they have a key, and everything is placed again. Without the flag, an open
    // section too high by itself would recurse without end.
    if (y > height() && !secondLayoutPass) {
        if (openSection)
            for (size_t i = 1; i < uiChildren.size(); ++i)
                if (auto* section = dynamic_cast<UIGroup*>(uiChildren[i]); section && section != openSection)
                    section->SetExpanded(false);
        secondLayoutPass = true;
        Layout();
        secondLayoutPass = false;
        return;
    }
    update();
}

void PropDlg::RegisterFocusable(UIElement* element)
{
    if (std::find(focusList.begin(), focusList.end(), element) == focusList.end())
        focusList.push_back(element);
}

void PropDlg::FocusNext(UIElement* from)
{
    const auto at = std::find(focusList.begin(), focusList.end(), from);
    if (at == focusList.end())
        return;
    const size_t start = static_cast<size_t>(at - focusList.begin());
    // The walk wraps round and tries the starting element last: from index 2 of 3 it tries 0, 1,
    // then 2.
    for (size_t k = 1; k <= focusList.size(); ++k) {
        UIElement* next = focusList[(start + k) % focusList.size()];
        QWidget* window = next->GetWnd();
        if (next->CanFocus() && window && window->isEnabled()) {
            next->SetFocus();
            return;
        }
    }
}

void PropDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // While the groups are being made, the resize in CreateControls must not lay out a half-built
    // column.
    if (!creating)
        Layout();
}

void PropDlg::paintEvent(QPaintEvent*)
{
    // The groups cover the panel; what they leave shows the frame's background beneath.
}

void PropDlg::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void PropDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// ---- The per-class panels' rules

void PropDlg::EnableGroup(int id, bool enable)
{
    EnableGroup(FindGroup(id), enable);
}

void PropDlg::EnableGroup(UIElement* group, bool enable)
{
    // An id the list does not hold gives a null group and is ignored, so callers need not check
    // first.
    if (group)
        group->Enable(enable);
}

bool PropDlg::IsChecked(int id)
{
    return IsChecked(FindGroup(id));
}

bool PropDlg::IsChecked(UIElement* group)
{
    const auto* check = dynamic_cast<UICheckbox*>(group);
    // A missing group, or one that is no checkbox, counts as not checked.
    return check && check->GetBox()->GetState() == MarkButton::kChecked;
}

bool PropDlg::IsEditingPoints()
{
    const Scene* scene = Scene::Get();
    return scene && scene->IsSubObjectMode();
}

void PropDlg::ApplyEditPointsRule(int id)
{
    auto* toggle = dynamic_cast<UIToggleGroup*>(FindGroup(id));
    if (!toggle)
        return;
    // State -1 takes the toggle out of play in tool mode; ToggleEditPoints acts on states from 0
    // up.
    if (toolMode)
        toggle->SetState(-1);
    else
        toggle->SetState(IsEditingPoints() ? 1 : 0);
}

// Outside point editing the answer is yes, as it is without a scene; while points are edited, at
// least one has to be selected.
bool PropDlg::PerPointValuesOpen()
{
    Scene* scene = Scene::Get();
    if (!scene || !scene->IsSubObjectMode())
        return true;
    std::vector<ControlPointRef> points;
    scene->GetSelectedPoints(points);
    return !points.empty();
}

bool PropDlg::HasSelectedSegment() const
{
    for (Object* object : GetSelection()) {
        if (!object->IsKindOf(classId))
            continue;
        if (const Shape* outline = object->GetShape(); outline && outline->CountSelectedSegments() > 0)
            return true;
    }
    return false;
}

void PropDlg::ToggleEditPoints(int id)
{
    // The toggle's own state decides: 0 switches point editing on, 1 switches it off, and -1
    // leaves the mode alone.
    if (auto* toggle = dynamic_cast<UIToggleGroup*>(FindGroup(id)); toggle && toggle->GetState() >= 0) {
        const bool on = toggle->GetState() == 0;
        toggle->SetState(on ? 1 : 0);
        if (Scene* scene = Scene::Get())
            scene->SetSubObjectMode(on);
    }
    Refresh();
}
