#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/mesh/MeshVertex.h"

// One triangle object of a ".3ds" file while it is imported: its name, its
// vertices (already in the program's axes) and its faces.
struct ImportObject
{
    struct Face
    {
        // Indices into vertices; not checked while reading, since the file
        // may give the faces before the vertices.
        uint32_t a = 0;
        uint32_t b = 0;
        uint32_t c = 0;
        // The face group's index while the file is read, then the index of
        // the face's material in the sorted material list.
        uint32_t material = 0;
    };

    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<Face> faces;
};
