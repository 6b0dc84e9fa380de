#pragma once

#include <string>

// Lines of the program's multi-line string texts. A command's text holds up to
// three lines separated by line feeds (menu text, status prompt, tooltip).

// The text before the first line feed, or the whole text when it has none.
std::string StringResourceFirstLine(int id);
// The text between the first and the second line feed (or to the end); the
// whole text when it has no line feed.
std::string StringResourceSecondLine(int id);
// The text after the second line feed up to a third (or to the end); with
// fewer line feeds the last line there is, or the whole text.
std::string StringResourceThirdLine(int id);

// The line of text at position line (0, 1 or 2) by the rules above.
std::string TextLine(const std::string& text, int line);

// The side panel's title: the text of formatId ("Edit %s", "Add %s") filled
// with the text of nameId.
std::string PanelTitle(int formatId, int nameId);
