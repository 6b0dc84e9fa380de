#include "catalog/wizards/import/ImportCommands.h"

void ImportCommands::RunPictureImportWizard() {}
