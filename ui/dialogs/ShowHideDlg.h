#pragma once

#include <cstdint>
#include <vector>

#include "app/controls/SkinDialog.h"

class Checkbox;
class QKeyEvent;

// "Show/hide objects": a check box for each class of objects the user places; the unchecked classes are hidden in
// the editor (and their ground shaping no longer applies). "Show all" and "Hide all" set every box. OK stores the
// hidden classes in the table's order, rebuilds the whole terrain, and shows the automatic dimensions exactly when
// the dimensions' box is checked.
class ShowHideDlg : public SkinDialog
{
public:
    static constexpr int kShowAllId = 4100;
    static constexpr int kHideAllId = 4101;
    static constexpr int kHelpId = 9;
    static constexpr int kHelpTopic = 553;

    // One row of the table: the class (its id variable), the box's id and its label.
    struct Row
    {
        const int* classId;
        int boxId;
        const char* label;
    };
    // The rows in their fixed order: the left column top to bottom, then the right column.
    static const std::vector<Row>& Rows();

    explicit ShowHideDlg(QWidget* parent);

    Checkbox* Box(int boxId) const;
    // The class ids of the unchecked boxes, in the table's order.
    std::vector<int32_t> HiddenClasses() const;
    // Every box checked (shown) or unchecked.
    void SetAll(bool shown);

    void accept() override;

protected:
    bool OnControlEvent(const ControlEvent& event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<Checkbox*> boxes;
};
