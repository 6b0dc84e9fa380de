#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/DataFileSystem.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/PixelConvert.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "tests/core/DataTestSupport.h"
#include "tests/engine/DeviceFixture.h"

// The software device of the tests: the headless device answering as the
// software device does.
class SoftwareTestDevice : public HeadlessDevice
{
public:
    SoftwareTestDevice() : HeadlessDevice(true) {}
    bool IsSoftware() const override { return true; }
};

// A headless device over the null graphics device with a scratch data folder (the
// current and home folder) that holds the default texture, a data file system
// over it and fresh resource registries. Pictures are written into the folder
// with the helpers below.
class TextureFixture : public DeviceFixture
{
protected:
    // The default texture of the scratch folder: 16 x 8, one colour.
    static constexpr uint32_t kDefaultColor = 0xFF336699;

    void SetUp() override
    {
        DeviceFixture::SetUp();
        if (softwareDevice)
            device = std::make_unique<SoftwareTestDevice>();
        services.MakeScratchFolder(folder);
        WritePng("data/default/default.jpg", Image32(16, 8, kDefaultColor));
        services.OpenDataFiles(files);
        ASSERT_TRUE(InitDevice());
        services.CreateRegistries();
    }

    // The log of a picture that fell back to the default: "<kind> <name> not found, loading default" once, and before
    // it "<kind> <name> cannot be read: <reason>" once (none without a reason).
    void ExpectDefaultLogged(const std::string& kind, const char* name, const char* reason)
    {
        const std::string notFound = kind + " " + name + " not found, loading default";
        const std::string reasonPrefix = kind + " " + name + " cannot be read: ";
        EXPECT_EQ(LogCount(notFound), 1);
        if (!reason) {
            EXPECT_EQ(LogCount(reasonPrefix), 0);
            return;
        }
        const std::string reasonLine = reasonPrefix + reason;
        EXPECT_EQ(LogCount(reasonLine), 1) << LogText();
        const std::string log = LogText();
        EXPECT_LT(log.find(reasonLine), log.find(notFound)) << "the reason comes first";
    }

    // Picture files (the readers go by content, not by name).
    void WritePng(const std::string& relative, const Image32& picture, bool alpha = false)
    {
        std::vector<uint8_t> bytes;
        ImageEncodeOptions encoding;
        encoding.PngAlpha = alpha;
        ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Png, bytes, encoding), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }
    void WriteJpeg(const std::string& relative, const Image32& picture)
    {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Jpg, bytes), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }
    // An uncompressed 32-bit TGA, rows top-down.
    void WriteTga(const std::string& relative, const Image32& picture)
    {
        std::vector<uint8_t> bytes(18, 0);
        bytes[2] = 2; // uncompressed true colour
        bytes[12] = static_cast<uint8_t>(picture.Width());
        bytes[13] = static_cast<uint8_t>(picture.Width() >> 8);
        bytes[14] = static_cast<uint8_t>(picture.Height());
        bytes[15] = static_cast<uint8_t>(picture.Height() >> 8);
        bytes[16] = 32;
        bytes[17] = 0x28; // 8 alpha bits, top-left origin
        for (size_t i = 0; i < picture.PixelCount(); ++i) {
            const uint32_t p = picture.Bits()[i];
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<uint8_t>(p >> (8 * b)));
        }
        folder->WriteBytes(relative, bytes);
    }

    // The pixels of a texture level, read through the device texture.
    static Image32 Pixels(Texture& texture, uint32_t level = 0)
    {
        GfxTexture* d3d = texture.GetD3DTexture();
        GfxSurfaceDesc desc;
        EXPECT_EQ(d3d->GetLevelDesc(level, &desc), D3D_OK);
        uint32_t pitch = 0;
        const auto* bits = static_cast<const uint8_t*>(texture.Lock(1, &pitch, level));
        Image32 picture;
        EXPECT_TRUE(PixelConvert::ToArgb(desc.Format, bits, pitch, desc.Width, desc.Height, picture));
        texture.Unlock(level);
        return picture;
    }
    static GfxFormat FormatOf(Texture& texture, uint32_t level = 0)
    {
        GfxSurfaceDesc desc;
        EXPECT_EQ(texture.GetD3DTexture()->GetLevelDesc(level, &desc), D3D_OK);
        return desc.Format;
    }
    // Every pixel of the picture has that value.
    static bool AllEqual(const Image32& picture, uint32_t value)
    {
        for (size_t i = 0; i < picture.PixelCount(); ++i) {
            if (picture.Bits()[i] != value)
                return false;
        }
        return !picture.IsEmpty();
    }

    // Set before SetUp to run on the software device.
    bool softwareDevice = false;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
};
