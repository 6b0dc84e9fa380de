/*
 * Lists a report's files as rows with check boxes and previews one of them on request. Row n
 * stands for files[n], and nothing here sorts or removes rows, so the row number alone links a
 * box, a preview and a list entry. The boxes hold the user's choice while the dialog is open; the
 * caller's vector changes only in accept(). Box changes go through itemChanged to UpdateHeader,
 * which keeps the header in step.
 */
#include "reporter/ReportContentsDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "reporter/ReportViewer.h"

// The dialog keeps a reference to the caller's vector, not a copy: the vector must outlive the
// dialog and keep its order and length while it is open.
ReportContentsDialog::ReportContentsDialog(std::vector<ReportFile>& reportFiles, QWidget* parent)
    : QDialog(parent), files(reportFiles)
{
    setWindowTitle(QStringLiteral("Problem Report Contents"));
    auto* layout = new QVBoxLayout(this);

    auto* banner = new QLabel(QStringLiteral("    Please uncheck any files you do not wish to send."), this);
    QFont bannerFont = banner->font();
    bannerFont.setPointSizeF(bannerFont.pointSizeF() + 2);
    banner->setFont(bannerFont);
    banner->setAutoFillBackground(true);
    banner->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 255); background: white; padding: 6px; }"));
    layout->addWidget(banner);

    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels({QStringLiteral("Send"), QStringLiteral("Name"), QStringLiteral("Description"),
                           QStringLiteral("Type"), QStringLiteral("Size")});
    list->headerItem()->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    for (const ReportFile& file : files) {
        auto* item = new QTreeWidgetItem(list);
        item->setCheckState(0, file.send ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromStdString(ReportFileList::LastComponent(file.path)));
        item->setText(2, QString::fromStdString(file.description));
        item->setText(3, QString::fromStdString(file.type));
        item->setText(4, QString::fromStdString(file.sizeText));
        item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, QString::fromStdString(file.path));
    }
    // QHeaderView reports clicks only for clickable sections, so without this a click on the
    // header would not reach ToggleAll.
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            ToggleAll();
    });
    // Connected after the rows are filled, so setting their first states runs no header update for
    // each row; the call below sets the header once.
    connect(list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
        if (column == 0)
            UpdateHeader();
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { ShowFileInViewer(list->indexOfTopLevelItem(item)); });
    layout->addWidget(list);
    UpdateHeader();

    auto* labels = new QGridLayout;
    labels->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    nameLabel = new QLabel(this);
    labels->addWidget(nameLabel, 0, 1);
    labels->addWidget(new QLabel(QStringLiteral("Description:"), this), 1, 0);
    descriptionLabel = new QLabel(this);
    labels->addWidget(descriptionLabel, 1, 1);
    labels->setColumnStretch(1, 1);
    layout->addLayout(labels);

    // A read-only viewer: navigation, selection and copying work, typing and deleting do not.
    viewer = new QPlainTextEdit(this);
    viewer->setReadOnly(true);
    viewer->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(viewer->font().pointSizeF());
    viewer->setFont(fixed);
    layout->addWidget(viewer, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Double-click a file to view its contents."), this), 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    // QDialog::accept is virtual, so the click reaches the override below, which saves the boxes
    // before the dialog ends.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(640, 480);
    // The columns share the list's width: 9, 18, 17 and 12 of 64, the size the rest.
    const int width = 640 - 24;
    // With 616 pixels to share, integer division gives 86, 173, 163 and 115, which leaves 79 for
    // the size.
    list->setColumnWidth(0, width * 9 / 64);
    list->setColumnWidth(1, width * 18 / 64);
    list->setColumnWidth(2, width * 17 / 64);
    list->setColumnWidth(3, width * 12 / 64);
}

// A changed box raises itemChanged, so the header follows without a call here. topLevelItem gives
// null for a row outside the list, which is then ignored.
void ReportContentsDialog::SetTicked(int row, bool ticked)
{
    if (QTreeWidgetItem* item = list->topLevelItem(row))
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

bool ReportContentsDialog::IsTicked(int row) const
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void ReportContentsDialog::ToggleAll()
{
    // Settled before any box changes: with two of three rows ticked, all is false and the click
    // ticks all three; the next click finds all true and clears them.
    bool all = true;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        all = all && IsTicked(row);
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        SetTicked(row, !all);
    UpdateHeader();
}

void ReportContentsDialog::UpdateHeader()
{
    // Starts false for an empty list, which would otherwise show a ticked box over no rows.
    bool all = list->topLevelItemCount() > 0;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        all = all && IsTicked(row);
    // The header's box shows ticked exactly when every row is.
    list->headerItem()->setText(0, all ? QStringLiteral("\u2611 Send") : QStringLiteral("\u2610 Send"));
}

void ReportContentsDialog::ShowFileInViewer(int row)
{
    // Cleared first, so a row out of range or a file that cannot be read leaves no text of the
    // file shown before.
    viewer->clear();
    if (row < 0 || static_cast<size_t>(row) >= files.size())
        return;
    const ReportFile& file = files[static_cast<size_t>(row)];
    std::vector<uint8_t> buffer;
    size_t count = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = ReportViewer::ReadStart(file.path, buffer, count);
    QApplication::restoreOverrideCursor();
    if (!read)
        return;
    nameLabel->setText(QString::fromStdString(ReportFileList::LastComponent(file.path)));
    descriptionLabel->setText(QString::fromStdString(file.description));
    // Only the first count bytes are file data; the zeros ReadStart leaves after them are for
    // HexDump, which reads past count to fill its last row.
    if (ReportViewer::LooksLikeText(buffer.data(), count))
        viewer->setPlainText(
            QString::fromLocal8Bit(reinterpret_cast<const char*>(buffer.data()), static_cast<qsizetype>(count)));
    else
        viewer->setPlainText(QString::fromLatin1(ReportViewer::HexDump(buffer.data(), count)));
    viewer->moveCursor(QTextCursor::Start);
}

void ReportContentsDialog::accept()
{
    // The second bound keeps the index inside the vector should it have fewer entries than the
    // list has rows.
    for (int row = 0; row < list->topLevelItemCount() && static_cast<size_t>(row) < files.size(); ++row)
        files[static_cast<size_t>(row)].send = IsTicked(row);
    QDialog::accept();
}
