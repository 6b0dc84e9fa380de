/*
 * Builds a fixed-size window with one text edit and three buttons, and keeps the text in a member
 * apart from the edit. The constructor fills both from the given string. Only the OK command
 * copies the edit back, through Finished, so a cancelled dialog still answers with its opening
 * text. Button commands arrive in OnControlEvent by id.
 */
#include "ui/panels/TextDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/UIValues.h"
#include "app/document/SceneShell.h"

namespace {

// Dialog units of the template to pixels (the interface font's base units).
int X(int units)
{
    // Multiplying before dividing keeps the fraction until the end: X(241) is 1446 / 4 = 361,
    // while 241 / 4 * 6 would give 360.
    return units * 6 / 4;
}
int Y(int units)
{
    return units * 13 / 8;
}

QString WithoutCarriageReturns(QString value)
{
    value.remove(QLatin1Char('\r'));
    return value;
}

} // namespace

TextDlg::TextDlg(QWidget* parent, const std::string* given) : SkinDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit text"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(X(241), Y(126));
    setObjectName(QStringLiteral("TextDlg"));

    // The cut comes before the text is stored, so GetText keeps to the limit even without OK.
    const QString opened = given ? QString::fromStdString(*given).left(kMaxText) : QString();
    text = opened.toStdString();

    edit = new QPlainTextEdit(this);
    edit->setObjectName(QString::number(kEditId));
    edit->setFont(UIValues::Font());
    edit->setGeometry(X(7), Y(7), X(168), Y(111));
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The edit shows the lines; a lone carriage return would not show as one and goes at OK anyway.
    edit->setPlainText(WithoutCarriageReturns(opened));

    struct Spec
    {
        int id;
        const char* label;
        int y;
    };
    for (const Spec& spec : {Spec{1, "OK", 7}, Spec{2, "Cancel", 28}, Spec{kHelpButtonId, "Help", 49}}) {
        auto* button = new ::Button(false, this);
        button->Create(this, QRect(X(184), Y(spec.y), X(50), Y(14)), spec.id, QString::fromUtf8(spec.label));
        if (spec.id == 1)
            button->setDefault(true);
    }
    edit->setFocus();
}

std::string TextDlg::Finished(const QString& edited)
{
    // Cuts first and removes afterwards, so carriage returns count towards the limit and the
    // result can be shorter than 4095 characters.
    return WithoutCarriageReturns(edited.left(kMaxText)).toStdString();
}

bool TextDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    switch (event.Id()) {
    case 1:
        text = Finished(edit->toPlainText());
        accept();
        return true;
    case 2:
        reject();
        return true;
    case kHelpButtonId:
        SceneShell::Get().ShowHelp(kHelpTopic);
        return true;
    default:
        return false;
    }
}

void TextDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    SkinDialog::keyPressEvent(event);
}
