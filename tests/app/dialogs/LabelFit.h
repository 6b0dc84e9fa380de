#pragma once

#include <QFontMetrics>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/Button.h"
#include "app/controls/Checkbox.h"
#include "app/controls/Groupbox.h"
#include "app/controls/RadioButton.h"
#include "app/controls/StaticText.h"
#include "app/controls/UIValues.h"

// Every text of the dialog's skinned controls fits its control in the interface's font: a label on its line (or,
// word-wrapped, in its height), a check box's or radio button's caption beside its mark, a button's between its
// rounded ends, a group box's title inside its frame.
inline void ExpectLabelsFit(const QWidget& dialog)
{
    const QFontMetrics metrics(UIValues::Font());
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (child->isHidden())
            continue;
        if (const auto* label = dynamic_cast<const StaticText*>(child)) {
            if (label->text().isEmpty() || (label->Style() & (StaticText::kPathEllipsis | StaticText::kEndEllipsis)))
                continue;
            if (label->wordWrap()) {
                const QRect needed =
                    metrics.boundingRect(QRect(0, 0, label->width(), 10000), Qt::TextWordWrap, label->text());
                EXPECT_LE(needed.height(), label->height()) << label->text().toStdString();
            } else {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
            }
        } else if (dynamic_cast<const Checkbox*>(child) || dynamic_cast<const RadioButton*>(child)) {
            const auto* mark = static_cast<const QAbstractButton*>(child);
            EXPECT_LE(16 + 4 + metrics.horizontalAdvance(mark->text()), mark->width()) << mark->text().toStdString();
        } else if (const auto* button = dynamic_cast<const ::Button*>(child)) {
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 12, button->width()) << button->text().toStdString();
        } else if (const auto* group = dynamic_cast<const Groupbox*>(child)) {
            EXPECT_LE(metrics.horizontalAdvance(group->Text()) + 16, group->width()) << group->Text().toStdString();
        }
    }
}
