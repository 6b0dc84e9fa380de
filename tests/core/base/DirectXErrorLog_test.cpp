/*
 * Checks the report of DirectX errors, the names of pixel formats and the remapping of a surface's
 * colours through a table, using a graphics device that lives in memory. SetUp starts a log
 * capture and creates the device; two helpers fill a 2 x 1 surface from two words and read it
 * back, so whole pixels can be compared. Reporting an error writes to the log and then throws
 * FatalError, so tests catch the message through FatalMessage first and read the log afterwards.
 */
#include "core/base/DirectXErrorLog.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/LogFile.h"
#include "core/base/Program.h"
#include "platform/gfx/memory/MemoryBackend.h"
#include "support/FatalError.h"
#include "support/LogCapture.h"
#include "support/ObjectTableFixture.h"

namespace {

using testing::HasSubstr;

class DirectXErrorLogTest : public ObjectTableFixture
{
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        log = std::make_unique<LogCapture>();

        api = GfxRef<MemoryApi>(GfxCreateMemoryApi());
        GfxPresentParameters pp;
        pp.BackBufferWidth = 8;
        pp.BackBufferHeight = 8;
        // A made-up value that is merely not null; the test opens no window behind it.
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x10);
        // A failed assertion in SetUp keeps the test body from running, so the tests can use the
        // device without checking it.
        ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.Put()),
                  D3D_OK);
    }
    void TearDown() override
    {
        log.reset();
        ObjectTableFixture::TearDown();
    }

    std::string LogText() const { return log->Text(); }

    template <class Body>
    std::string FatalMessage(Body&& body)
    {
        // The body is expected to throw FatalError. If it returns, the test is marked as failed
        // and the message is empty; other exceptions pass through.
        try {
            body();
        } catch (const FatalError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }

    // A 2 x 1 surface of the format in system memory holding the two words.
    GfxRef<GfxSurface> Surface(GfxFormat format, uint32_t first, uint32_t second)
    {
        GfxRef<GfxSurface> surface;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(2, 1, format, D3DPOOL_SYSTEMMEM, surface.Put()), D3D_OK);
        GfxLockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        const uint32_t words[2] = {first, second};
        // One row is copied, so the pitch plays no part. The source holds 8 bytes, enough for two
        // pixels of 32 bits; a wider format would read past it.
        std::memcpy(locked.pBits, words, GfxFormatRowBytes(format, 2));
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        return surface;
    }

    std::vector<uint32_t> Words(GfxSurface* surface)
    {
        GfxLockedRect locked;
        EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> words(2);
        // Reads 8 bytes, so the surface must have two pixels of 32 bits.
        std::memcpy(words.data(), locked.pBits, 8);
        EXPECT_EQ(surface->UnlockRect(), D3D_OK);
        return words;
    }

    std::unique_ptr<LogCapture> log;
    GfxRef<MemoryApi> api;
    // Members are destroyed in reverse order, so this reference lets go of the device before the
    // one above lets go of the api that created it.
    GfxRef<GfxDevice> device;
};

TEST_F(DirectXErrorLogTest, LogsTheCodeAndItsNameThenEndsWithTheVideoCardMessage)
{
    const std::string message = FatalMessage([] { LogDirectXError(D3DERR_INVALIDCALL); });
    EXPECT_EQ(message, Program::FormatStringResource(3519, nullptr));
    EXPECT_THAT(message, HasSubstr("Your video card reported an error."));
    EXPECT_THAT(LogText(), HasSubstr("DirectX error 8876086CH: D3DERR_INVALIDCALL\n"));

    // A code without a known name is just as fatal. The log still holds the first report, which is
    // why the check looks for a substring.
    FatalMessage([] { LogDirectXError(GfxMakeResult(0x80001234u)); });
    EXPECT_THAT(LogText(), HasSubstr("DirectX error 80001234H: Unknown\n"));
}

TEST_F(DirectXErrorLogTest, PixelFormatNames)
{
    EXPECT_STREQ(PixelFormatName(20), "R8G8B8");
    EXPECT_STREQ(PixelFormatName(21), "A R8 G8 B8");
    EXPECT_STREQ(PixelFormatName(22), "X B8 R8 G8");
    EXPECT_STREQ(PixelFormatName(23), "R5 G5 B5");
    EXPECT_STREQ(PixelFormatName(32), "A B8 R8 G8");
    EXPECT_STREQ(PixelFormatName(33), "X R8 G8 B8");
    // Other numbers in hexadecimal, in one buffer the next call overwrites.
    const char* fifty = PixelFormatName(50);
    // 50 is 3 * 16 + 2, hence 32H. The text has to be compared before the next call replaces it.
    EXPECT_STREQ(fifty, "32H");
    const char* dxt1 = PixelFormatName(D3DFMT_DXT1);
    // The format number packs the characters D, X, T, 1 (44, 58, 54, 31 in hexadecimal) with the
    // first in the lowest byte, so they read backwards here.
    EXPECT_STREQ(dxt1, "31545844H");
    EXPECT_EQ(fifty, dxt1);
}

TEST_F(DirectXErrorLogTest, RemapSurfaceColorsAppliesTheTableToColorBytes)
{
    uint8_t invert[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<uint8_t>(255 - i);

    for (GfxFormat format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}) {
        SCOPED_TRACE(GfxFormatName(format));
        GfxRef<GfxSurface> surface = Surface(format, 0x10203040u, 0x80FF0001u);
        // For 10203040 the table turns red 20 into DF, green 30 into CF and blue 40 into BF. For
        // 80FF0001 it turns FF into 00, 00 into FF and 01 into FE. The old top byte, 10 or 80, is
        // lost.
        RemapSurfaceColors(surface.Get(), invert);
        // Red, green and blue through the table, alpha 255.
        EXPECT_THAT(Words(surface.Get()), testing::ElementsAre(0xFFDFCFBFu, 0xFF00FFFEu));
    }
    // Other formats are left as they are.
    GfxRef<GfxSurface> other = Surface(D3DFMT_A8B8G8R8, 0x10203040u, 0x80FF0001u);
    RemapSurfaceColors(other.Get(), invert);
    EXPECT_THAT(Words(other.Get()), testing::ElementsAre(0x10203040u, 0x80FF0001u));
    // Nothing to do without a surface or a table.
    RemapSurfaceColors(nullptr, invert);
    // Returning normally is the whole check: an exception would fail the test.
    RemapSurfaceColors(other.Get(), nullptr);
}

TEST_F(DirectXErrorLogTest, RemapSurfaceColorsOnASurfaceThatCannotBeLockedIsADirectXError)
{
    GfxRef<GfxSurface> target;
    // The target is created as not lockable, so LockRect refuses it and the remapping takes the
    // error path.
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, false, target.Put()), D3D_OK);
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<uint8_t>(i);
    const std::string message = FatalMessage([&] { RemapSurfaceColors(target.Get(), identity); });
    EXPECT_EQ(message, Program::FormatStringResource(3519, nullptr));
    EXPECT_THAT(LogText(), HasSubstr("DirectX error 8876086CH: D3DERR_INVALIDCALL\n"));
}

} // namespace
