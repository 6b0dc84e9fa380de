/*
 * Makes the rows of the property panel, one class per kind of value, and translates between a
 * record's text and the controls that show it. A push from the panel arrives in SetValue with
 * notify off and only changes what is shown. A user's change starts in a control, passes through
 * SetValue with notify on, or through a child with id 100 and the group's OnControl, and ends in
 * the parent's OnControl. In most rows an empty text stands for a value without one common answer
 * and is shown as blank, mixed or unselected. Dialogs are reached through PanelDialogs, and their
 * result is applied only when they return true.
 */
#include "ui/panels/ValueGroups.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>

#include "app/base/App.h"
#include "app/controls/CameraView.h"
#include "app/controls/Checkbox.h"
#include "app/controls/ColorSwatch.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"
#include "app/document/properties/Prop.h"
#include "core/text/PathUtils.h"
#include "core/text/StringResource.h"
#include "core/text/TextUtils.h"
#include "engine/preview/PreviewCache.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/TextDlg.h"

// Emits the members of Seam for PanelDialogs in this translation unit.
template class Seam<PanelDialogs>;

namespace {

// The string of the camera group's label.
constexpr int kViewpointLabel = 1821;

// Skips blanks.
const char* SkipBlanks(const char* at, const char* end)
{
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    return at;
}

// The text read as a number with "C" rules (its leading number; nothing read gives 0). False for a value that is
// not a finite float ("nan", "inf", 1e39): the caller keeps what it had.
bool ReadNumber(const std::string& text, float& out)
{
    const char* end = text.data() + text.size();
    const char* at = SkipBlanks(text.data(), end);
    // std::from_chars takes a minus sign but no leading plus, so "+5" would otherwise read as
    // nothing and become 0.
    if (at < end && *at == '+')
        ++at;
    double value = 0.0;
    const auto result = std::from_chars(at, end, value);
    if (result.ec == std::errc::invalid_argument) {
        out = 0.0f;
        return true;
    }
    // The range is checked on the double before the cast, because 1e39 is finite as a double but
    // does not fit a float. The output is left untouched on this path.
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > 3.402823466e38)
        return false;
    out = static_cast<float>(value);
    return true;
}

// The text read as an integer as the C runtime does; digits beyond the range wrap (32-bit pattern). found tells
// whether any digit was read.
int32_t ReadInteger(const std::string& text, bool* found = nullptr)
{
    const char* at = text.c_str();
    while (*at == ' ' || *at == '\t')
        ++at;
    bool negative = false;
    if (*at == '-' || *at == '+')
        negative = *at++ == '-';
    // Unsigned arithmetic makes the wrap well defined. A colour stored as "4278190335"
    // (0xFF0000FF) does not fit a signed integer, yet its bit pattern survives and the callers can
    // mask out the low 24 bits.
    uint32_t value = 0;
    bool any = false;
    while (*at >= '0' && *at <= '9') {
        value = value * 10u + static_cast<uint32_t>(*at++ - '0');
        any = true;
    }
    if (found)
        *found = any;
    return static_cast<int32_t>(negative ? 0u - value : value);
}

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

} // namespace

// ---- Common

UIGroupWindow::UIGroupWindow(UIElement* owner, int elementId, const QRect& placement, int height)
    : QWidget(owner ? owner->GetWnd() : nullptr), UIElement(elementId, owner)
{
    // The font is set before MakeLabel runs, since that measures the caption with font().
    setFont(UIValues::Font());
    setGeometry(placement.left(), placement.top(), placement.width(), height);
    // Qt does not show a child added to a parent that is already visible, so the group shows
    // itself.
    show();
}

void UIGroupWindow::MakeLabel(const std::string& caption, int height)
{
    // Must run before the group places its other controls, because ControlsLeft reads the width
    // chosen here.
    label = new StaticText(true, this);
    const QString text = QString::fromStdString(caption);
    // A caption wider than the column in the program's font takes the room it needs from the controls after it.
    const int needed = QFontMetrics(font()).horizontalAdvance(text) + 1;
    label->Create(this, QRect(0, 0, std::clamp(needed, kLabelWidth, kLabelMaxWidth), height), 0, text);
    label->SetStyle(0);
}

int UIGroupWindow::ControlsLeft() const
{
    // A group without a label still starts its controls at the standard column.
    return label ? label->width() : kLabelWidth;
}

void UIGroupWindow::Enable(bool enable)
{
    setEnabled(enable);
    if (label)
        label->setEnabled(enable);
}

bool UIGroupWindow::IsEnabled()
{
    return isEnabled();
}

// ---- Static text (type 2)

