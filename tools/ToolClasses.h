#pragma once

// Installs the creation of the editing tools into their rows of the class table: the selection and the transforms of
// objects, their control-point forms, the view tools, and the add tools of the object classes built. The
// program, each test program and the landscape fuzz target call it before the class table registers its rows. The
// command table's Move, Rotate, Scale, Pan, Zoom and Orbit commands and the add commands make these tools current by
// class id; they stay disabled while their rows create nothing.
void InstallToolClasses();
