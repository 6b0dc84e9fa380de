/*
 * Draws a panel's title line and its sections, and lets a section stand between its rows and the
 * panel. Rows report to their section, which passes presses, values and focus requests on to the
 * PropDlg. A click on a header flips the section's state, which may be kept in the settings, and
 * makes the panel lay out again; that in turn calls the section's Layout to stack its rows.
 */
#include "ui/panels/PanelGroups.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/Bitmap.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "platform/settings/SettingsStore.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/ValueGroups.h"

// ---- Title

QFont UITitleGroup::TitleFont()
{
    QFont font(QString::fromUtf8(UIValues::kFontFamily));
    // 14 points on the designed 96 dots an inch.
    font.setPixelSize(19);
    font.setWeight(QFont::Normal);
    return font;
}

UITitleGroup::UITitleGroup(UIElement* owner, int elementId, const QRect& rect, const std::string& title,
                           int iconClassId)
    : QWidget(owner ? owner->GetWnd() : nullptr), UIElement(elementId, owner), caption(title), classId(iconClassId)
{
    uiText = title;
    // The height passed in rect is ignored. With a font line of 30 the minimum of 36 holds and the
    // row is 42 high.
    const int lineHeight = std::max(QFontMetrics(TitleFont()).height(), 36);
    setGeometry(rect.left(), rect.top(), rect.width(), lineHeight + 6);
    show();
}

