#pragma once

#include <vector>

#include <QDialog>

#include "reporter/ReportFileList.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

// "Problem Report Contents": the report's files with a box each for sending it, and a viewer that
// shows a double-clicked file as text or as a hex dump. "Close" takes the boxes into the list;
// closing the dialog any other way keeps the earlier choice.
class ReportContentsDialog : public QDialog
{
public:
    ReportContentsDialog(std::vector<ReportFile>& files, QWidget* parent = nullptr);

    // The rows' boxes, as the user sets them.
    void SetTicked(int row, bool ticked);
    bool IsTicked(int row) const;
    // What clicking the "Send" header does: ticks every row, or clears them all when all are ticked.
    void ToggleAll();
    // What double-clicking a row does.
    void ShowFileInViewer(int row);

    QTreeWidget* GetList() const { return list; }
    QPlainTextEdit* GetViewer() const { return viewer; }
    QLabel* GetNameLabel() const { return nameLabel; }
    QLabel* GetDescriptionLabel() const { return descriptionLabel; }

    // "Close": every file's send from its box.
    void accept() override;

private:
    void UpdateHeader();

    std::vector<ReportFile>& files;
    QTreeWidget* list = nullptr;
    QPlainTextEdit* viewer = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
};