UIStaticGroup::UIStaticGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                             const std::string& caption)
    : UIGroupWindow(owner, elementId, placement, 16)
{
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge. A
    // placement ending at column 223 gives 223 + 1 - 9 = 215, and the text's last column is then
    // 214.
    const int right = placement.right() + 1 - 9;
    shown = new StaticText(true, this);
    // The caption "(italic)" is a style marker and is not shown: like an empty caption it leaves
    // out the label, and the text starts at the left edge.
    if (caption.empty() || caption == "(italic)") {
        shown->Create(this, QRect(QPoint(0, 0), QPoint(right - 1, 15)), 0, QString());
        if (caption == "(italic)") {
            QFont italic = UIValues::Font();
            italic.setItalic(true);
            shown->setFont(italic);
        }
    } else {
        MakeLabel(caption);
        shown->Create(this, QRect(QPoint(ControlsLeft(), 0), QPoint(right - 1, 15)), 0, QString());
    }
    shown->SetStyle(0);
    UIStaticGroup::SetValue(value, true, false);
}

void UIStaticGroup::SetValue(const std::string& value, bool, bool)
{
    // Ignores notify: static text has no report to make.
    uiText = value;
    shown->setText(QString::fromStdString(value));
}

void UIStaticGroup::Enable(bool enable)
{
    UIGroupWindow::Enable(enable);
    shown->setEnabled(enable);
}

// ---- String (type 3)

UIStringEdit::UIStringEdit(UIElement* owner, const QRect& rect, const std::string& value) : UIElement(100, owner)
{
    Create(owner->GetWnd(), rect, 100, QString::fromStdString(value));
    // Reports at once, while the group is still in its constructor and its edit pointer is not yet
    // assigned. UIStringGroup::OnControl therefore must not use that pointer. An empty value is
    // not reported.
    UIStringEdit::SetValue(value, true, true);
}

std::string UIStringEdit::GetValue()
{
    return QLineEdit::text().toStdString();
}

void UIStringEdit::SetValue(const std::string& value, bool final, bool notify)
{
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so it is skipped
    // when the text is already there, as it is on every Commit.
    if (QLineEdit::text().toStdString() != value)
        setText(QString::fromStdString(value));
    UIElement::SetValue(value, final, notify);
}

void UIStringEdit::Commit()
{
    // Reports even an unchanged text. Tab commits here and again when the focus leaves, so the
    // receiver has to cope with the same value twice.
    SetValue(GetValue(), true, true);
}

bool UIStringEdit::event(QEvent* e)
{
    // Tab is caught in event() because QWidget::event uses it to move the focus before
    // keyPressEvent would see it. The key is then passed on, so the normal handling still follows
    // the commit.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)
            Commit();
    }
    return Edit::event(e);
}

void UIStringEdit::focusOutEvent(QFocusEvent* e)
{
    Commit();
    Edit::focusOutEvent(e);
}

UIStringGroup::UIStringGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                             const std::string& caption)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    MakeLabel(caption);
    // The edit ends at column 170 whatever the label's width; a wider label makes it narrower.
    edit = new UIStringEdit(this, QRect(ControlsLeft(), 0, 170 - ControlsLeft(), 16), value);
}

void UIStringGroup::SetValue(const std::string& value, bool final, bool notify)
{
    // Only silent pushes get through. With notify set neither the edit nor the stored text
    // changes; user changes take the way through OnControl.
    if (notify)
        return;
    edit->SetValue(value, final, false);
    UIElement::SetValue(value, final, false);
}

void UIStringGroup::OnControl(int childId, const std::string& value, bool final)
{
    // Stores the edit's text as the group's own and reports it under the property id instead of
    // the child id 100. The edit is not written back, which would disturb typing.
    if (childId == 100)
        UIElement::SetValue(value, final, true);
}

void UIStringGroup::Enable(bool enable)
{
    UIGroupWindow::Enable(enable);
    edit->setEnabled(enable);
}

// ---- Number (type 4)

UIFloatEdit::UIFloatEdit(UIElement* owner, const QRect& rect, const std::string& value, float min, float max,
                         int places, UnitKind kind)
    : UIElement(100, owner), unitKind(kind), minimum(min), maximum(max), decimals(places)
{
    Create(owner->GetWnd(), QRect(rect.left(), rect.top(), rect.width(), 16), 100, QString::fromStdString(value));
    // Replaces the raw text given to Create by the formatted one and reports the limited number to
    // the group. At this point the group has no slider yet.
    UIFloatEdit::SetValue(value, true, true);
    // The request climbs through the owner to the panel, which keeps the focus order that
    // FocusNext later follows.
    owner->RegisterFocusable(this);
}

float UIFloatEdit::Limit(float value) const
{
    // A minimum above the maximum switches the limits off. With 0 and 10, the value 12 becomes 10.
    if (minimum <= maximum)
        value = std::min(std::max(value, minimum), maximum);
    return value;
}

