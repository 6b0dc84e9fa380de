/*
 * Maps the shared button ids to closing or help; any other id returns false, leaving it to the
 * calling dialog.
 */
#include "app/dialogs/DialogButtons.h"

#include <QDialog>

#include "app/document/SceneShell.h"

bool HandleDialogButton(QDialog& dialog, int id, int helpTopic)
{
    switch (id) {
    case 1:
        dialog.accept();
        return true;
    case 2:
        dialog.reject();
        return true;
    case 9:
        SceneShell::Get().ShowHelp(helpTopic);
        return true;
    default:
        return false;
    }
}
