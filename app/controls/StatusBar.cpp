/*
 * Keeps one string and paints it as a single line over the skin pattern. The text arrives through
 * SetText, either from a caller or from ShowToolPrompt, which looks up the current tool. A resize
 * goes back to the tool prompt and so replaces any other text being shown.
 */
#include "app/controls/StatusBar.h"

#include <algorithm>

#include "app/controls/SkinControl.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "app/document/Scene.h"
#include "app/document/tools/Tool.h"
#include "core/text/StringResource.h"
#include "platform/resources/StringTable.h"

StatusBar::StatusBar(QWidget* parent) : QWidget(parent)
{
    SkinControl::Attach(this);
}

void StatusBar::SetText(const std::string& value)
{
    if (value == text)
        return;
    text = value;
    update();
}

void StatusBar::ShowToolPrompt()
{
    const Scene* scene = Scene::Get();
    const Tool* tool = scene ? scene->GetTool() : nullptr;
    SetText(tool ? StringResourceThirdLine(tool->GetCommandId()) : LoadString(kReadyString));
}

QRect StatusBar::TextRect() const
{
    // With a height of 24 and a line height of 15, pad is (24 - 3 - 15) / 2 = 3, and the text gets
    // rows 3 to 20. The corners passed to QRect are inclusive, hence the 1 taken off right and
    // bottom.
    const int pad = (height() - kMargin - UIValues::LineHeight()) / 2;
    const int left = kMargin;
    const int top = pad;
    const int right = std::max(left, width() - kMargin);
    const int bottom = std::max(top, height() - pad);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowToolPrompt();
}

void StatusBar::paintEvent(QPaintEvent*)
{
    SkinControl::PaintOffscreen(this, [this](QPainter& painter, QImage& picture) {
        UISkin::Current().FillBackground(painter, picture.rect(), UISkin::ScreenOrigin(this));
        painter.setPen(UIValues::TextColor());
        painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(text));
    });
}