std::string UIFloatEdit::GetValue()
{
    // Answers with the stored number and not the shown text, so digits hidden by the display's
    // rounding are kept. An edit shown blank answers with an empty text.
    return shownText.empty() ? std::string() : Prop::FormatFloat(number);
}

void UIFloatEdit::SetValue(const std::string& value, bool final, bool notify)
{
    // A blank edit keeps the previous number in memory but reports nothing; the empty shownText is
    // what marks it as having no value.
    if (value.empty()) {
        shownText.clear();
        setText(QString());
        return;
    }
    // Starts from the current number, so a text that ReadNumber refuses, such as "inf", leaves the
    // value as it was.
    float read = number;
    if (ReadNumber(value, read))
        number = Limit(read);
    shownText = FormatValue(unitKind, number, decimals);
    setText(QString::fromStdString(shownText));
    // The whole text is selected, shown as such only while the edit has the keyboard focus.
    if (hasFocus())
        selectAll();
    else
        deselect();
    // Paints at once instead of waiting for the event loop, so the number keeps up with a slider
    // drag.
    repaint();
    if (notify && uiParent)
        uiParent->OnControl(uiId, GetValue(), final);
}

void UIFloatEdit::Commit()
{
    const std::string typed = QLineEdit::text().toStdString();
    // Compares with the shown text to keep hidden digits: if 1.23456 is shown as "1.23", leaving
    // the edit untouched must not turn the property into 1.23. It also leaves a blank edit blank
    // and makes the second commit on focus loss harmless.
    if (typed == shownText)
        return;
    // ParseValue reads what is not a finite number as 0, so the property never gets one.
    const float value = Limit(ParseValue(unitKind, typed));
    SetValue(Prop::FormatFloat(value), true, true);
}

void UIFloatEdit::SetFocus()
{
    setFocus(Qt::TabFocusReason);
    selectAll();
}

bool UIFloatEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // The event ends here, so Qt's own tab order is not used. The panel picks the next number
        // edit instead, and Backtab goes the same way as Tab. The commit comes first so that the
        // value is reported before the focus moves.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            Commit();
            FocusNext(this);
            e->accept();
            return true;
        }
    }
    return Edit::event(e);
}

void UIFloatEdit::focusOutEvent(QFocusEvent* e)
{
    Commit();
    Edit::focusOutEvent(e);
}

void UIFloatEdit::mousePressEvent(QMouseEvent* e)
{
    const bool hadFocus = hasFocus();
    Edit::mousePressEvent(e);
    if (!hadFocus)
        selectAll();
}

UIFloatSlider::UIFloatSlider(UIElement* owner, const QRect& rect, UIFloatEdit* numberEdit, float sliderMin,
                             float sliderMax)
    : UIElement(101, owner), edit(numberEdit)
{
    Create(owner->GetWnd(), rect, 101, false);
    // One slider position is a hundredth of the slider's range. From 0 to 5 the scale is 0.05, so
    // position 50 means 2.5.
    offset = sliderMin;
    scale = (sliderMax - sliderMin) * 0.01f;
    // Guards the divisions by scale: an empty range falls back to 1. The negated comparison also
    // catches a scale that is not a number, for which a plain "less than" would be false.
    if (!(std::fabs(scale) >= 0.000001f))
        scale = 1.0f;
    // The step is the number of positions that make up one whole unit of the value, rounded: a
    // scale of 0.05 gives 20. With a scale of 1 or more a single position already covers a unit,
    // so the step is 1.
    SetStep(scale < 1.0f ? static_cast<int32_t>(1.0f / scale + 0.5f) : 1);
    UIFloatSlider::SetValue(edit->GetValue(), true, false);
}

void UIFloatSlider::SetValue(const std::string& value, bool, bool)
{
    // An empty or unreadable value puts the slider at position 0, the start of its range.
    int32_t to = 0;
    float read = 0.0f;
    if (!value.empty() && ReadNumber(value, read)) {
        // Computed and limited as a double, because converting a number outside the integer range
        // is undefined and the property's limits may be far wider than the slider's range.
        const double steps = std::round((static_cast<double>(read) - offset) / scale);
        to = static_cast<int32_t>(std::max(-2147483647.0, std::min(2147483647.0, steps)));
    }
    SetPos(to);
}

void UIFloatSlider::OnSliderMoved(int32_t to, bool isDragging)
{
    // The inverse of SetValue: position 30 on a range from 0 to 5 gives 1.5. The slider does not
    // report to the group itself. It hands the value to the edit, which limits it and reports it,
    // and the group then sets the slider to the limited value. While dragging, the report is
    // marked as not final.
    const float value = static_cast<float>(to) * scale + offset;
    edit->SetValue(Prop::FormatFloat(value), !isDragging, true);
    // The keyboard focus goes to the number, so typing after a drag replaces the selected value.
    edit->SetFocus();
}