void UITitleGroup::paintEvent(QPaintEvent*)
{
    const QPoint screen = UISkin::ScreenOrigin(this);
    UISkin& skin = UISkin::Current();
    QImage picture = Bitmap::MakeOffscreen(width(), height());
    if (picture.isNull())
        return;
    {
        // This inner block ends the painter before the picture is copied to the window.
        QPainter painter(&picture);
        skin.FillBackground(painter, picture.rect(), screen);
        const QString title = QString::fromStdString(caption);
        const QFont font = TitleFont();
        const int captionWidth = QFontMetrics(font).horizontalAdvance(title);
        std::unique_ptr<Bitmap> icon = skin.MakeCommandIcon(classId, screen, 0);
        // QRect's corner points are inclusive; the last 3 rows are left to the bar drawn below.
        QRect textRect(QPoint(kTextLeft, 0), QPoint(width() - 1, height() - 1 - 3));
        // The icon gives way when the caption would not fit beside it: a caption 160 wide needs a
        // window of at least 203, else the text starts at 4 and has the row to itself.
        if (icon && !icon->IsEmpty() && width() >= captionWidth + kTextLeft)
            icon->Draw(painter, QRect(0, (height() - icon->Height()) / 2, icon->Width(), icon->Height()));
        else
            textRect.setLeft(4);
        skin.DrawThinFrame(painter, QRect(0, height() - 3, width(), 3), screen, UISkin::kBottomBand);
        painter.setFont(font);
        painter.setPen(QColor(64, 0, 0));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
    QPainter window(this);
    window.drawImage(0, 0, picture);
}

// ---- Section

UIGroup::UIGroup(PropDlg* owner, int elementId, const QRect& placement, const std::string& title, bool canCollapse,
                 const std::string& stateName)
    : QWidget(owner), UIElement(elementId, owner), panel(owner), caption(title), collapsible(canCollapse)
{
    uiText = title;
    // The pictures come before setGeometry, because HeaderHeight reads the collapsed one and
    // answers 0 without it.
    collapsedPicture = std::make_unique<Bitmap>(kCollapsedBitmap, title, Bitmap::kCenter | Bitmap::kVCenter);
    expandedPicture = std::make_unique<Bitmap>(kExpandedBitmap, title, Bitmap::kCenter | Bitmap::kVCenter);
    setFont(UIValues::Font());
    setGeometry(placement.left(), placement.top(), placement.width(), HeaderHeight());
    if (!stateName.empty() && collapsible) {
        stateKey = "UIGroup_" + caption + "_" + stateName;
        // A key not stored yet reads as 0, so such a section starts closed; a section without a
        // key keeps the default, open.
        expanded = SettingsStore::Get().GetInt(kSettingsSection, stateKey, 0) != 0;
    }
    show();
}

UIGroup::~UIGroup() = default;

int UIGroup::HeaderHeight() const
{
    return collapsedPicture ? collapsedPicture->Height() : 0;
}

void UIGroup::SetExpanded(bool expand)
{
    if (!collapsible)
        return;
    expanded = expand;
    if (!stateKey.empty())
        SettingsStore::Get().SetInt(kSettingsSection, stateKey, expand ? 1 : 0);
}

void UIGroup::Open(bool expand)
{
    if (!collapsible)
        return;
    // The order matters: the panel's Layout closes the sections other than its open one when they
    // do not fit, so this section has to be named first.
    SetExpanded(expand);
    panel->SetOpenSection(this);
    panel->Layout();
}

void UIGroup::Enable(bool enable)
{
    setEnabled(enable);
}

bool UIGroup::IsEnabled()
{
    return isEnabled();
}

void UIGroup::OnButton(int buttonId)
{
    panel->OnButton(buttonId);
}

void UIGroup::OnControl(int childId, const std::string& value, bool final)
{
    panel->OnControl(childId, value, final);
}

void UIGroup::FocusNext(UIElement* from)
{
    panel->FocusNext(from);
}

void UIGroup::RegisterFocusable(UIElement* element)
{
    panel->RegisterFocusable(element);
}

void UIGroup::Layout()
{
    for (UIElement* child : uiChildren)
        if (QWidget* window = child->GetWnd())
            window->setVisible(expanded);
    // With a header of 20, one row of 30 and no row offset, the row sits at 25 and the section
    // ends at 65; closed, it ends at 25.
    int y = collapsible ? HeaderHeight() + 5 : 5;
    if (expanded) {
        for (UIElement* child : uiChildren) {
            QWidget* window = child->GetWnd();
            if (!window)
                continue;
            y += child->GetRowOffset();
            window->move(window->x(), y);
            y += window->height() + 5;
        }
        y += 5;
    }
    resize(width(), y);
    update();
}

bool UIGroup::event(QEvent* e)
{
    // A button or a toggle of the rows posts its click here: it reaches the panel as a button press. The other
    // notifications (a radio's, which reported itself) end here.
    if (e->type() == ControlEvent::EventType()) {
        // The sender is matched against this section's own rows, and the press is passed on under
        // that row's id.
        const auto* notification = static_cast<ControlEvent*>(e);
        QWidget* sender = notification->Sender();
        if (notification->Message() == ControlEvent::kCommand && sender)
            for (UIElement* child : uiChildren)
                if (child->GetWnd() == sender &&
                    (dynamic_cast<UIButtonGroup*>(sender) || dynamic_cast<UIToggleGroup*>(sender))) {
                    OnButton(child->GetId());
                    break;
                }
        return true;
    }
    return QWidget::event(e);
}

void UIGroup::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && collapsible && e->position().y() < HeaderHeight()) {
        Open(!expanded);
        return;
    }
    // Accepting a click below the header keeps it from travelling on to the panel.
    e->accept();
}

void UIGroup::paintEvent(QPaintEvent*)
{
    const QPoint screen = UISkin::ScreenOrigin(this);
    QImage picture = Bitmap::MakeOffscreen(width(), height());
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        UISkin::Current().FillBackground(painter, picture.rect(), screen);
        if (collapsible) {
            if (expanded) {
                painter.setPen(QColor(90, 90, 90));
                painter.setBrush(Qt::NoBrush);
                // The frame starts at half the header's height, so the header picture, drawn
                // afterwards, lies over its top edge.
                painter.drawRect(QRect(QPoint(0, HeaderHeight() / 2), QPoint(width() - 1, height() - 1)));
            }
            const Bitmap& header = expanded ? *expandedPicture : *collapsedPicture;
            header.DrawTransparent(painter, QPoint(6, 0));
        }
    }
    QPainter window(this);
    window.drawImage(0, 0, picture);
}
