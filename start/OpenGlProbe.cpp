/*
 * Checks the graphics runtime in two stages, where a failing check stores its reason through
 * Failed and a passing one leaves the caller's text alone. DisplayReachable speaks to the X server
 * through xcb and uses no Qt object, so it can run before the application exists. Probe then needs
 * that application.
 */
#include "start/OpenGlProbe.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <xcb/xcb.h>

namespace {

bool Failed(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

bool OpenGlProbe::DisplayReachable(std::string* why)
{
    // The prefix test takes "xcb" with or without options after it as X.
    const std::string platform = Environment("QT_QPA_PLATFORM");
    // Platforms other than X (a Wayland session, offscreen) are Qt's to try.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        return true;
    const std::string display = Environment("DISPLAY");
    if (display.empty()) {
        // A Wayland session excuses a missing DISPLAY just when no platform is forced; with "xcb"
        // forced it still fails.
        if (!Environment("WAYLAND_DISPLAY").empty() && platform.empty())
            return true;
        return Failed(why, "no display");
    }
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    // The error is read first because disconnecting frees the connection, which xcb_connect
    // returns even on failure.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error)
        return Failed(why, "the display " + display + " cannot be reached");
    return true;
}

bool OpenGlProbe::Probe(std::string* why)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return Failed(why, "no display");
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create())
        return Failed(why, "no OpenGL context can be made");
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return Failed(why, "the OpenGL context cannot be used");
    // A driver may grant less than was requested. Pairs compare major before minor: 3.2 fails, 4.0
    // passes.
    const auto version = context.format().version();
    context.doneCurrent();
    if (version < qMakePair(3, 3))
        return Failed(why, "OpenGL " + std::to_string(version.first) + "." + std::to_string(version.second) +
                               " is older than 3.3");
    return true;
}
