#pragma once

#include <QString>

#include "app/controls/DataExchange.h"
#include "app/controls/MarkButton.h"

// The skinned check box: state 0 checked, 1 unchecked (the start), 2 mixed (a property whose values differ across
// a multiple selection). A click checks an unchecked or mixed box and clears a checked one.
class Checkbox : public MarkButton
{
public:
    explicit Checkbox(QWidget* parent = nullptr);

    bool Create(QWidget* parent, const QRect& rect, int id, const QString& text);
    // 0, 1 or 2; stores and redraws when it changed.
    void SetState(int value);

protected:
    void OnClick() override;
};

// Saving gives value = (the state is 0); loading sets 0 for true and 1 for false.
void DDX_Checkbox(const DataExchange& exchange, Checkbox& box, bool& value);
