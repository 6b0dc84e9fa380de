#include "app/shell/PromptDlg.h"

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "app/base/App.h"
#include "platform/resources/StringTable.h"

namespace {

// The caption: the product's name.
constexpr int kCaptionString = 1108;

// Dialog units of the template to pixels (the interface font's base units).
int X(int units)
{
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

PromptDlg::PromptDlg(const std::string& text, uint32_t type, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(LoadString(kCaptionString)));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(X(247), Y(121));

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QString::number(kFrameId));
    frame->setGeometry(X(7), Y(2), X(234), Y(89));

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

    message = new QLabel(this);
    message->setObjectName(QString::number(kTextId));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = QApplication::font();
    // 10 points on the screen.
    font.setPixelSize(13);
    message->setFont(font);
    message->setText(QString::fromStdString(text));
    message->setGeometry(X(40), Y(11), X(192), Y(74));

    std::vector<ButtonSpec> buttons;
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
        auto* button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setObjectName(QString::number(spec.id));
        button->setGeometry(X(spec.x), Y(98), X(50), Y(16));
        button->setAutoDefault(false);
        if (first) {
            button->setDefault(true);
            button->setFocus();
            first = false;
        }
        const int result = spec.result;
        QObject::connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
}

PromptDlg::~PromptDlg() = default;

QPushButton* PromptDlg::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString PromptDlg::Text() const
{
    return message->text();
}

void PromptDlg::reject()
{
    done(App::kIdCancel);
}