UIFloatGroup::UIFloatGroup(UIElement* owner, int elementId, const QRect& placement, const Prop& prop)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    int32_t unitKind = 0;
    int32_t decimals = 2;
    float minimum = -1e30f;
    float maximum = 1e30f;
    float sliderMin = 0.0f;
    float sliderMax = 100.0f;
    std::string caption;
    // Display unit, decimals, limits, slider range and caption all come from the record's
    // parameter text.
    prop.ParseFloatParams(unitKind, decimals, minimum, maximum, sliderMin, sliderMax, caption);
    MakeLabel(caption);
    // The edit has to exist before the slider, whose constructor reads its starting value from it.
    edit = new UIFloatEdit(this, QRect(175, 1, 40, 16), prop.value, minimum, maximum, decimals,
                           static_cast<UnitKind>(unitKind));
    slider = new UIFloatSlider(this, QRect(ControlsLeft(), 0, 172 - ControlsLeft(), 18), edit, sliderMin, sliderMax);
}

void UIFloatGroup::SetValue(const std::string& value, bool final, bool notify)
{
    if (notify)
        return;
    // The edit gets the pushed value first, then the slider, both silently, so a push by the panel
    // does not come back as a change.
    edit->SetValue(value, final, false);
    slider->SetValue(value, final, false);
    UIElement::SetValue(value, final, false);
}

void UIFloatGroup::OnControl(int childId, const std::string& value, bool final)
{
    if (childId != 100)
        return;
    // The null test is needed because the edit reports from its own constructor, before the slider
    // is made. The slider is moved silently, which keeps the report from going round in a circle.
    if (slider)
        slider->SetValue(value, final, false);
    UIElement::SetValue(value, final, true);
}

void UIFloatGroup::Enable(bool enable)
{
    UIGroupWindow::Enable(enable);
    edit->setEnabled(enable);
    slider->setEnabled(enable);
}

// ---- Pictures (types 5, 6, 7)

namespace {

// The thumbnail of a group: a picture's, a model's or a house style's preview.
class GroupThumbnail : public Thumbnail
{
public:
    GroupThumbnail(uint32_t propType, QWidget* owner) : Thumbnail(kSmall, owner), type(propType) {}

protected:
    std::unique_ptr<PreviewRef> GetPictureRef(const std::string& item) override
    {
        // The same item text is looked up in a different preview source for each type; whatever is
        // neither texture nor style is treated as a model.
        if (type == Prop::kTypeTexture)
            return App::FindPreview(item);
        if (type == Prop::kTypeStyle)
            return App::GetStylePreview(item);
        return App::GetPreview(item);
    }

private:
    uint32_t type;
};

} // namespace

UIPictureGroup::UIPictureGroup(UIElement* owner, int elementId, const QRect& placement, const Prop& prop)
    : UIGroupWindow(owner, elementId, placement, 0), type(prop.type), chooserTitle(prop.extra), chooserClass(prop.flags)
{
    // In these records the fields have roles of their own: label holds the chooser's folders
    // separated by commas, params the caption, extra the chooser's title and flags its class.
    SplitString(prop.label, folders, ',');
    thumbnail = new GroupThumbnail(type, this);
    thumbnail->Create(this, QPoint(kLabelWidth, 5), 0);
    // The group starts with height 0 because its height follows from the thumbnail's size, known
    // only after Create.
    const int height = thumbnail->GetSize().height() + (type == Prop::kTypeTexture ? 5 : 3);
    resize(width(), height);
    MakeLabel(prop.params, height);
    UIPictureGroup::SetValue(prop.value, true, true);
}

void UIPictureGroup::SetValue(const std::string& value, bool final, bool notify)
{
    // Must be asked before SetPicture, which replaces the name it is compared with.
    const bool changed = value != thumbnail->GetName();
    thumbnail->SetPicture(value);
    uiText = value;
    // The name reported is the one the thumbnail holds after SetPicture, and an empty name is not
    // reported.
    if (notify && uiParent && !thumbnail->GetName().empty())
        uiParent->OnControl(uiId, thumbnail->GetName(), final);
    if (changed || type == Prop::kTypeModel)
        update();
}

void UIPictureGroup::Enable(bool enable)
{
    // The enabled state lives in the thumbnail alone; IsEnabled and the click test both ask it
    // there, and the group window itself stays enabled.
    thumbnail->setEnabled(enable);
}

bool UIPictureGroup::IsEnabled()
{
    return thumbnail->isEnabled();
}

