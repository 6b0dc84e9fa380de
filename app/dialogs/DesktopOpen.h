#pragma once

#include <string>

class QWidget;

// Opens a file or a folder of ours (a help page, the wallpaper's folder, a movie) through the desktop's opener.
// When nothing opens it (no opener on this desktop, or one that fails) the user is told in the program's message
// box: the string messageId with the path shown as its argument, so that the message names what could not be opened
// and where it is. The box belongs to parent while that still exists (an opener fails a moment after it started),
// else to the main frame. The failure is logged with the opener's own reason.
void OpenOrTell(const std::string& target, int messageId, const std::string& shownPath, QWidget* parent);
