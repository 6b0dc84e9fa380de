#pragma once

#include <cstdint>

// The one table from Qt's key codes to the program's virtual-key numbers
// (platform/input/VirtualKeys.h): the walkthrough window and the viewport hand
// their key events to the application through it. Letters and digits map to
// their upper-case codes; keys of the number pad (Qt's keypad modifier) to the
// number-pad keys; the symbols of a US keyboard to the key that carries them,
// shifted or not ("+" and "=" both to the "=+" key, "!" to "1").
class QtKeyTable
{
public:
    QtKeyTable() = delete;

    // The virtual key of a Qt key code (Qt::Key) with its modifiers
    // (Qt::KeyboardModifiers as bits); 0 for a key the program has no number
    // for.
    static int32_t VirtualKeyOf(int qtKey, uint32_t qtModifiers);
};
