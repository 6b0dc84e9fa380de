#pragma once

#include <string>

// The launcher's check of the graphics runtime: whether an OpenGL 3.3 core context can be made and
// made current.
class OpenGlProbe
{
public:
    OpenGlProbe() = delete;

    // Whether the display the environment names accepts a connection (asked before Qt is started,
    // which ends the process when it cannot reach its display). False with the reason when no
    // display is named or it cannot be reached.
    static bool DisplayReachable(std::string* why = nullptr);

    // Makes a 3.3 core context on an offscreen surface of the running Qt GUI application; false
    // with the reason when there is no such application, or the context cannot be made, made
    // current, or has a lower version.
    static bool Probe(std::string* why = nullptr);
};
