/*
 * Exercises how a material picks its textures, keeps their reference counts balanced and decides
 * whether it is transparent. The fixture writes small pictures into a scratch data tree, loads the
 * application's UI textures from it and hands out registered textures. A freshly registered
 * texture has a count of 1 for the registry, and a material slot that points at it adds one, so
 * the tests read refCount before, inside and after a material's scope. A second fixture runs on a
 * software device, where a solid colour becomes a small generated texture instead of a null
 * pointer.
 */
#include "engine/resources/Material.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/engine/TextureFixture.h"

namespace {

class MaterialTest : public TextureFixture
{
protected:
    // The four default pictures have to be on disk before LoadUITextures runs, because the
    // materials built later take their default lightmap and detail textures from what it loads.
    void SetUp() override
    {
        TextureFixture::SetUp();
        Image32 grey(8, 8);
        // An 8 x 8 picture has 64 pixels, so the greys run from 100 to 163 and stay within a byte.
        for (uint32_t i = 0; i < 64; ++i)
            grey.Bits()[i] = Image32::Argb(255, 100 + i, 100 + i, 100 + i);
        for (const char* name :
             {"default_white.jpg", "default_lmap.jpg", "default_near_detail.jpg", "default_far_detail.jpg"})
            WritePng(std::string("data/default/") + name, grey);
        Resources::Get().LoadUITextures();
    }

