/*
 * Builds a modal message box in code: the type chooses the buttons and the icon, and each button's
 * control id is recorded with the value exec is to return. A click arrives in OnControlEvent,
 * which finds the id in that table and ends the dialog with its result. Leaving without a button
 * goes through reject, which answers Cancel.
 */
#include "app/shell/PromptDlg.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QStyle>

#include "app/base/App.h"
#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/controls/UIValues.h"
#include "app/shell/AppStartup.h"
#include "platform/resources/StringTable.h"

namespace {

// The caption unless the caller gives one: the product's name.
constexpr int kCaptionString = 1108;

// Dialog units of the template to pixels (the interface font's base units).
int X(int units)
{
    // Multiplies before the integer division, which cuts the fraction: 7 units give 42 / 4 = 10
    // pixels, and the dialog's 247 give 370.
    return units * 6 / 4;
}
int Y(int units)
{
    return units * 13 / 8;
}

// A button of the template: control id, text, x in dialog units.
struct ButtonSpec
{
    int id;
    const char* text;
    int x;
    int result;
};

} // namespace

PromptDlg::PromptDlg(const std::string& text, uint32_t type, QWidget* parent, const std::string& caption)
    : SkinDialog(parent)
{
    setWindowTitle(QString::fromStdString(caption.empty() ? LoadString(kCaptionString) : caption));
    // A message before the main frame shows the program's icon too.
    AppStartup::SetApplicationIcon();
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(X(247), Y(121));

    auto* frame = new Groupbox(false, this);
    frame->Create(this, QRect(X(7), Y(2), X(234), Y(89)), kFrameId, QString());

    // Bits that match none of the three, 0 included, end as the exclamation mark, so IconKind
    // answers one of four values.
    switch (type & 0xF0u) {
    case App::kMbIconStop:
    case App::kMbIconQuestion:
    case App::kMbIconInformation:
        iconKind = type & 0xF0u;
        break;
    default:
        iconKind = App::kMbIconExclamation;
        break;
    }
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxWarning;
    if (iconKind == App::kMbIconStop)
        pixmap = QStyle::SP_MessageBoxCritical;
    else if (iconKind == App::kMbIconQuestion)
        pixmap = QStyle::SP_MessageBoxQuestion;
    else if (iconKind == App::kMbIconInformation)
        pixmap = QStyle::SP_MessageBoxInformation;
    icon = new QLabel(this);
    icon->setObjectName(QString::number(kIconId));
    icon->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(32, 32));
    icon->setGeometry(X(13), Y(11), 32, 32);

    message = new StaticText(true, this);
    SetControlId(message, kTextId);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = UIValues::Font();
    // 10 points on the screen.
    font.setPixelSize(13);
    message->setFont(font);
    message->setText(QString::fromStdString(text));
    message->setGeometry(X(40), Y(11), X(192), Y(74));

    std::vector<ButtonSpec> buttons;
    // The x positions centre the 50-unit buttons on unit 124: two span 70 to 178, three 43 to 205,
    // one 99 to 149. Cancel has id 4251 beside OK but 4250 beside Yes and No, so a lookup by id
    // depends on the type.
    switch (type & 0x0Fu) {
    case App::kMbOkCancel:
        buttons = {{4256, "OK", 70, App::kIdOk}, {4251, "Cancel", 128, App::kIdCancel}};
        break;
    case App::kMbYesNoCancel:
        buttons = {
            {4254, "&Yes", 43, App::kIdYes}, {4255, "&No", 99, App::kIdNo}, {4250, "Cancel", 155, App::kIdCancel}};
        break;
    case App::kMbYesNo:
        buttons = {{4252, "&Yes", 70, App::kIdYes}, {4253, "&No", 128, App::kIdNo}};
        break;
    default:
        buttons = {{1, "OK", 99, App::kIdOk}};
        break;
    }
    bool first = true;
    for (const ButtonSpec& spec : buttons) {
        // The leading :: is needed because the member function Button hides the class of that name
        // here.
        auto* button = new ::Button(false, this);
        button->Create(this, QRect(X(spec.x), Y(98), X(50), Y(16)), spec.id, QString::fromUtf8(spec.text));
        if (first) {
            button->setDefault(true);
            button->setFocus();
            first = false;
        }
        results.emplace_back(spec.id, spec.result);
    }
}

bool PromptDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    for (const auto& [id, result] : results) {
        if (id == event.Id()) {
            done(result);
            return true;
        }
    }
    return false;
}

PromptDlg::~PromptDlg() = default;

QPushButton* PromptDlg::Button(int id) const
{
    // Only direct children that are push buttons match, so the icon's id, also an object name,
    // gives null.
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString PromptDlg::Text() const
{
    return message->text();
}

void PromptDlg::reject()
{
    // QDialog's own reject would end with 0. This gives the Cancel value even in a box of Yes and
    // No alone, so its caller can get a third answer.
    done(App::kIdCancel);
}
