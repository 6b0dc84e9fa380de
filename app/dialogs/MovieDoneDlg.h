#pragma once

#include <string>

#include "app/controls/SkinDialog.h"

class QKeyEvent;
class QPushButton;
class SettingsStore;

// The small dialog shown when a walkthrough movie has been written completely: "Play movie" hands the file to the
// desktop's opener (the path as one argument, never through a shell; the dialog stays open; a movie that no
// program of the desktop opens is told in a message box with its path), "Set movie as my
// screen saver" makes the movie the one the movie screen saver plays and closes the dialog, "Done" (the default)
// closes it. F1 opens its help topic.
//
// The layout is the dialog template's (196 x 114 dialog units, 6/4 and 13/8 pixels a unit); the frame and the
// buttons carry their control ids as their object names. It wears the skin: the pattern behind it, a thin group box,
// skinned buttons and the text in the UI font.
class MovieDoneDlg : public SkinDialog
{
public:
    // Control ids of the template.
    static constexpr int kFrameId = 4218;
    static constexpr int kPlayId = 3;
    static constexpr int kScreenSaverId = 4;
    static constexpr int kDoneId = 1;
    static constexpr int kHelpTopic = 457;

    // The screen saver's settings: its group in the program's settings store and its movie list's keys.
    static constexpr const char* kScreenSaverGroup = "Screensaver";

    MovieDoneDlg(QWidget* parent, const std::string& moviePath);
    ~MovieDoneDlg() override;

    QPushButton* Button(int id) const;
    const std::string& GetMoviePath() const { return moviePath; }

    // Makes the movie the screen saver's only movie: "File 0" of its group holds the path and the numbers after
    // it are removed, as the screen saver's own settings dialog keeps the list (no gaps). False when the store
    // did not take it.
    static bool SetScreenSaverMovie(SettingsStore& store, const std::string& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool OnControlEvent(const ControlEvent& event) override;

private:
    void PlayMovie();
    void SetAsScreenSaver();

    std::string moviePath;
};
