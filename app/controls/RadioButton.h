#pragma once

#include <vector>

#include <QString>

#include "app/controls/DataExchange.h"
#include "app/controls/MarkButton.h"

// The skinned radio button. Its group is found in the order of its parent's children, as a dialog template lists
// its controls: walking back from the button to the first sibling that starts a group (SetGroupStart; the button
// itself when it does), then forward over the radio buttons up to the next sibling that starts a group. Selecting
// one (a click, or SetCheck(1)) clears every other member of its group, and no radio button of the next group.
class RadioButton : public MarkButton
{
public:
    explicit RadioButton(QWidget* parent = nullptr);

    // Places the button as a visible child of parent (the template's control).
    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text, bool groupStart = false);

    // 1 when selected, 2 when mixed, else 0.
    int GetCheck() const;
    // 1 selects it (clearing the others of its group), 2 makes it mixed, anything else clears it.
    void SetCheck(int check);

    // The members of the button's group in their order.
    std::vector<RadioButton*> Group() const;

protected:
    void OnClick() override;

private:
    void Select();
};

// Whether a window starts a group of the template (the group style); any window may.
void SetGroupStart(QWidget* window, bool start);
bool IsGroupStart(const QWidget* window);

// Saving gives the position in first's group of the first member that is selected (0 when none is); loading
// selects the member at the position when the position lies inside the group, and changes nothing otherwise.
void DDX_RadioButton(const DataExchange& exchange, RadioButton& first, int& index);