int UIPictureGroup::GetKind() const
{
    if (type == Prop::kTypeTexture)
        return FileKindPicture;
    return type == Prop::kTypeStyle ? FileKindStyle : FileKindModel;
}

void UIPictureGroup::Choose()
{
    // The chooser works on a copy, so cancelling leaves the thumbnail and the property as they
    // were.
    std::string item = thumbnail->GetName();
    // The chooser belongs to the main frame, as the panel does.
    if (PanelDialogs::Get().ChooseArtwork(window(), GetKind(), folders, chooserTitle, chooserClass, item))
        SetValue(item, true, true);
}

void UIPictureGroup::mousePressEvent(QMouseEvent* e)
{
    // The thumbnail hands its clicks on as presses at its centre.
    if (e->button() == Qt::LeftButton && thumbnail->isEnabled() &&
        thumbnail->geometry().contains(e->position().toPoint()))
        Choose();
}

// ---- Button and toggle (types 8, 9)

UIButtonGroup::UIButtonGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& caption,
                             bool right)
    : Button(false, nullptr), UIElement(elementId, owner), rightColumn(right)
{
    uiText = caption;
    // The button is made directly in the owner's window, without a group window around it. The
    // right column starts 86 pixels further on.
    const int left = placement.left() + (right ? 86 : 0);
    Create(owner->GetWnd(), QRect(left, placement.top(), kWidth, 24), elementId, QString::fromStdString(caption));
    FitCaption();
}

void UIButtonGroup::SetValue(const std::string& value, bool final, bool notify)
{
    // The value of a button is its caption. It is set before FitCaption, which measures the text
    // the button now has.
    setText(QString::fromStdString(value));
    FitCaption();
    UIElement::SetValue(value, final, notify);
}

void UIButtonGroup::FitCaption()
{
    // A caption wider than the designed button in the program's font widens it, within the panel.
    const int needed = QFontMetrics(UIValues::Font()).horizontalAdvance(text()) + 2 * kCapRoom;
    // The upper limit depends on the button's own left edge: at 89 it may grow to 224 - 89 = 135.
    // std::clamp requires that this limit is not below kWidth, so a column placed further right
    // needs a check.
    resize(std::clamp(needed, kWidth, PropDlg::kPlacementRight - x()), height());
}

UIToggleGroup::UIToggleGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& caption)
    : Toggle(nullptr), UIElement(elementId, owner)
{
    uiText = caption;
    Create(owner->GetWnd(), QRect(placement.left(), placement.top(), 86, 24), elementId,
           QString::fromStdString(caption));
}

void UIToggleGroup::SetValue(const std::string& value, bool final, bool notify)
{
    // A record without a value of its own (its caption in the parameters) keeps the caption it was made with.
    if (!value.empty())
        setText(QString::fromStdString(value));
    UIElement::SetValue(value, final, notify);
}

void UIToggleGroup::SetState(int value)
{
    // A negative state means disabled and up, 0 enabled and up, 1 enabled and down.
    state = value;
    setEnabled(value >= 0);
    SetChecked(value == 1);
}

// ---- Check box (type 10)

UICheckbox::UICheckbox(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                       const std::string& caption)
    : UIGroupWindow(owner, elementId, QRect(placement.left(), placement.top(), placement.width() - 12, 16), 16)
{
    box = new Checkbox(this);
    box->Create(this, QRect(0, 0, width(), 16), 1000, QString::fromStdString(caption));
    UICheckbox::SetValue(value, true, false);
}

void UICheckbox::SetValue(const std::string& value, bool final, bool notify)
{
    // The box shows three states: empty is mixed, a number above 0 is checked, anything else is
    // unchecked. A report carries the normalised text, so "2" is reported as "1", while GetValue
    // still returns the text as given.
    std::string shown = value;
    if (value.empty()) {
        box->SetState(MarkButton::kMixed);
    } else {
        const bool checked = ReadInteger(value) > 0;
        box->SetState(checked ? MarkButton::kChecked : MarkButton::kUnchecked);
        shown = checked ? "1" : "0";
    }
    uiText = value;
    update();
    if (notify && uiParent)
        uiParent->OnControl(uiId, shown, final);
}

void UICheckbox::OnClicked()
{
    // The state the box has when its command arrives is taken as the new value. The value is
    // reported before OnButton, so a panel reacting to the button already works with the new
    // value.
    SetValue(box->GetState() == MarkButton::kChecked ? "1" : "0", true, true);
    if (uiParent)
        uiParent->OnButton(uiId);
}

bool UICheckbox::event(QEvent* e)
{
    if (e->type() == ControlEvent::EventType()) {
        const auto* notification = static_cast<ControlEvent*>(e);
        if (notification->Message() == ControlEvent::kCommand && notification->Id() == 1000)
            OnClicked();
        // Control events end at this group even when the id is not its own, so they do not travel
        // on to the parent window.
        return true;
    }
    return UIGroupWindow::event(e);
}

