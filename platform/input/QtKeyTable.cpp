/*
 * Translates one Qt key code and its modifier bits into a virtual-key number. Letters, digits and
 * function keys are computed from their place in a contiguous range; other keys are looked up in
 * three constant tables, where the first matching row wins. The order of the lookups matters,
 * because some codes stand in both the pad table and the symbol table. No state is kept, so the
 * result depends on the arguments alone.
 */
#include "platform/input/QtKeyTable.h"

#include <Qt>

#include "platform/input/VirtualKeys.h"

namespace {

struct KeyRow
{
    int qtKey;
    int32_t virtualKey;
};

// Keys that are the same on the number pad and elsewhere, and keys without a
// character.
constexpr KeyRow kNamedKeys[] = {
    {Qt::Key_Backspace, VirtualKey::Back},
    {Qt::Key_Tab, VirtualKey::Tab},
    {Qt::Key_Backtab, VirtualKey::Tab},
    {Qt::Key_Clear, VirtualKey::Clear},
    {Qt::Key_Return, VirtualKey::Return},
    {Qt::Key_Enter, VirtualKey::Return},
    {Qt::Key_Shift, VirtualKey::Shift},
    {Qt::Key_Control, VirtualKey::Control},
    {Qt::Key_Alt, VirtualKey::Menu},
    {Qt::Key_AltGr, VirtualKey::Menu},
    {Qt::Key_Pause, VirtualKey::Pause},
    {Qt::Key_CapsLock, VirtualKey::Capital},
    {Qt::Key_Escape, VirtualKey::Escape},
    {Qt::Key_Space, VirtualKey::Space},
    {Qt::Key_PageUp, VirtualKey::Prior},
    {Qt::Key_PageDown, VirtualKey::Next},
    {Qt::Key_End, VirtualKey::End},
    {Qt::Key_Home, VirtualKey::Home},
    {Qt::Key_Left, VirtualKey::Left},
    {Qt::Key_Up, VirtualKey::Up},
    {Qt::Key_Right, VirtualKey::Right},
    {Qt::Key_Down, VirtualKey::Down},
    {Qt::Key_Print, VirtualKey::Snapshot},
    {Qt::Key_SysReq, VirtualKey::Snapshot},
    {Qt::Key_Insert, VirtualKey::Insert},
    {Qt::Key_Delete, VirtualKey::Delete},
    {Qt::Key_Help, VirtualKey::Help},
    {Qt::Key_Meta, VirtualKey::LeftWindows},
    {Qt::Key_Super_L, VirtualKey::LeftWindows},
    {Qt::Key_Super_R, VirtualKey::RightWindows},
    {Qt::Key_Menu, VirtualKey::Apps},
    {Qt::Key_NumLock, VirtualKey::NumLock},
    {Qt::Key_ScrollLock, VirtualKey::Scroll},
};

// The symbols of a US keyboard and the key that carries each.
constexpr KeyRow kSymbolKeys[] = {
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Semicolon, VirtualKey::Oem1},
    {Qt::Key_Colon, VirtualKey::Oem1},
    {Qt::Key_Equal, VirtualKey::OemPlus},
    {Qt::Key_Plus, VirtualKey::OemPlus},
    {Qt::Key_Comma, VirtualKey::OemComma},
    {Qt::Key_Less, VirtualKey::OemComma},
    {Qt::Key_Minus, VirtualKey::OemMinus},
    {Qt::Key_Underscore, VirtualKey::OemMinus},
    {Qt::Key_Period, VirtualKey::OemPeriod},
    {Qt::Key_Greater, VirtualKey::OemPeriod},
    {Qt::Key_Slash, VirtualKey::Oem2},
    {Qt::Key_Question, VirtualKey::Oem2},
    {Qt::Key_QuoteLeft, VirtualKey::Oem3},
    {Qt::Key_AsciiTilde, VirtualKey::Oem3},
    {Qt::Key_BracketLeft, VirtualKey::Oem4},
    {Qt::Key_BraceLeft, VirtualKey::Oem4},
    {Qt::Key_Backslash, VirtualKey::Oem5},
    {Qt::Key_Bar, VirtualKey::Oem5},
    {Qt::Key_BracketRight, VirtualKey::Oem6},
    {Qt::Key_BraceRight, VirtualKey::Oem6},
    {Qt::Key_Apostrophe, VirtualKey::Oem7},
    {Qt::Key_QuoteDbl, VirtualKey::Oem7},
};

// The number pad's keys that type a character.
constexpr KeyRow kPadKeys[] = {
    {Qt::Key_Asterisk, VirtualKey::Multiply}, {Qt::Key_Plus, VirtualKey::Add},
    {Qt::Key_Minus, VirtualKey::Subtract},    {Qt::Key_Period, VirtualKey::Decimal},
    {Qt::Key_Comma, VirtualKey::Decimal},     {Qt::Key_Slash, VirtualKey::Divide},
};

// Scans the rows in order. 0 stands for "not found", so no row may map a key to 0.
int32_t Find(const KeyRow* rows, size_t count, int qtKey)
{
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].qtKey == qtKey)
            return rows[i].virtualKey;
    }
    return 0;
}

// Takes the row count from the array's type, so a table can grow without a count to update beside
// it.
template <size_t N>
int32_t Find(const KeyRow (&rows)[N], int qtKey)
{
    return Find(rows, N, qtKey);
}

} // namespace

int32_t QtKeyTable::VirtualKeyOf(int qtKey, uint32_t qtModifiers)
{
    const bool pad = (qtModifiers & Qt::KeypadModifier) != 0;
    // Qt::Key_C gives 2 + 'A' = 'C'; the pad flag plays no part for letters.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey - Qt::Key_A + 'A';
    // Qt::Key_7 gives 0x60 + 7 = 0x67 from the pad and '7' (0x37) from the main row.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return pad ? VirtualKey::Numpad0 + (qtKey - Qt::Key_0) : qtKey - Qt::Key_0 + '0';
    // Qt::Key_F5 gives 0x70 + 4 = 0x74. Function keys past F24 fall through to the tables, which
    // have no row for them, and end as 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VirtualKey::F1 + (qtKey - Qt::Key_F1);
    // Must come before the symbol table: Qt::Key_Plus is Add with the pad flag, but OemPlus
    // without it. Pad keys without a row here, such as Enter and the arrows, go on to the tables
    // below.
    if (pad) {
        if (const int32_t key = Find(kPadKeys, qtKey))
            return key;
    }
    if (const int32_t key = Find(kNamedKeys, qtKey))
        return key;
    return Find(kSymbolKeys, qtKey);
}
