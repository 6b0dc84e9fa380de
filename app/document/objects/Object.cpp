#include "app/document/objects/Object.h"

#include "app/document/objects/PropertyPanel.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/DefaultPropSet.h"
#include "app/document/properties/PropList.h"
#include "core/base/ClassTable.h"
#include "core/io/PropertyStream.h"
#include "core/text/StringResource.h"

Object::Object(const ObjectHandle& ownHandle) : Control(ownHandle) {}

Object::~Object() = default;

PropList& Object::DefaultProps()
{
    static PropList list;
    return list;
}

Object* Object::ResolveObject(const ObjectHandle& handle)
{
    Control* control = handle.Resolve();
    return control && control->IsSceneObject() ? static_cast<Object*>(control) : nullptr;
}

void Object::InitClass()
{
    PropList& list = DefaultProps();
    if (list.IsEmpty())
        list.Add(Prop(1, PanelTitle(kAddTitleStringId, kObjectNameStringId), Prop::kTypeTitle, "", ""));
}

void Object::InitClassDefaults(int classId, PropList& list, int displayNameId, const Prop* records, int count)
{
    InitClass();
    if (list.IsEmpty()) {
        list.Add(Prop(1, PanelTitle(kAddTitleStringId, displayNameId), Prop::kTypeTitle, "", ""));
        list.Append(records, count);
    }
    RegisterDefaultProps(classId, &list);
}

// ---- Control

bool Object::IsKindOf(int classId) const
{
    return classId == ClassIds::Object || Control::IsKindOf(classId);
}

bool Object::IsSceneObject() const
{
    return true;
}

bool Object::IsTerrain() const
{
    return false;
}

void Object::Load(PropertyStream& stream)
{
    parent.Load(stream);
    SetDirty();
}

void Object::Save(PropertyStream& stream)
{
    parent.Save(stream);
}

// ---- Class identity

int Object::GetClassId() const
{
    return ClassIds::Object;
}

const char* Object::GetClassName() const
{
    return "Object";
}

// ---- Loading

void Object::ResolveReferences(PropertyStream& stream)
{
    parent = ObjectHandle(stream.RemapHandle(parent));
}

// ---- Picking and the screen

void Object::HitTest(RayQuery&) {}

// The outline operations wait for the editable outline: until an object class answers one from GetShape, every
// object is without an outline and they answer their neutral values.
void Object::HitTestPoints(RayQuery&) {}
void Object::HitTestOutline(RayQuery&) {}
void Object::HitTestSegments(RayQuery&) {}

bool Object::GetScreenRect(ScreenRect&)
{
    return false;
}

bool Object::GetPointScreenRect(int, ScreenRect&)
{
    return false;
}

// ---- Changes and order

void Object::UpdateIfDirty()
{
    if (!HasFlag(kFlagDirty))
        return;
    ClearDirty();
    SceneHost::Get().ObjectChanged(*this);
}

uint32_t Object::GetUpdatePriority() const
{
    return kDefaultUpdatePriority;
}

uint32_t Object::GetRenderPriority() const
{
    return kDefaultRenderPriority;
}

void Object::SetUpdatePriority(uint32_t) {}
void Object::SetRenderPriority(uint32_t) {}

uint32_t Object::GetUpdateBand() const
{
    return GetUpdatePriority() & kBandMask;
}

uint32_t Object::GetRenderBand() const
{
    return GetRenderPriority() & kBandMask;
}

void Object::OnAddedToScene() {}
void Object::OnRemovedFromScene() {}
void Object::CollectDependents(std::vector<Object*>&, int) {}

Object* Object::GetHost()
{
    return nullptr;
}

bool Object::IsAttached() const
{
    return false;
}

// ---- Walkthrough

void Object::BeginLiveview() {}
void Object::PrepareLiveview() {}
void Object::EndLiveview() {}

// ---- Panels, terrain, parents

std::unique_ptr<PropertyPanel> Object::CreatePanel(const std::vector<Object*>& selection)
{
    return PropertyPanel::CreateForObjects(GetClassId(), selection);
}

void Object::ApplyToTerrain(int16_t*) {}

int Object::ModifiesTerrain() const
{
    return 0;
}

void Object::SetParent(Control* newParent)
{
    parent = ObjectHandle(newParent);
}

// ---- Lightmap bake