void UICheckbox::Enable(bool enable)
{
    box->setEnabled(enable);
    // Sets the mark again from the stored text, silently, so that an enabled box shows its
    // property's value, mixed included.
    if (enable)
        SetValue(GetValue(), true, false);
}

bool UICheckbox::IsEnabled()
{
    return box->isEnabled();
}

// ---- Radio (type 15)

UIRadio::UIRadio(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                 const std::string& caption)
    : RadioButton(nullptr), UIElement(elementId, owner)
{
    Create(owner->GetWnd(), QRect(placement.left(), placement.top(), placement.width() - 12, 22), elementId,
           QString::fromStdString(caption));
    UIRadio::SetValue(value, true, false);
}

void UIRadio::SetValue(const std::string& value, bool final, bool notify)
{
    // Follows the same reading as the check box: empty is mixed, above 0 is on, and the report is
    // normalised to "1" or "0".
    std::string shown = value;
    if (value.empty()) {
        StoreState(kMixed);
    } else {
        const bool on = ReadInteger(value) > 0;
        StoreState(on ? kChecked : kUnchecked);
        shown = on ? "1" : "0";
    }
    uiText = value;
    if (notify && uiParent)
        uiParent->OnControl(uiId, shown, final);
}

void UIRadio::OnClick()
{
    // Not automatic: a click turns an "on" radio off and any other on; the others of a group are the panel's task.
    SetValue(GetState() == kChecked ? "0" : "1", true, true);
    if (uiParent)
        uiParent->OnButton(uiId);
}

// ---- List (type 11)

UIListboxGroup::UIListboxGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                               const std::string& caption, const std::vector<std::string>& options)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    MakeLabel(caption);
    list = new QComboBox(this);
    list->setFont(UIValues::Font());
    list->setGeometry(ControlsLeft(), 0, 215 - ControlsLeft(), kHeight);
    list->setFocusPolicy(Qt::StrongFocus);
    list->show();
    // QComboBox::activated is sent for a user's choice, also when the same entry is picked again.
    // The list is the connection's context and a child of this group, so the captured pointer does
    // not outlive the connection.
    QObject::connect(list, qOverload<int>(&QComboBox::activated), list, [this](int index) { Choose(index); });
    SetOptions(options);
    UIListboxGroup::SetValue(value, true, false);
}

void UIListboxGroup::SetOptions(const std::vector<std::string>& options)
{
    // While showing is set, Choose ignores the list, so refilling it cannot be mistaken for a
    // choice by the user.
    showing = true;
    list->clear();
    int widest = 0;
    const QFontMetrics metrics(UIValues::Font());
    for (const std::string& option : options) {
        const QString item = QString::fromStdString(option);
        list->addItem(item);
        widest = std::max(widest, metrics.horizontalAdvance(item));
    }
    // The drop-down may be wider than the closed list, so long options are readable although the
    // row is narrow.
    list->view()->setMinimumWidth(std::max(widest + 8, list->width()));
    // A selection beyond the new end moves to the last option: index 4 with three options left
    // becomes 2. With no options it becomes -1, and an existing -1 stays.
    selection = std::min(selection, static_cast<int>(options.size()) - 1);
    showing = false;
    ShowSelection();
}

void UIListboxGroup::ShowSelection()
{
    showing = true;
    // An index the list does not have shows as no selection, but the member keeps it.
    list->setCurrentIndex(selection >= 0 && selection < list->count() ? selection : -1);
    showing = false;
}

void UIListboxGroup::SetValue(const std::string& value, bool final, bool notify)
{
    std::string shown;
    if (value.empty()) {
        selection = -1;
    } else {
        bool found = false;
        // The found flag tells a real "0" from a text without digits, since ReadInteger returns 0
        // for both. "abc" thus selects nothing instead of the first option.
        const int32_t read = ReadInteger(value, &found);
        // A negative or unreadable index selects nothing.
        selection = found && read >= 0 ? read : -1;
        shown = selection >= 0 ? IntText(selection) : std::string();
    }
    uiText = shown;
    if (notify && uiParent)
        uiParent->OnControl(uiId, shown, final);
    // Runs after the report and shows the member, so if the parent pushes another value during the
    // report, the list ends up on that later one.
    ShowSelection();
}

void UIListboxGroup::Choose(int index)
{
    if (showing || index < 0)
        return;
    SetValue(IntText(index), true, true);
}

// ---- Colour (type 12)

