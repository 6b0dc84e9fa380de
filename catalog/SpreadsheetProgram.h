#pragma once

#include <string>
#include <vector>

// The desktop's program for spreadsheets, which an exported material list may be opened with: the default
// application of the spreadsheet type ("application/vnd.ms-excel") that `xdg-mime` names, found as a desktop entry
// in the user's and the system's application folders. No file is made to ask.
namespace SpreadsheetProgram {

constexpr const char* kMimeType = "application/vnd.ms-excel";

// The program's command without the file: the words of its entry's "Exec" line, its field codes ("%f", "%U", ...)
// left out; empty when the desktop names none, or its entry cannot be found or has no program.
std::vector<std::string> Find();

// The words of an "Exec" value: blanks separate them, double quotes hold a word with blanks (a backslash keeps the
// next character), field codes are dropped and "%%" is a percent sign.
std::vector<std::string> SplitExec(const std::string& exec);

} // namespace SpreadsheetProgram
