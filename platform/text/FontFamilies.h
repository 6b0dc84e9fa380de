#pragma once

#include <string>
#include <vector>

// Appends the family names of the installed scalable fonts (fontconfig's
// first family name of each font, each name once), then sorts the whole list
// without regard to case (names equal but for case in byte order). The text
// labels offer these families; the program lists them once at start-up.
void ListFontFamilies(std::vector<std::string>& families);