UIColorGroup::UIColorGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value,
                           const std::string& caption)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    MakeLabel(caption, kHeight);
    swatch = new ColorSwatch(this);
    // The swatch works with the low 24 bits alone; the top byte of the stored number is dropped
    // for display.
    swatch->Create(this, QRect(ControlsLeft(), 0, 86, kHeight), static_cast<uint32_t>(ReadInteger(value)) & 0xFFFFFFu,
                   1);
}

void UIColorGroup::SetValue(const std::string& value, bool final, bool notify)
{
    // An empty text reads as 0, so a value without one common answer shows as black and is not
    // reported.
    swatch->SetColor(static_cast<uint32_t>(ReadInteger(value)) & 0xFFFFFFu);
    if (notify && uiParent && !value.empty())
        uiParent->OnControl(uiId, value, final);
}

void UIColorGroup::Choose()
{
    uint32_t color = swatch->GetColor();
    if (!PanelDialogs::Get().PickColor(this, color))
        return;
    // The choice is always opaque, whatever alpha the property had.
    const uint32_t opaque = 0xFF000000u | (color & 0xFFFFFFu);
    // Written as an unsigned decimal: the colour 0x112233 becomes 0xFF112233, "4279312947".
    // ReadInteger wraps it when it is read back, and the mask gives 0x112233 again.
    SetValue(std::to_string(opaque), true, true);
}

bool UIColorGroup::event(QEvent* e)
{
    if (e->type() == ControlEvent::EventType()) {
        const auto* notification = static_cast<ControlEvent*>(e);
        if (notification->Message() == ControlEvent::kCommand && notification->Id() == 1)
            Choose();
        return true;
    }
    return UIGroupWindow::event(e);
}

bool PanelDialogs::PickColor(QWidget* owner, uint32_t& color)
{
    const QColor chosen = QColorDialog::getColor(QColor::fromRgb(color & 0xFFFFFFu), owner);
    // QColorDialog returns an invalid colour when it is cancelled; the caller's colour is then
    // untouched.
    if (!chosen.isValid())
        return false;
    // The top byte of the caller's number is carried over: 0x80112233 with the choice 0xFF0000
    // gives 0x80FF0000.
    color = (color & 0xFF000000u) | (chosen.rgb() & 0xFFFFFFu);
    return true;
}

bool PanelDialogs::EditText(QWidget* owner, std::string& value)
{
    TextDlg dialog(owner, &value);
    // The caller's text is replaced only after OK, so a cancelled edit does not even pass on the
    // cut to the length limit.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.GetText();
    return true;
}

bool PanelDialogs::ChooseArtwork(QWidget*, int, const std::vector<std::string>&, const std::string&, uint32_t,
                                 std::string&)
{
    // Answers like a cancelled chooser, so UIPictureGroup::Choose leaves the picture as it is.
    return false;
}

bool PanelDialogs::EditCustomMaterials(const std::vector<Object*>&, CustomMaterialList&)
{
    // Answers that nothing was edited and leaves the list alone, in line with
    // HasCustomMaterialsDialog.
    return false;
}

bool PanelDialogs::HasCustomMaterialsDialog() const
{
    return false;
}

// ---- Camera (type 13)

UICameraGroup::UICameraGroup(UIElement* owner, int elementId, const QRect& placement)
    : UIGroupWindow(owner, elementId, QRect(placement.left(), placement.top(), kWidth, kHeight), kHeight)
{
    label = new StaticText(true, this);
    label->Create(this, QRect(0, 0, kWidth, 16), 0, QString::fromStdString(StringResourceFirstLine(kViewpointLabel)));
    label->SetStyle(0);
    view = new CameraView(this);
    view->Create(this, QRect(0, 17, kWidth, kHeight - 17), 0);
}

void UICameraGroup::SetValue(const std::string& value, bool, bool)
{
    float read[5] = {};
    // All five numbers must be read. "1,2,3,90" gives only four and counts as no viewpoint, and
    // the stored numbers are then zeroed.
    hasViewpoint = !value.empty() &&
                   std::sscanf(value.c_str(), "%f,%f,%f,%f,%f", &read[0], &read[1], &read[2], &read[3], &read[4]) == 5;
    for (int k = 0; k < 5; ++k)
        viewpoint[k] = hasViewpoint ? read[k] : 0.0f;
    // A viewpoint that is not numbers shows nothing rather than a view from nowhere.
    hasViewpoint = hasViewpoint &&
                   std::all_of(std::begin(viewpoint), std::end(viewpoint), [](float v) { return std::isfinite(v); });
    if (hasViewpoint)
        view->SetFromAngles(Vec3(viewpoint[0], viewpoint[1], viewpoint[2]), viewpoint[3], viewpoint[4]);
    else
        view->ClearViewpoint();
    uiText = value;
    view->update();
    update();
}

void UICameraGroup::Enable(bool enable)
{
    view->setEnabled(enable);
    label->setEnabled(enable);
}

