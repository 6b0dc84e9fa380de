/*
 * Builds the text pages of the house and pond wizards and carries out their Finish. Each wizard is
 * described by one constant Kind, which the pages hold by reference and read their titles, texts
 * and picture from. On Finish the completion page fetches the path from the style page and hands
 * it to PasteStyle. That loads the objects, centres them on the ground and adds them through an
 * undo action, in an order that matters because the temporary list is emptied on the way.
 */
#include "catalog/wizards/StyleWizards.h"

#include <cmath>

#include "app/base/App.h"
#include "app/controls/StaticText.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "app/document/objects/TerrainAccess.h"
#include "app/document/Settings.h"
#include "app/document/undo/PasteAction.h"
#include "app/view/View.h"
#include "catalog/wizards/StyleObjects.h"
#include "core/base/ClassTable.h"
#include "core/math/Vec2.h"

namespace {

StaticText* Paragraph(QWidget* page, const QRect& content, const char* text)
{
    auto* label = new StaticText(true, page);
    // The title line ends 36 pixels below the content's top (6 + 30), so starting at 48 leaves a
    // gap of 12.
    label->Create(page, QRect(content.left() + 8, content.top() + 48, content.width() - 16, 160), 0,
                  QString::fromUtf8(text));
    label->setWordWrap(true);
    return label;
}

} // namespace

int StyleWizard::Kind::firstClass() const
{
    // Tried first when the group is measured: a house is placed by its Building outlines, and the
    // pond kind by its Pond outlines.
    return styleKind == StylePage::Kind::House ? ClassIds::Building : ClassIds::Pond;
}

int StyleWizard::Kind::secondClass() const
{
    return styleKind == StylePage::Kind::House ? ClassIds::Deck : ClassIds::Stream;
}

const StyleWizard::Kind& StyleWizard::House()
{
    // Pages keep a reference to this object, so it has to outlive them; a function-local static
    // does, and is ready at the first call. The values are matched to the fields of Kind by
    // position alone, so a field added or moved there must be added or moved in both tables.
    static const Kind kind{5013,
                           153,
                           2081,
                           2080,
                           2079,
                           "Welcome to the House Wizard",
                           "Select House Style",
                           "Completing the House Wizard",
                           "This wizard adds a ready-made house to your landscape: walls and roof, doors and windows, "
                           "a deck and house lights.\n\nClick Next to choose the house style.",
                           "Click Finish to add the house in the middle of your landscape. It is selected with the "
                           "Move tool, so you can drag it to its place at once.",
                           2125,
                           StylePage::Kind::House,
                           WizardStyles::kHouse,
                           false};
    return kind;
}

const StyleWizard::Kind& StyleWizard::Pond()
{
    static const Kind kind{
        5012,
        154,
        2076,
        2077,
        2078,
        "Welcome to the Pond Wizard",
        "Select Pond Style",
        "Completing the Pond Wizard",
        "This wizard adds a ready-made pond to your landscape, with its edging, plants and rocks, and "
        "streams, waterfalls or fountains when the style has them.\n\nClick Next to choose the pond "
        "style.",
        "Click Finish to add the pond in the middle of your landscape. It is selected with the Move "
        "tool, so you can drag it to its place at once.",
        2126,
        StylePage::Kind::Pond,
        WizardStyles::kPond,
        true};
    return kind;
}

void StyleWizard::PasteStyle(const Kind& kind, const std::string& path)
{
    Scene* scene = Scene::Get();
    if (!scene)
        return;
    SceneShellWaitCursor wait;
    Vec3 extent;
    // The terrain's own extent comes first; the size from the settings, used for both x and z,
    // stands in when there is no terrain access.
    if (TerrainAccess* ground = TerrainAccess::Of(scene->GetTerrain()))
        extent = ground->GetExtent();
    else if (const Settings* settings = Settings::Get())
        extent = Vec3(settings->terrainSize, 0.0f, settings->terrainSize);
    scene->SetSubObjectMode(false);
    if (View* view = View::Current())
        view->ResetViewpoints(Vec2(extent.x, extent.z));
    scene->SetTool(ClassIds::MoveTool);

    SceneObjectList list;
    std::vector<Object*> objects;
    StyleObjects::Load(path, list, kind.checkVersion, objects);
    Box box = StyleObjects::BoundsOf(StyleObjects::Outlines(objects, kind.firstClass(), kind.secondClass()));
    // A style without outlines of either class gives an empty box. A box with both corners at
    // Vec3() replaces it, so that Center() below has a point to work from.
    if (box.IsEmpty())
        box = Box(Vec3(), Vec3());
    // The group keeps the heights it was stored at: only the ground position moves to the middle of the terrain.
    Vec3 offset = Vec3(extent.x * 0.5f, 0.0f, extent.z * 0.5f) - box.Center();
    // For a terrain of 100 by 60 and a box centred at (10, 3, 20), the offset is (40, -3, 10)
    // before this line and (40, 0, 10) after it.
    offset.y = 0.0f;
    // A NaN or infinite offset would spoil the position of the whole group, so the objects then
    // stay where the file put them.
    if (std::isfinite(offset.x) && std::isfinite(offset.z))
        list.MoveAll(offset);
    // The records must be taken out before Clear() empties the list. The object pointers are held
    // separately in objects and go on to the paste action.
    KeptRecords kept = list.TakeKeptRecords();
    list.Clear();

    scene->CommitChanges(true);
    std::vector<Object*> previous;
    // The selection is read before the paste action is added, so the action receives what was
    // selected before the paste.
    scene->GetSelection(previous, true);
    App::Get().AddUndoAction(std::make_unique<PasteAction>(previous, objects, std::move(kept)));
}

// ---- Pages

StyleWelcomePage::StyleWelcomePage(const StyleWizard::Kind& wizard)
    : WizardPage(wizard.welcomeTitle, wizard.captionId, wizard.pictureId), kind(wizard)
{
}

bool StyleWelcomePage::BuildControls()
{
    Paragraph(this, ContentRect(), kind.welcomeText);
    return true;
}

StyleCompletePage::StyleCompletePage(const StyleWizard::Kind& wizard)
    : WizardPage(wizard.completeTitle, wizard.captionId, wizard.pictureId), kind(wizard)
{
}

bool StyleCompletePage::BuildControls()
{
    Paragraph(this, ContentRect(), kind.completeText);
    return true;
}

bool StyleCompletePage::OnWizardFinish()
{
    std::string path = kind.defaultStyle;
    // Index 1 is the style page because the wizards add their pages as welcome, style, complete.
    // If the page there is of another type, the kind's default style is pasted.
    if (WizardDlg* frame = GetOwner())
        if (auto* page = dynamic_cast<StylePage*>(frame->GetPage(1)))
            path = page->GetStylePath();
    StyleWizard::PasteStyle(kind, path);
    return true;
}

HouseStylePage::HouseStylePage()
    : StylePage(StyleWizard::House().styleTitle, StyleWizard::House().captionId, Kind::House, WizardStyles::kHouse)
{
}

PondStylePage::PondStylePage()
    : StylePage(StyleWizard::Pond().styleTitle, StyleWizard::Pond().captionId, Kind::Pond, WizardStyles::kPond)
{
}
