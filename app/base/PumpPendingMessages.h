#pragma once

// Keeps the interface alive during a long computation on the interface thread (a lightmap bake, a print, the
// camera match of a background picture): dispatches every event waiting for the program's windows (paints, the
// Cancel button of a progress dialog, timers) and answers whether the computation may go on. The events run
// re-entrantly, inside the computation, so any window's handler may run meanwhile.
//
// False when the program has been asked to quit (App::PostQuitMessage, before or during the call): the quit
// request stays posted, so the main loop still ends the program once the computation has stopped. Without a Qt
// application there is nothing to dispatch and only the quit request is looked at.
bool PumpPendingMessages();
