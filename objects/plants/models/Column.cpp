/*
 * Fits the accessory code to the column catalog by rewriting property rows instead of building a
 * panel of its own. One helper edits an accessory's row list, and both the class defaults and a
 * placed column's panel go through it, so the two offer the same model chooser. Placement and
 * saving stay with the base class.
 */
#include "objects/plants/models/Column.h"

#include "app/base/App.h"
#include "app/document/objects/ObjectStringIds.h"
#include "app/document/objects/SceneHost.h"
#include "app/document/properties/PropList.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"

namespace {

constexpr int kTitleId = 16;
constexpr int kNameStringId = 1649;
constexpr int kMaterialNameStringId = 1187;
constexpr int kColumnsStringId = 1541;
constexpr const char* kFolder = "data\\column\\";

// The column's model chooser in place of the accessory's, and no "Align to terrain" row.
void MakeColumnRows(PropList& list, const std::string& model)
{
    list.RemoveIds({Accessory::kPropAlign});
    list.ReplaceId(
        Accessory::kPropModel,
        {Prop(Accessory::kPropModel, model, Prop::kTypeModel, StringResourceFirstLine(ObjectStringIds::kModel), kFolder,
              StringResourceFirstLine(kColumnsStringId), static_cast<uint32_t>(ClassIds::Column))});
}

} // namespace

Column::Column(const ObjectHandle& ownHandle) : Accessory(ownHandle)
{
    sizeSliderMax = 360.0f;
}

Object* Column::MakeForTestRow(const std::string& file, const Vec3& position)
{
    auto* column = CreateObjectOf<Column>(ClassIds::Column);
    // Init runs only on an object that was really created; otherwise the caller gets null.
    if (column)
        column->Init(file, position, Vec3(), Vec3(), 0.0f, false, true);
    return column;
}

void Column::InitClass()
{
    // The default rows belong to no placed column, so the chooser starts from kDefaultModel.
    InitClassDefaults<Accessory>(ClassIds::Column, DefaultProps(), kTitleId, kNameStringId,
                                 [](PropList& list) { MakeColumnRows(list, kDefaultModel); });
}

void Column::GetProps(PropList& list)
{
    AddTitleRow(list, kTitleId, PanelMode::kObject, kNameStringId);
    // The accessory's rows must be in the list first, because MakeColumnRows removes and replaces
    // rows by id.
    Accessory::GetProps(list);
    MakeColumnRows(list, GetModelName());
}

void Column::AddToMaterialList()
{
    SceneHost::Get().AddMaterialItem(
        StringResourceFirstLine(ObjectStringIds::kBuilding),
        StringResourceFirstLine(kMaterialNameStringId) + " (" + FileTitle(GetModelName()) + ")", 1.0f, 0);
}
