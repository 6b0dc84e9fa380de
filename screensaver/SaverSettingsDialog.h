#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "screensaver/SaverSettings.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class SettingsStore;

// "Quillmoor Screen Saver settings" (the saver's --configure): the movie list with Add...,
// Remove, Move up and Move down, sequential or random play, the sound volume and Mute. OK saves
// the settings; Cancel writes nothing.
class SaverSettingsDialog : public QDialog
{
public:
    // Chooses a movie file to add, starting in a folder ("" when cancelled); the program's asks
    // with the file dialog, tests answer at once.
    using FileChooser = std::function<std::string(const std::string& folder)>;

    SaverSettingsDialog(SettingsStore& store, FileChooser chooser = {}, QWidget* parent = nullptr);

    QListWidget* GetList() const { return list; }
    QPushButton* GetAddButton() const { return addButton; }
    QPushButton* GetRemoveButton() const { return removeButton; }
    QPushButton* GetUpButton() const { return upButton; }
    QPushButton* GetDownButton() const { return downButton; }
    QRadioButton* GetSequentialButton() const { return sequentialButton; }
    QRadioButton* GetRandomButton() const { return randomButton; }
    QSlider* GetVolumeSlider() const { return volumeSlider; }
    QCheckBox* GetMuteBox() const { return muteBox; }

    void Add();
    void Remove();
    void MoveUp();
    void MoveDown();

    void accept() override;

private:
    void UpdateButtons();
    void Swap(int row, int other);

    SettingsStore& store;
    FileChooser chooser;
    SaverSettings settings;
    std::string lastFolder;
    QListWidget* list = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* upButton = nullptr;
    QPushButton* downButton = nullptr;
    QRadioButton* sequentialButton = nullptr;
    QRadioButton* randomButton = nullptr;
    QSlider* volumeSlider = nullptr;
    QCheckBox* muteBox = nullptr;
};
