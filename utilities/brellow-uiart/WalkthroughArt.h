#pragma once

#include <QImage>

// The walkthrough's overlays, drawn in the interface's font over a dark translucent panel (white text, the keys as
// light key caps):
//   - the help panel (512 x 256): every key and mouse action of the walk, or, for a walk before the background
//     picture (where the walker stands still), only the keys that still work;
//   - the hint (256 x 32): "Press F1 for help".
// The sizes are powers of two, so every device takes them at their own size.
namespace WalkthroughArt {

QImage HelpPanel(bool walking);
QImage Hint();

} // namespace WalkthroughArt
