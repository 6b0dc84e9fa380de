/*
 * Draws a drop-down list and its selection field with the same routine, so an entry looks alike in
 * both. AddItem keeps the text and icon in items and adds a matching row to the Qt combo box; the
 * row number then links the two. The popup reaches DrawEntry through the delegate, the closed box
 * through paintEvent.
 */
#include "app/controls/ComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "app/controls/ControlEvent.h"
#include "app/controls/UISkin.h"
#include "app/controls/UIValues.h"

namespace {

// Draws the list's entries as the combo box draws them, 36 pixels high.
class EntryDelegate : public QStyledItemDelegate
{
public:
    // The box is also the delegate's QObject parent and deletes it, since setItemDelegate does not
    // take ownership. So owner stays valid as long as the delegate is in use.
    explicit EntryDelegate(ComboBox* box) : QStyledItemDelegate(box), owner(box) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ComboBox::kItemHeight);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        owner->DrawEntry(*painter, option.rect, index.row(),
                         (option.state & (QStyle::State_HasFocus | QStyle::State_Selected)) != 0);
    }

private:
    ComboBox* owner;
};

} // namespace

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setItemDelegate(new EntryDelegate(this));
    setFont(UIValues::Font());
}

ComboBox::~ComboBox() = default;

bool ComboBox::Create(QWidget* parent, const QRect& rect, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setGeometry(rect);
    SetControlId(this, id);
    show();
    return true;
}

void ComboBox::AddItem(const std::string& text, uint32_t commandId)
{
    auto item = std::make_unique<ComboItem>();
    item->text = text;
    item->commandId = commandId;
    item->icon = UISkin::Current().MakeCommandIcon(static_cast<int>(commandId), UISkin::ScreenOrigin(this), 0xFFFFFF);
    // The entry is stored before addItem because the first row added to an empty combo box becomes
    // the current one at once, and its index must already be found in items. Rows added, removed
    // or reordered in any other way would put the wrong text and icon beside an index.
    items.push_back(std::move(item));
    addItem(QString::fromStdString(text));
}

const ComboItem* ComboBox::Item(int index) const
{
    // The sign is tested before the cast, as -1 would turn into a huge unsigned number. Without a
    // selection the result is null, and DrawEntry leaves the field white.
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].get() : nullptr;
}

void ComboBox::DrawEntry(QPainter& painter, const QRect& rect, int index, bool focused) const
{
    painter.fillRect(rect, Qt::white);
    const ComboItem* item = Item(index);
    if (!item)
        return;
    if (item->icon)
        item->icon->Draw(painter, QRect(rect.topLeft(), QSize(item->icon->Width(), item->icon->Height())));
    painter.save();
    painter.setFont(UIValues::Font());
    painter.setPen(Qt::black);
    painter.drawText(rect.adjusted(kTextLeft, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(item->text));
    if (focused) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen reaches one pixel further right and down than its
        // rectangle. For an entry of 100 x 36 the rectangle is 99 x 35, and the frame stays inside
        // the entry.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

void ComboBox::paintEvent(QPaintEvent*)
{
    QImage picture = Bitmap::MakeOffscreen(width(), height());
    if (picture.isNull())
        return;
    {
        QPainter painter(&picture);
        UISkin::Current().FillBackground(painter, picture.rect(), UISkin::ScreenOrigin(this));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Text and icon are emptied in the option only, so the style draws the bare control and
        // DrawEntry fills in the selection.
        option.currentText.clear();
        option.currentIcon = QIcon();
        style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // An icon is drawn unscaled and may be taller than the field; the clip keeps it off the
        // control's border.
        painter.setClipRect(field);
        DrawEntry(painter, field, currentIndex(), false);
    }
    QPainter window(this);
    window.drawImage(0, 0, picture);
}
