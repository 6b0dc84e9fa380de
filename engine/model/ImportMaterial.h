#pragma once

#include <cstdint>
#include <string>

// One material entry of a ".3ds" file while it is imported: its name, the
// resource name of its picture (copied into the import folder) and its
// diffuse color.
struct ImportMaterial
{
    std::string name;
    std::string textureFile;
    // ARGB; white until the file gives a diffuse color.
    uint32_t color = 0xFFFFFFFFu;
};
