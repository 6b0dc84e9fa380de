/*
 * Lets Qt dispatch what is waiting, then reads the quit request those events may have posted.
 */
#include "app/base/PumpPendingMessages.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "app/base/App.h"

bool PumpPendingMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !App::Get().IsQuitPosted();
}