bool UICameraGroup::IsEnabled()
{
    return view->isEnabled();
}

// ---- Text (type 14)

UITextGroup::UITextGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    preview = new StaticText(true, this);
    preview->Create(this, QRect(0, 0, 181, kHeight), 0, QString());
    button = new ::Button(false, this);
    button->Create(this, QRect(184, 0, 215 - 184, kHeight), 100, QStringLiteral("..."));
    // Reports a text that is not empty to the parent already during construction, so the parent
    // must be ready for it. Both child controls exist by then, and the preview has to, since
    // SetValue writes to it.
    UITextGroup::SetValue(value, true, true);
}

std::string UITextGroup::PreviewOf(const std::string& value)
{
    // The length is cut first and the line feed looked for in what remains. "Hello\nWorld" becomes
    // "Hello...", while a long single line is cut without dots.
    QString shown = QString::fromStdString(value).left(static_cast<int>(kPreviewLength));
    const int lineFeed = shown.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0)
        shown = shown.left(lineFeed) + QStringLiteral("...");
    return shown.toStdString();
}

QString UITextGroup::GetPreview() const
{
    return preview->text();
}

void UITextGroup::SetValue(const std::string& value, bool final, bool notify)
{
    const bool changed = value != whole;
    // The full text is kept beside the shortened preview, because the dialog must open with all of
    // it.
    whole = value;
    uiText = value;
    preview->setText(QString::fromStdString(PreviewOf(value)));
    if (notify && uiParent && !value.empty())
        uiParent->OnControl(uiId, value, final);
    if (changed)
        update();
}

void UITextGroup::EditText()
{
    // Edits a copy; the group changes only when the dialog is confirmed.
    std::string edited = whole;
    if (PanelDialogs::Get().EditText(window(), edited))
        SetValue(edited, true, true);
}

bool UITextGroup::event(QEvent* e)
{
    if (e->type() == ControlEvent::EventType()) {
        const auto* notification = static_cast<ControlEvent*>(e);
        if (notification->Message() == ControlEvent::kCommand && notification->Id() == 100)
            EditText();
        return true;
    }
    return UIGroupWindow::event(e);
}

void UITextGroup::mousePressEvent(QMouseEvent* e)
{
    // The preview acts as a second way into the dialog besides the button, but only while it is
    // enabled.
    if (e->button() == Qt::LeftButton && preview->geometry().contains(e->position().toPoint()) && preview->isEnabled())
        EditText();
}

void UITextGroup::Enable(bool enable)
{
    preview->setEnabled(enable);
    button->setEnabled(enable);
}

bool UITextGroup::IsEnabled()
{
    return preview->isEnabled();
}

// ---- Information (type 16)

UIInfoGroup::UIInfoGroup(UIElement* owner, int elementId, const QRect& placement, const std::string& value)
    : UIGroupWindow(owner, elementId, placement, kHeight)
{
    frame = new Groupbox(false, this);
    // The frame is made before the two text lines, which lie inside it.
    frame->Create(this, QRect(0, 0, width() - 6, kHeight), 0, QString());
    QFont lineFont(QString::fromUtf8(UIValues::kFontFamily));
    // 9 points on the designed 96 dots an inch.
    lineFont.setPixelSize(12);
    first = new StaticText(true, this);
    first->Create(this, QRect(QPoint(6, 3), QPoint(width() - 3 - 1, 17)), 0, QString());
    first->SetStyle(StaticText::kEndEllipsis);
    first->setFont(lineFont);
    // Each control gets the font as it is at the time of its setFont call, so turning italic on
    // here affects the second line only.
    lineFont.setItalic(true);
    second = new StaticText(true, this);
    second->Create(this, QRect(QPoint(6, 21), QPoint(width() - 3 - 1, 35)), 0, QString());
    second->SetStyle(StaticText::kEndEllipsis);
    second->setFont(lineFont);
    UIInfoGroup::SetValue(value, true, false);
}

void UIInfoGroup::SetValue(const std::string& value, bool, bool)
{
    const size_t comma = value.find(',');
    // The text before the first comma fills the first line and the text up to the next comma the
    // second; anything after that is not shown. "a,b,c" gives "a" and "b". Without a comma the
    // whole text is the first line and the second is blank.
    std::string one = value.substr(0, comma);
    std::string two;
    if (comma != std::string::npos) {
        const size_t next = value.find(',', comma + 1);
        two = value.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    first->setText(QString::fromStdString(one));
    second->setText(QString::fromStdString(two));
    uiText = value;
}

void UIInfoGroup::Enable(bool enable)
{
    UIGroupWindow::Enable(enable);
    frame->setEnabled(enable);
    first->setEnabled(enable);
    second->setEnabled(enable);
}
