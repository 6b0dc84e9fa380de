// The Qt key to virtual-key table.

#include "platform/input/QtKeyTable.h"

#include <gtest/gtest.h>

#include <Qt>

#include "platform/input/VirtualKeys.h"

namespace {

TEST(QtKeyTable, LettersAndDigitsAreTheirUpperCaseCodes)
{
    // Qt numbers Key_A to Key_Z consecutively, so a plain loop reaches all of them. Key_C, for
    // example, is two past Key_A and must give 'A' + 2, which is 'C'.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(key, 0), 'A' + (key - Qt::Key_A));
    // Shift leaves the answer alone, because the result names a key and not the character it
    // types.
    EXPECT_EQ(QtKeyTable::VirtualKeyOf(Qt::Key_A, Qt::ShiftModifier), 'A');
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(key, 0), '0' + (key - Qt::Key_0));
}

TEST(QtKeyTable, TheNumberPadHasItsOwnKeys)
{
    // These are the same ten Qt codes as on the main row, and only KeypadModifier tells them
    // apart. Key_7 must give Numpad0 + 7 here and '7' without the modifier.
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(key, Qt::KeypadModifier), VirtualKey::Numpad0 + (key - Qt::Key_0));
    // Each row is asked twice, with and without the keypad modifier. Enter and Left have the same
    // number in both columns, so the modifier must not disturb keys that have no separate pad
    // number. The asterisk of the main block belongs to the '8' key, whose shifted character it
    // is.
    const struct
    {
        int qtKey;
        int32_t pad;
        int32_t main;
    } keys[] = {
        {Qt::Key_Plus, VirtualKey::Add, VirtualKey::OemPlus},
        {Qt::Key_Minus, VirtualKey::Subtract, VirtualKey::OemMinus},
        {Qt::Key_Asterisk, VirtualKey::Multiply, '8'},
        {Qt::Key_Slash, VirtualKey::Divide, VirtualKey::Oem2},
        {Qt::Key_Period, VirtualKey::Decimal, VirtualKey::OemPeriod},
        {Qt::Key_Enter, VirtualKey::Return, VirtualKey::Return},
        {Qt::Key_Left, VirtualKey::Left, VirtualKey::Left},
    };
    for (const auto& k : keys) {
        // Two expectations share a row, so the trace adds the Qt code to whichever of them fails.
        SCOPED_TRACE(k.qtKey);
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(k.qtKey, Qt::KeypadModifier), k.pad);
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(k.qtKey, 0), k.main);
    }
}

TEST(QtKeyTable, NamedKeysHaveTheirNumbers)
{
    // The numbers are written out instead of taken from VirtualKey, so a wrong constant there
    // cannot hide a wrong table entry. Qt reports Shift+Tab as Key_Backtab, which is still the Tab
    // key, 0x09. The function keys run on without a gap: F1 is 0x70, F12 is 0x70 + 11 = 0x7B and
    // F24 is 0x70 + 23 = 0x87.
    const struct
    {
        int qtKey;
        int32_t virtualKey;
    } keys[] = {
        {Qt::Key_Escape, 0x1B},  {Qt::Key_Return, 0x0D},     {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09}, {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23},     {Qt::Key_Home, 0x24},       {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},   {Qt::Key_Down, 0x28},       {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},
        {Qt::Key_Shift, 0x10},   {Qt::Key_Control, 0x11},    {Qt::Key_Alt, 0x12},       {Qt::Key_F1, 0x70},
        {Qt::Key_F12, 0x7B},     {Qt::Key_F24, 0x87},        {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14},
        {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Print, 0x2C},     {Qt::Key_Menu, 0x5D},
        {Qt::Key_Super_L, 0x5B}, {Qt::Key_Super_R, 0x5C},
    };
    for (const auto& k : keys)
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(k.qtKey, 0), k.virtualKey) << k.qtKey;
}

TEST(QtKeyTable, SymbolsGoToTheKeyThatCarriesThem)
{
    // Qt reports the character typed, so both characters of one key must lead to one number:
    // Key_Equal and Key_Plus both give 0xBB. The signs above the digits give the digit, as
    // Key_Exclam gives '1'.
    const struct
    {
        int qtKey;
        int32_t virtualKey;
    } keys[] = {
        {Qt::Key_Equal, 0xBB},        {Qt::Key_Plus, 0xBB},       {Qt::Key_Minus, 0xBD},
        {Qt::Key_Underscore, 0xBD},   {Qt::Key_Comma, 0xBC},      {Qt::Key_Less, 0xBC},
        {Qt::Key_Period, 0xBE},       {Qt::Key_Greater, 0xBE},    {Qt::Key_Slash, 0xBF},
        {Qt::Key_Question, 0xBF},     {Qt::Key_Semicolon, 0xBA},  {Qt::Key_Colon, 0xBA},
        {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},  {Qt::Key_Bar, 0xDC},
        {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_QuoteDbl, 0xDE},     {Qt::Key_Exclam, '1'},      {Qt::Key_At, '2'},
        {Qt::Key_NumberSign, '3'},    {Qt::Key_Dollar, '4'},      {Qt::Key_Percent, '5'},
        {Qt::Key_AsciiCircum, '6'},   {Qt::Key_Ampersand, '7'},   {Qt::Key_ParenLeft, '9'},
        {Qt::Key_ParenRight, '0'},
    };
    for (const auto& k : keys)
        EXPECT_EQ(QtKeyTable::VirtualKeyOf(k.qtKey, Qt::ShiftModifier), k.virtualKey) << k.qtKey;
}

TEST(QtKeyTable, KeysWithoutANumberGiveZero)
{
    // Zero is the answer for "no such key", so a caller can test for it before passing a key on.
    EXPECT_EQ(QtKeyTable::VirtualKeyOf(Qt::Key_unknown, 0), 0);
    // A letter outside A to Z has no entry, although it is a valid Qt key.
    EXPECT_EQ(QtKeyTable::VirtualKeyOf(Qt::Key_Adiaeresis, 0), 0);
    EXPECT_EQ(QtKeyTable::VirtualKeyOf(Qt::Key_VolumeUp, 0), 0);
    EXPECT_EQ(QtKeyTable::VirtualKeyOf(0, 0), 0);
}

} // namespace
