#pragma once

class QDialog;

// The buttons of the settings dialogs: OK (1) closes the dialog accepted, Cancel (2) rejected, and Help (9) shows
// the dialog's help topic. True when the id was one of them.
bool HandleDialogButton(QDialog& dialog, int id, int helpTopic);
