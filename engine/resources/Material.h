#pragma once

#include <cstdint>

#include "core/base/ObjectHandle.h"
#include "core/math/Color4.h"

class Texture;

// The surface description of one mesh: its colour, its textures, its render
// mode and whether it is water. A value type: meshes and models copy it, and
// its four texture fields hold counted references (copies add theirs, the
// destructor drops them).
class Material
{
public:
    // The prefix of the generated solid-colour textures ("$TEMP$_FF8000FF").
    static constexpr const char* kColorTexturePrefix = "$TEMP$";

    // Colour 0, no main texture, not water, render mode 0, the application's
    // default lightmap and detail textures.
    Material();
    // Colour, main texture (may be null), render mode, solid-colour flag and
    // water flag, then the default lightmap and detail textures.
    Material(const Color4& color, ::Texture* texture, int32_t renderMode, uint8_t solidColor, int32_t isWater);
    // The main texture by file name from the texture registry (a name without
    // drive and folder is looked up in "data\"); an empty or null name makes a
    // solid-colour material.
    Material(const Color4& color, const char* textureFile, int32_t renderMode, int32_t isWater);
    Material(const Material& other);
    Material& operator=(const Material& other);
    ~Material();

    void SetRenderMode(int32_t mode) { RenderMode = mode; }
    // The near detail texture; turned into a detail texture whose contrast
    // fades out over its mip levels unless it is one already.
    void SetDetailTexture(::Texture* texture);
    // The far detail texture; turned into one of constant reduced contrast
    // unless it is a detail texture already.
    void SetFarDetailTexture(::Texture* texture);
    // Sets SolidColor. On the software device a set flag replaces the main
    // texture by a 4 x 4 texture of the colour, shared by name by every
    // material of that colour and kept for the whole run.
    void UpdateColorTexture(uint8_t solidColor);
    // Solid colour: opacity below 0.95. Otherwise the main texture's
    // transparency (loaded when needed); false without one.
    bool IsTransparent() const;

    Color4 Color;
    uint8_t SolidColor = 0;
    ::Texture* Texture = nullptr;
    ::Texture* LightmapTexture = nullptr;
    ::Texture* NearDetailTexture = nullptr;
    ::Texture* FarDetailTexture = nullptr;
    // 1 for the generated water and fountain surfaces; ray queries skip them
    // unless they ask for water.
    int32_t IsWater = 0;
    // Index into the render-mode table.
    int32_t RenderMode = 0;
    // The control whose SetupDraw runs each time a mesh with this material is
    // drawn; the null handle by default.
    ObjectHandle SetupObject;

private:
    // References the application's default lightmap, near and far detail
    // textures.
    void TakeDefaultTextures();
};