void Object::ComputeLighting(LightingJob&) {}
void Object::ReleaseLighting() {}
void Object::DrawLightPass(DrawContext&, const LightEffect&) {}
void Object::SaveLighting(DataStream&) {}

bool Object::LoadLighting(DataStream&)
{
    return true;
}

// ---- Selection and editing

void Object::SetSelected(bool select)
{
    if (select == HasFlag(kFlagSelected))
        return;
    SetFlag(kFlagSelected, select);
    // A member's selection is its group's: the group follows. A cycle of parents ends at the first object that
    // is already in the state, so it cannot recurse for ever.
    Control* container = parent.Resolve();
    if (container && container != this && container->IsSceneObject() && container->IsKindOf(ClassIds::Group))
        static_cast<Object*>(container)->SetSelected(select);
    SceneHost::Get().SelectionChanged();
}

bool Object::IsSelected() const
{
    return HasFlag(kFlagSelected);
}

bool Object::IsBeingEdited() const
{
    return editCounter > 0;
}

void Object::BeginEdit(int)
{
    ++editCounter;
}

void Object::EndEdit()
{
    --editCounter;
}

bool Object::IsDirty() const
{
    return HasFlag(kFlagDirty);
}

void Object::SetDirty()
{
    SetFlag(kFlagDirty, true);
}

void Object::ClearDirty()
{
    SetFlag(kFlagDirty, false);
}

// ---- Placement

Vec3 Object::GetPosition()
{
    const Box& bounds = GetBounds();
    return (bounds.min + bounds.max) * 0.5f;
}

Vec3 Object::GetSize()
{
    return Vec3(1.0f, 1.0f, 1.0f);
}

float Object::GetAngle()
{
    return 0.0f;
}

void Object::Move(const Matrix& start, const Vec3&, const Vec3& displacement)
{
    Matrix transform = start;
    transform.Translate(displacement);
    SetTransform(transform);
}

void Object::Rotate(const Matrix& start, const Vec3& centre, const Vec3&, float angle, float extraAngle)
{
    Matrix transform = start;
    transform.Translate(-centre);
    transform.RotateY(angle + extraAngle);
    transform.Translate(centre);
    SetTransform(transform);
}

void Object::Scale(const Matrix& start, const Vec3& centre, const Vec3&, const Vec3& factors, const Vec3& extraFactors)
{
    Matrix transform = start;
    transform.Translate(-centre);
    transform.ScaleBy(factors + extraFactors);
    transform.Translate(centre);
    SetTransform(transform);
}

// ---- Control points of an outline

Shape* Object::GetShape()
{
    return nullptr;
}

void Object::OnShapeChanged() {}
void Object::SetPointSelected(int, bool) {}

bool Object::IsPointSelected(int)
{
    return false;
}

int Object::GetNumPoints()
{
    return 0;
}

int Object::GetMinPoints()
{
    return 0;
}

void Object::ClearPointSelection() {}

Vec3 Object::GetPoint(int)
{
    return Vec3(0.0f, 0.0f, 0.0f);
}

bool Object::SetPoint(int, const Vec3&, bool)
{
    return false;
}

void Object::InsertPoint(int, const ShapePoint&, bool) {}

int Object::InsertPointAt(RayQuery&, int)
{
    return -1;
}

bool Object::DeletePoint(int, bool)
{
    return false;
}

std::unique_ptr<ShapePoint> Object::CopyPoint(int)
{
    return nullptr;
}

bool Object::PointsMoveInPlane()
{
    return true;
}

bool Object::PointsMoveVertically()
{
    return false;
}

// ---- Properties

void Object::SetPropertyText(int, const std::string&, const PropBlob*) {}
void Object::GetPropertyText(int, std::string&, PropBlob*) {}
void Object::GetProps(PropList&) {}
void Object::SetCustomMaterials(const CustomMaterialList&) {}
void Object::GetCustomMaterials(CustomMaterialList&) {}
void Object::AddToMaterialList() {}

// ---- State

bool Object::IsTopLevel() const
{
    return parent.Index == -1 && HasFlag(kFlagPersistent);
}

void Object::MergeProps(const std::vector<Object*>& selection, PropList& out)
{
    out.Clear();
    bool first = true;
    for (Object* object : selection) {
        if (!object)
            continue;
        if (first) {
            object->GetProps(out);
            first = false;
            continue;
        }
        PropList other;
        object->GetProps(other);
        out.Merge(other, object->GetClassName());
    }
    out.FinishMerge();
}