    // A registered texture of an 8 x 8 picture.
    Texture* Picture(const std::string& file, uint32_t alpha = 255)
    {
        Image32 picture(8, 8, Image32::Argb(alpha, 200, 100, 0));
        // The name picks the file format: a ".tga" name keeps the picture's alpha when it loads,
        // while other names load opaque unless a colour key is set. A test that needs a
        // transparent texture therefore has to ask for a TGA.
        if (file.find(".tga") != std::string::npos)
            WriteTga("data/" + file, picture);
        else
            WritePng("data/" + file, picture);
        return Resources::GetTexture("data\\" + file);
    }
};

class SoftwareMaterialTest : public MaterialTest
{
protected:
    // Set in the constructor because the test framework calls SetUp only after construction, and
    // the device choice must be in place by then.
    SoftwareMaterialTest() { softwareDevice = true; }
};

TEST_F(MaterialTest, DefaultsReferenceTheApplicationsTextures)
{
    Texture* lightmap = Resources::Get().GetUITexture(Resources::UITexture::Lightmap);
    Texture* nearDetail = Resources::Get().GetUITexture(Resources::UITexture::NearDetail);
    Texture* farDetail = Resources::Get().GetUITexture(Resources::UITexture::FarDetail);
    ASSERT_NE(lightmap, nullptr);
    EXPECT_EQ(lightmap->refCount, 2) << "the registry and the application";
    {
        Material material;
        EXPECT_EQ(material.Texture, nullptr);
        EXPECT_EQ(material.LightmapTexture, lightmap);
        EXPECT_EQ(material.NearDetailTexture, nearDetail);
        EXPECT_EQ(material.FarDetailTexture, farDetail);
        EXPECT_EQ(lightmap->refCount, 3);
        EXPECT_EQ(material.Color, Color4());
        EXPECT_EQ(material.SolidColor, 0);
        EXPECT_EQ(material.IsWater, 0);
        EXPECT_EQ(material.RenderMode, 0);
        EXPECT_TRUE(material.SetupObject.IsNull());
    }
    // The material's destructor gave back its references, so the registry and the application are
    // the two holders left.
    EXPECT_EQ(lightmap->refCount, 2);
    EXPECT_EQ(nearDetail->refCount, 2);
    EXPECT_EQ(farDetail->refCount, 2);
}

TEST_F(MaterialTest, CopiesCountTheirReferences)
{
    Texture* texture = Picture("bark.png");
    Texture* lightmap = Resources::Get().GetUITexture(Resources::UITexture::Lightmap);
    ASSERT_EQ(texture->refCount, 1);
    {
        // The numbers after the texture are the render mode, the solid-colour flag and the water
        // flag, in that order.
        Material a(Color4(1, 0.5f, 0.25f, 1), texture, 2, 0, 1);
        a.SetupObject = ObjectHandle(4, 9);
        EXPECT_EQ(texture->refCount, 2);
        Material b(a);
        EXPECT_EQ(texture->refCount, 3);
        EXPECT_EQ(b.SetupObject, ObjectHandle(4, 9));
        EXPECT_EQ(b.RenderMode, 2);
        EXPECT_EQ(b.IsWater, 1);
        // The reference names b itself, so both sides of the assignment are one object. The three
        // counts still belong to the registry, a and b.
        const Material& self = b;
        b = self;
        EXPECT_EQ(texture->refCount, 3) << "assigning to itself keeps every count";
        Material c;
        c = a;
        EXPECT_EQ(texture->refCount, 4);
        // Two base holders plus the default lightmap slots of a, b and c.
        EXPECT_EQ(lightmap->refCount, 2 + 3);
        // Taking over the temporary's null texture must release c's old one, which brings the
        // count from 4 back to 3.
        c = Material();
        EXPECT_EQ(texture->refCount, 3);
        EXPECT_EQ(c.Texture, nullptr);
    }
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_EQ(lightmap->refCount, 2);
}

TEST_F(MaterialTest, TextureFileNamesWithoutAFolderLookInData)
{
    Picture("grass.png");
    const Material bare(Color4(1, 1, 1, 1), "grass.png", 0, 0);
    ASSERT_NE(bare.Texture, nullptr);
    EXPECT_EQ(bare.Texture->GetName(), "data\\grass.png");
    EXPECT_TRUE(bare.Texture->IsFromFile());
    EXPECT_EQ(bare.SolidColor, 0);

    const Material foldered(Color4(1, 1, 1, 1), "data\\grass.png", 0, 0);
    EXPECT_EQ(foldered.Texture, bare.Texture);
    // Both spellings lead to one registered texture, held by the registry, bare and foldered.
    EXPECT_EQ(bare.Texture->refCount, 3);

    // A missing file still gives a texture (the default picture).
    const Material missing(Color4(1, 1, 1, 1), "bricks.jpg", 0, 0);
    ASSERT_NE(missing.Texture, nullptr);
    EXPECT_FALSE(missing.Texture->IsFromFile());

    // An empty name and a null name both mean a solid colour. The cast gives the two list elements
    // one type, without which the loop's list could not be deduced.
    for (const char* none : {"", static_cast<const char*>(nullptr)}) {
        const Material solid(Color4(0.5f, 0.5f, 0.5f, 1), none, 1, 0);
        EXPECT_EQ(solid.SolidColor, 1);
        EXPECT_EQ(solid.Texture, nullptr) << "no colour texture on the hardware device";
        EXPECT_EQ(solid.RenderMode, 1);
    }
}

TEST_F(MaterialTest, DetailTexturesAreMadeOnce)
{
    Texture* detail = Picture("detail.png");
    Material far;
    far.SetFarDetailTexture(detail);
    EXPECT_EQ(far.FarDetailTexture, detail);
    EXPECT_TRUE(detail->GetFlags() & Texture::DetailDone);
    const uint32_t pulled = Pixels(*detail).At(0, 0);
    // The expected bytes fit 128 + ((c - 128) * 89 >> 8). For 200 that is 72 * 89 = 6408, shifted
    // to 25, giving 153 or 0x99.
    EXPECT_EQ(pulled & 0xFFFFFF, 0x997653u) << "200, 100, 0 at constant contrast 89: 153, 118, 83";

    Material nearMaterial;
    // DetailDone is already set, so this second setter only adds a reference. Without that check
    // the colours would be pulled toward grey twice.
    nearMaterial.SetDetailTexture(detail);
    EXPECT_EQ(nearMaterial.NearDetailTexture, detail);
    EXPECT_EQ(Pixels(*detail).At(0, 0), pulled) << "already a detail texture: unchanged";
    EXPECT_EQ(detail->refCount, 3);
}

TEST_F(MaterialTest, TransparencyOfSolidColorsAndTextures)
{
    // For a solid colour the alpha decides, and the limit lies between 0.94 and 0.95. The
    // untextured material below has the flag off, so its alpha of 0.1 counts for nothing.
    const Material opaque(Color4(1, 1, 1, 0.95f), nullptr, 0, 1, 0);
    const Material seeThrough(Color4(1, 1, 1, 0.94f), nullptr, 0, 1, 0);
    EXPECT_FALSE(opaque.IsTransparent());
    EXPECT_TRUE(seeThrough.IsTransparent());
    const Material untextured(Color4(1, 1, 1, 0.1f), nullptr, 0, 0, 0);
    EXPECT_FALSE(untextured.IsTransparent());

    Texture* leaf = Picture("leaf.tga", 128);
    Texture* stone = Picture("stone.png");
    const Material leafy(Color4(1, 1, 1, 1), leaf, 0, 0, 0);
    const Material stony(Color4(1, 1, 1, 1), stone, 0, 0, 0);
    // Unloading first and moving the clock to 2500 afterwards means that the stamp checked below
    // can only come from IsTransparent bringing the texture back.
    leaf->Unload();
    FrameClock::SetFrameStartTime(2500);
    EXPECT_TRUE(leafy.IsTransparent()) << "loaded on demand";
    EXPECT_EQ(leaf->lastUse, 2500u);
    EXPECT_FALSE(stony.IsTransparent());
}

TEST_F(SoftwareMaterialTest, SolidColorsShareOneGeneratedTexture)
{
    // The channels scale by 255: 0.2 gives 51 (0x33), 0.4 gives 102 (0x66) and 0.6 gives 153
    // (0x99). The generated name spells them in hex with alpha first, so equal colours lead to the
    // same registered texture.
    const Color4 color(0.2f, 0.4f, 0.6f, 1.0f);
    Texture* given = Picture("given.png");
    const Material a(color, given, 0, 1, 0);
    const Material b(color, static_cast<Texture*>(nullptr), 0, 1, 0);
    ASSERT_NE(a.Texture, nullptr);
    EXPECT_EQ(a.Texture, b.Texture);
    EXPECT_EQ(a.Texture->GetName(), "$TEMP$_FF336699");
    EXPECT_EQ(given->refCount, 1) << "the given texture was replaced";
    EXPECT_EQ(a.Texture->Width, 4);
    EXPECT_TRUE(AllEqual(Pixels(*a.Texture), 0xFF336699u));
    EXPECT_FALSE(a.Texture->IsTransparent());
    EXPECT_EQ(a.Texture->refCount, 4) << "registry, its own extra reference and both materials";

    // The extra reference keeps it loaded through the idle pass.
    FrameClock::SetFrameStartTime(100000);
    Resources::Get().GetRegistry(Resources::RegistryKind::Textures)->UnloadUnused(99999);
    EXPECT_TRUE(a.Texture->IsLoaded());

    // The empty name takes the solid-colour path too. Alpha 0.5 * 255 = 127.5 is cut to 127, hence
    // 7F in the name.
    const Material half(Color4(1, 0, 0, 0.5f), "", 0, 0);
    ASSERT_NE(half.Texture, nullptr);
    EXPECT_EQ(half.Texture->GetName(), "$TEMP$_7FFF0000");
    EXPECT_TRUE(half.Texture->IsTransparent());
    EXPECT_TRUE(half.IsTransparent());
}

} // namespace
