/*
 * Offers what to do with a movie just made, working from the path given to the constructor. The
 * buttons arrive as commands in OnControlEvent: playing leaves the dialog open, so the movie can
 * still be made the screen saver afterwards, while the other two buttons close it. The screen
 * saver's movies are kept in the settings store under numbered keys.
 */
#include "app/dialogs/MovieDoneDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include "app/controls/Button.h"
#include "app/controls/ControlEvent.h"
#include "app/controls/Groupbox.h"
#include "app/controls/StaticText.h"
#include "app/dialogs/DesktopOpen.h"
#include "app/document/SceneShell.h"
#include "core/base/Program.h"
#include "platform/settings/SettingsStore.h"

namespace {

// String-table text: the movie that no program of the desktop played.
constexpr int kNotPlayedMessage = 6522;

// Dialog units of the template to pixels (the interface font's base units).
int X(int units)
{
    // Multiplied before dividing, so only the final fraction is lost: 196 units give 294 pixels,
    // and 114 units in Y give 185 (from 185.25).
    return units * 6 / 4;
}
int Y(int units)
{
    return units * 13 / 8;
}

std::string FileKey(int n)
{
    return "File " + std::to_string(n);
}

} // namespace

MovieDoneDlg::MovieDoneDlg(QWidget* parent, const std::string& path) : SkinDialog(parent), moviePath(path)
{
    setWindowTitle(QStringLiteral("Finished Creating Movie"));
    setWindowIcon(QApplication::windowIcon());
    setModal(true);
    setFixedSize(X(196), Y(114));

    auto* frame = new Groupbox(false, this);
    frame->Create(this, QRect(X(7), Y(3), X(182), Y(103)), kFrameId, QString());

    auto* text = new StaticText(true, this);
    text->setWordWrap(true);
    text->setText(QStringLiteral("Your movie was created successfully! Would you like to play it and/or set it as "
                                 "your screen saver?"));
    text->setGeometry(X(16), Y(12), X(164), Y(25));

    struct Spec
    {
        int id;
        const char* label;
        int y;
    };
    for (const Spec& spec : {Spec{kPlayId, "Play movie", 41}, Spec{kScreenSaverId, "Set movie as my screen saver", 61},
                             Spec{kDoneId, "Done", 81}}) {
        // The leading :: is needed, since inside this class Button names the member function that
        // finds a button.
        auto* button = new ::Button(false, this);
        // As wide as the longest caption in the program's font.
        button->Create(this, QRect(X(38), Y(spec.y), X(120), Y(14)), spec.id, QString::fromUtf8(spec.label));
        // Done gets both default and focus, so ENTER closes the dialog without starting a player
        // or changing the screen saver.
        if (spec.id == kDoneId) {
            button->setDefault(true);
            button->setFocus();
        }
    }
}

bool MovieDoneDlg::OnControlEvent(const ControlEvent& event)
{
    if (event.Message() != ControlEvent::kCommand)
        return false;
    switch (event.Id()) {
    case kPlayId:
        PlayMovie();
        return true;
    case kScreenSaverId:
        SetAsScreenSaver();
        return true;
    case kDoneId:
        accept();
        return true;
    default:
        return false;
    }
}

MovieDoneDlg::~MovieDoneDlg() = default;

QPushButton* MovieDoneDlg::Button(int id) const
{
    // Searches direct children by the id as object name and gives null when there is none.
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void MovieDoneDlg::PlayMovie()
{
    // A player that does not start is told, with the movie's path: the movie is there all the same.
    OpenOrTell(moviePath, kNotPlayedMessage, moviePath, this);
}

void MovieDoneDlg::SetAsScreenSaver()
{
    // A failure goes to the log only; the dialog closes either way.
    if (!SetScreenSaverMovie(SettingsStore::Get(), moviePath))
        Program::Log("The movie %s could not be made the screen saver's", moviePath.c_str());
    accept();
}

bool MovieDoneDlg::SetScreenSaverMovie(SettingsStore& store, const std::string& path)
{
    // Refused before the store is touched, so an empty path leaves the present list alone.
    if (path.empty())
        return false;
    // The new movie is written before the others are removed, so a failed write returns with those
    // entries still in place.
    if (!store.SetString(kScreenSaverGroup, FileKey(0), path))
        return false;
    // Leaves the new movie as the only one. With File 0 to File 3 stored, this removes 1, 2 and 3
    // and ends at 4, where RemoveValue returns false. It relies on numbers without gaps, as an
    // entry after a gap would stay.
    for (int n = 1; store.RemoveValue(kScreenSaverGroup, FileKey(n)); ++n) {
    }
    return true;
}

void MovieDoneDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
