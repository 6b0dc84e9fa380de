/*
 * Tests which state calls EffectStateManager passes on and which it swallows, by counting what
 * arrives at a NullDevice that records its calls. The fixture creates that device, binds the
 * manager to it with Reset and empties the log, so a test starts from a count of zero. Passed and
 * swallowed calls both return S_OK, so the tests rely on the device's log to tell them apart.
 */
#include <gtest/gtest.h>

#include "engine/device/EffectStateManager.h"
#include "platform/gfx/NullDevice.h"

namespace {

class EffectStateManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        api = GfxRef<GfxApi>(new NullApi(MemoryApiOptions{}));
        GfxPresentParameters pp;
        pp.hDeviceWindow = reinterpret_cast<GfxWindow>(0x100);
        pp.Windowed = true;
        ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                    device.Put()),
                  D3D_OK);
        // The same object that device owns, seen as its concrete type to reach the call log; it
        // holds no reference of its own.
        null = static_cast<NullDevice*>(device.Get());
        manager = new EffectStateManager();
        manager->Reset(device.Get());
        null->ClearCalls();
    }
    void TearDown() override
    {
        // Null when SetUp stopped before creating the manager, or when a test has already released
        // the last reference itself.
        if (manager)
            manager->Release();
    }

    GfxRef<GfxApi> api;
    GfxRef<GfxDevice> device;
    NullDevice* null = nullptr;
    EffectStateManager* manager = nullptr;
};

TEST_F(EffectStateManagerTest, RepeatedValuesNeverReachTheDeviceUntilReset)
{
    // Each filtered call, made twice with the same value and once with another.
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    const auto sendAll = [&](uint32_t value) {
        EXPECT_EQ(manager->SetRenderState(D3DRS_CULLMODE, value), S_OK);
        EXPECT_EQ(manager->SetSamplerState(3, D3DSAMP_MINFILTER, value), S_OK);
        EXPECT_EQ(manager->SetTextureStageState(2, D3DTSS_COLOROP, value), S_OK);
        // A texture has no numeric value, so 2 is mapped to a real texture and any other number to
        // null. Going from 2 to 3 is therefore a change for this call too.
        EXPECT_EQ(manager->SetTexture(1, value == 2 ? texture.Get() : nullptr), S_OK);
        EXPECT_EQ(manager->SetFVF(value), S_OK);
    };
    const char* names[] = {"SetRenderState", "SetSamplerState", "SetTextureStageState", "SetTexture", "SetFVF"};

    sendAll(2);
    for (const char* name : names)
        EXPECT_EQ(null->CountOf(name), 1u) << name;
    sendAll(2);
    for (const char* name : names)
        EXPECT_EQ(null->CountOf(name), 1u) << name << " repeated";
    sendAll(3);
    for (const char* name : names)
        EXPECT_EQ(null->CountOf(name), 2u) << name << " changed";

    // After a reset the first call of every state reaches the device again.
    manager->Reset(device.Get());
    // 3 was also the last value sent before the reset, so the count can rise from 2 to 3 only if
    // Reset made the manager forget it.
    sendAll(3);
    for (const char* name : names)
        EXPECT_EQ(null->CountOf(name), 3u) << name << " after reset";
    EXPECT_EQ(null->CallsNamed("SetRenderState").back().args, (std::vector<int64_t>{D3DRS_CULLMODE, 3}));
}

TEST_F(EffectStateManagerTest, NullTextureIsAValueOfItsOwn)
{
    // A null texture first sent must reach the device: an unknown entry is not "null".
    EXPECT_EQ(manager->SetTexture(0, nullptr), S_OK);
    EXPECT_EQ(manager->SetTexture(0, nullptr), S_OK);
    // Two sends and one arrival: the first null passes because nothing is known yet, the second is
    // filtered as a repeat.
    EXPECT_EQ(null->CountOf("SetTexture"), 1u);
}

TEST_F(EffectStateManagerTest, CallsOutsideTheCachesAlwaysReachTheDevice)
{
    struct Case
    {
        uint32_t sampler;
        uint32_t type;
    };
    // Sampler or stage 8 and type 255 lie outside the caches.
    for (const Case& c : {Case{8, D3DSAMP_MINFILTER}, Case{0, 255}}) {
        // Emptied for each case so that counts do not add up. The value 2 is sent twice, and a
        // count of 2 shows that neither call was filtered.
        null->ClearCalls();
        manager->SetSamplerState(c.sampler, static_cast<GfxSamplerState>(c.type), 2);
        manager->SetSamplerState(c.sampler, static_cast<GfxSamplerState>(c.type), 2);
        manager->SetTextureStageState(c.sampler, static_cast<GfxTextureStageState>(c.type), 2);
        manager->SetTextureStageState(c.sampler, static_cast<GfxTextureStageState>(c.type), 2);
        EXPECT_EQ(null->CountOf("SetSamplerState"), 2u) << c.sampler << "/" << c.type;
        EXPECT_EQ(null->CountOf("SetTextureStageState"), 2u) << c.sampler << "/" << c.type;
    }
    null->ClearCalls();
    manager->SetRenderState(static_cast<GfxRenderState>(255), 1);
    manager->SetRenderState(static_cast<GfxRenderState>(255), 1);
    EXPECT_EQ(null->CountOf("SetRenderState"), 2u);
}

TEST_F(EffectStateManagerTest, ReferenceCountDeletesAtZero)
{
    // A new manager starts with one reference, held by its creator, so the counts run 2, 1, 0.
    EXPECT_EQ(manager->AddRef(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
    EXPECT_EQ(manager->Release(), 0u);
    // The object is gone after the count of 0; clearing the pointer keeps TearDown from releasing
    // it again.
    manager = nullptr;
}

TEST_F(EffectStateManagerTest, WithoutADeviceNothingIsSent)
{
    manager->Reset(nullptr);
    EXPECT_EQ(manager->SetRenderState(D3DRS_ZENABLE, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(manager->SetTexture(0, nullptr), D3DERR_INVALIDCALL);
    // The fixture still holds the device, so its log can be read after the manager has let go of
    // it.
    EXPECT_EQ(null->Calls().size(), 0u);
}

} // namespace
