#pragma once

#include <string>
#include <vector>

class QWidget;

// The texts of a window of ours that do not fit where their controls draw them, in the program's font at 96 dots an
// inch: a label, a check box's or radio button's text beside its mark, a group box's title before the frame's corner,
// a button's caption between its caps, an edit's text inside its frame, each item of a drop-down list in its field
// and a tab's label within its tab (letters closer by up to a pixel a gap, as the tab draws it). A label cut with an
// ellipsis on purpose and an empty text are passed over; word-wrapped labels must hold their lines. Each miss reads
// "<control's class> '<text>' needs <n> pixels, has <m>", <n> and <m> across or, for wrapped text, down.
std::vector<std::string> LabelsThatDoNotFit(QWidget& window);
