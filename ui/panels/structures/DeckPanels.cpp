/*
 * Runs the panels of decks and deck stairs. Both set their rules again in Refresh, which runs once
 * the controls exist and after each button press. A deck's rules depend on the editing mode and
 * the selected segments, those of stairs on a check box alone.
 */
#include "ui/panels/structures/DeckPanels.h"

#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"

DeckPanel::DeckPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

DeckPanel::DeckPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void DeckPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int DeckPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void DeckPanel::Refresh()
{
    PropDlg::Refresh();
    ApplyEditPointsRule(Deck::kPropEditPoints);
    // The add tool's panel keeps the railing group as the base refresh left it.
    if (IsDefaultPropsMode())
        return;
    // Outside point editing the first test settles it and the segments are not asked about.
    EnableGroup(Deck::kPropRailing, !IsEditingPoints() || HasSelectedSegment());
}

void DeckPanel::OnButton(int id)
{
    if (id == Deck::kPropEditPoints)
        ToggleEditPoints(id);
    Refresh();
}

DeckStairsPanel::DeckStairsPanel(PropList* defaults, int panelClassId) : PropDlg(defaults, panelClassId) {}

DeckStairsPanel::DeckStairsPanel(const std::vector<Object*>& objects) : PropDlg(objects) {}

void DeckStairsPanel::CreateControls()
{
    PropDlg::CreateControls();
    Refresh();
}

int DeckStairsPanel::GetHelpId() const
{
    return HelpIdOfMode(kToolHelpId, kObjectHelpId);
}

void DeckStairsPanel::Refresh()
{
    PropDlg::Refresh();
    EnableGroup(DeckStairs::kPropHeight, !IsChecked(DeckStairs::kPropAutoHeight));
}

void DeckStairsPanel::OnButton(int)
{
    // The id does not matter: whichever button was pressed, the height group is set again from the
    // check box.
    Refresh();
}
