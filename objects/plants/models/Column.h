#pragma once

#include "objects/plants/models/Accessory.h"

// A placed model from the column catalog: pillars, posts and piers of a house or a pergola. It is an accessory in
// every respect but its catalog, its panel (no "Align to terrain" row, size sliders ending at 360 while typed sizes
// up to the accessory's limit are kept) and its material-list entry under "Building".
class Column : public Accessory
{
public:
    static constexpr const char* kDefaultModel = "data\\column\\column6.ism";

    explicit Column(const ObjectHandle& ownHandle);

    BRELLOW_CLASS(Column, Accessory);

    static void InitClass();
    static PropList& DefaultProps() { return DefaultPropsOf(ClassIds::Column); }
    static Object* MakeForTestRow(const std::string& file, const Vec3& position);

    void GetProps(PropList& list) override;
    void AddToMaterialList() override;
};
