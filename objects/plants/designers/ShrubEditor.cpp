#include "objects/plants/designers/ShrubEditor.h"

#include "app/document/properties/Prop.h"
#include "app/document/properties/PropList.h"

ShrubEditor::ShrubEditor(const ObjectHandle& ownHandle) : TreeEditor(ownHandle)
{
    std::string files[3];
    DefaultFiles(kShrubDataFolder, files);
    SetFiles(files);
    // The tree's model is let go; the shrub's takes the next generated number.
    CreateModel("Shrub");
}

void ShrubEditor::InitClass()
{
    InitClassDefaults<TreeEditor>(
        ClassIds::ShrubEditor, DefaultProps(), kPropShrubTitle, kShrubNameStringId, [](PropList& list) {
            // The tree's rows with the shrub's files, folders and class.
            std::string files[3];
            DefaultFiles(kShrubDataFolder, files);
            PropList own;
            MakeRows(own, PanelMode::kTool, DefaultParams(), files, kShrubDataFolder, ClassIds::ShrubEditor);
            for (int id : {kPropTrunkTex, kPropBranchModel, kPropFoliageModel}) {
                const int at = own.Find(id);
                if (at >= 0)
                    list.ReplaceId(id, {own[at]});
            }
        });
}
