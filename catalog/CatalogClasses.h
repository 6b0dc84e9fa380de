#pragma once

#include <string>
#include <vector>

#include "ui/panels/ValueGroups.h"

// The catalogue's answers to the panels' dialogs: the artwork chooser for the picture groups (and the dialogs and
// wizards that choose a catalog file), and the custom materials dialog for the placed models' panels. The colour and
// text dialogs stay the panels' own.
class CatalogDialogs : public PanelDialogs
{
public:
    bool ChooseArtwork(QWidget* owner, int kind, const std::vector<std::string>& folders, const std::string& title,
                       uint32_t classId, std::string& item) override;
    bool EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list) override;
    bool HasCustomMaterialsDialog() const override { return true; }
};

// Installs what the catalogue library adds to the program: the main frame's handlers of the Material List command,
// which opens the project material list, and of the Walkthrough command, which opens the walkthrough settings and
// starts the walkthrough, and the catalogue's answers to the panels' dialogs. The program and the
// catalogue's tests call it once at start-up; calling it again changes nothing. Until it is called the commands stay
// disabled and a click on a catalog picture chooses nothing.
void InstallCatalogClasses();
