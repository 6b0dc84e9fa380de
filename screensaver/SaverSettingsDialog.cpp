#include "screensaver/SaverSettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/settings/SettingsStore.h"

SaverSettingsDialog::SaverSettingsDialog(SettingsStore& settingsStore, FileChooser fileChooser, QWidget* parent)
    : QDialog(parent), store(settingsStore), chooser(std::move(fileChooser)), settings(SaverSettings::Load(store))
{
    setWindowTitle(QStringLiteral("Quillmoor Screen Saver settings"));
    if (!chooser) {
        chooser = [this](const std::string& folder) {
            return QFileDialog::getOpenFileName(this, QStringLiteral("Open Movie File"), QString::fromStdString(folder),
                                                QStringLiteral("Movie files (.avi) (*.avi);;All files (*.*) (*)"))
                .toStdString();
        };
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Movies:"), this));
    auto* movies = new QHBoxLayout;
    list = new QListWidget(this);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (const std::string& movie : settings.movies)
        list->addItem(QString::fromStdString(movie));
    if (list->count() > 0)
        list->setCurrentRow(0);
    connect(list, &QListWidget::currentRowChanged, this, [this](int) { UpdateButtons(); });
    movies->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    addButton = new QPushButton(QStringLiteral("Add..."), this);
    removeButton = new QPushButton(QStringLiteral("Remove"), this);
    upButton = new QPushButton(QStringLiteral("Move up"), this);
    downButton = new QPushButton(QStringLiteral("Move down"), this);
    connect(addButton, &QPushButton::clicked, this, [this] { Add(); });
    connect(removeButton, &QPushButton::clicked, this, [this] { Remove(); });
    connect(upButton, &QPushButton::clicked, this, [this] { MoveUp(); });
    connect(downButton, &QPushButton::clicked, this, [this] { MoveDown(); });
    for (QPushButton* button : {addButton, removeButton, upButton, downButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    movies->addLayout(buttons);
    layout->addLayout(movies, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* grid = new QGridLayout(options);
    sequentialButton = new QRadioButton(QStringLiteral("Play movies sequentially"), options);
    randomButton = new QRadioButton(QStringLiteral("Play movies randomly"), options);
    (settings.sequential ? sequentialButton : randomButton)->setChecked(true);
    grid->addWidget(sequentialButton, 0, 0, 1, 3);
    grid->addWidget(randomButton, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Sound volume:"), options), 2, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("   _"), options), 3, 0);
    volumeSlider = new QSlider(Qt::Horizontal, options);
    volumeSlider->setRange(0, 100);
    volumeSlider->setPageStep(25);
    volumeSlider->setValue(settings.volume);
    grid->addWidget(volumeSlider, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("+"), options), 3, 2);
    muteBox = new QCheckBox(QStringLiteral("Mute"), options);
    muteBox->setChecked(settings.mute);
    grid->addWidget(muteBox, 4, 0, 1, 3);
    layout->addWidget(options);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    resize(520, 420);
    UpdateButtons();
}

void SaverSettingsDialog::UpdateButtons()
{
    if (list->currentRow() < 0 && list->count() > 0)
        list->setCurrentRow(0);
    const int row = list->currentRow();
    removeButton->setEnabled(row >= 0);
    upButton->setEnabled(row > 0);
    downButton->setEnabled(row >= 0 && row < list->count() - 1);
}

void SaverSettingsDialog::Add()
{
    const std::string path = chooser ? chooser(lastFolder) : std::string();
    if (path.empty())
        return;
    const size_t slash = path.rfind('/');
    lastFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    list->addItem(QString::fromStdString(path));
    list->setCurrentRow(list->count() - 1);
    UpdateButtons();
}

void SaverSettingsDialog::Remove()
{
    const int row = list->currentRow();
    if (row < 0)
        return;
    delete list->takeItem(row);
    if (list->count() > 0)
        list->setCurrentRow(std::min(row, list->count() - 1));
    UpdateButtons();
}

void SaverSettingsDialog::Swap(int row, int other)
{
    if (row < 0 || other < 0 || row >= list->count() || other >= list->count())
        return;
    const QString text = list->item(row)->text();
    list->item(row)->setText(list->item(other)->text());
    list->item(other)->setText(text);
    list->setCurrentRow(other);
    UpdateButtons();
}

void SaverSettingsDialog::MoveUp()
{
    Swap(list->currentRow(), list->currentRow() - 1);
}

void SaverSettingsDialog::MoveDown()
{
    Swap(list->currentRow(), list->currentRow() + 1);
}

void SaverSettingsDialog::accept()
{
    settings.volume = volumeSlider->value();
    settings.sequential = sequentialButton->isChecked();
    settings.mute = muteBox->isChecked();
    settings.movies.clear();
    for (int row = 0; row < list->count(); ++row)
        settings.movies.push_back(list->item(row)->text().toStdString());
    settings.Save(store);
    QDialog::accept();
}
