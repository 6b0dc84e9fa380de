/*
 * Drives a call-recording device through the ordinary GfxDevice interface, then reads its log
 * through a NullDevice pointer to the same object. Each test gets a new API object and device, so
 * logged calls, requested failures and simulated loss do not carry over. The log keeps calls in
 * order, each with its arguments as integers and its result. Expectations index into that log, so
 * a device call added to a test shifts the entries after it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gfx/NullDevice.h"

namespace {

using testing::ElementsAre;

// A made-up non-null value with no window behind it: it may be passed along, but not used as a
// real window.
GfxWindow const kWindow = reinterpret_cast<GfxWindow>(0x2000);

class NullDeviceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        api = GfxRef<GfxApi>(new NullApi(MemoryApiOptions{}));
        GfxPresentParameters pp;
        pp.BackBufferWidth = 32;
        pp.BackBufferHeight = 32;
        pp.hDeviceWindow = kWindow;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = D3DFMT_D24X8;
        ASSERT_EQ(api->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, device.Put()),
                  D3D_OK);
        // The log and the failure requests are reached through NullDevice, not GfxDevice; a device
        // of another type gives null here and the test body does not run.
        null = dynamic_cast<NullDevice*>(device.Get());
        ASSERT_NE(null, nullptr);
    }

    GfxRef<GfxApi> api;
    GfxRef<GfxDevice> device;
    // Borrowed view of the object that device holds, so it must not be used after device lets go.
    NullDevice* null = nullptr;
};

TEST_F(NullDeviceTest, RecordsCallsWithArgumentsAndResults)
{
    const GfxRect rect{1, 2, 3, 4};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); // no vertex format: refused
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr);

    EXPECT_THAT(null->CallNames(),
                ElementsAre("SetRenderState", "Clear", "BeginScene", "DrawPrimitive", "EndScene", "Present"));
    const std::vector<GfxCall>& calls = null->Calls();
    // D3DRS_CULLMODE is 22 and D3DCULL_NONE is 1; the text form prints plain numbers.
    EXPECT_EQ(calls[0].ToString(), "SetRenderState(22, 1)");
    // Clear: count, flags, colour, z as its bit pattern, stencil, then the rectangle's edges.
    EXPECT_THAT(calls[1].args, ElementsAre(1, 3, 0xFF00FF00u, 0x3F800000, 0, 1, 2, 3, 4));
    // A refused call is logged too, in its place between BeginScene and EndScene, with the error
    // it returned.
    EXPECT_EQ(calls[3].result, D3DERR_INVALIDCALL);
    // Three null arguments become nine entries: four of -1 for each absent rectangle, then 0 for
    // the window.
    EXPECT_THAT(calls[5].args, ElementsAre(-1, -1, -1, -1, -1, -1, -1, -1, 0));
    EXPECT_EQ(null->CountOf("Present"), 1u);
    EXPECT_EQ(null->PresentCount(), 1u);

    // Objects are recorded by address; the device's work is the memory device's.
    GfxRef<GfxTexture> texture;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, texture.Put()), D3D_OK);
    device->SetTexture(1, texture.Get());
    std::vector<GfxCall> set = null->CallsNamed("SetTexture");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_THAT(set[0].args, ElementsAre(1, reinterpret_cast<intptr_t>(texture.Get())));
    GfxRef<GfxBaseTexture> bound;
    ASSERT_EQ(device->GetTexture(1, bound.Put()), D3D_OK);
    EXPECT_EQ(bound.Get(), texture.Get());

    null->ClearCalls();
    EXPECT_TRUE(null->Calls().empty());
}

TEST_F(NullDeviceTest, FailsCallsOnRequest)
{
    null->FailNext("Present", D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(null->PresentCount(), 1u); // the failed call did nothing

    // The count covers the next two calls; the third, after the loop, must go through.
    null->FailNext("CreateRenderTarget", E_OUTOFMEMORY, 2);
    GfxRef<GfxSurface> target;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()),
                  E_OUTOFMEMORY);
    EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, true, target.Put()), D3D_OK);
    // Failed attempts stay in the log, so two failures and one success make three entries.
    std::vector<GfxCall> made = null->CallsNamed("CreateRenderTarget");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].result, E_OUTOFMEMORY);
    EXPECT_EQ(made[2].result, D3D_OK);
    EXPECT_THAT(made[2].args, ElementsAre(8, 8, D3DFMT_X8R8G8B8, 0, 0, 1));

    // A request can be withdrawn.
    null->FailNext("BeginScene", D3DERR_INVALIDCALL);
    null->FailNext("BeginScene", D3D_OK, 0);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

TEST_F(NullDeviceTest, RecordsTheLossSequence)
{
    // The engine's loss handling: Present reports the loss, TestCooperativeLevel is polled until
    // a reset is possible, device objects are released and Reset runs.
    null->SimulateDeviceLoss();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    null->EndDeviceLoss();
    // The end of the loss alone does not restore the device: it now asks for a Reset.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    GfxPresentParameters pp = null->PresentParameters();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    // Starting and ending the loss and reading PresentParameters leave no entries; only the four
    // device calls do.
    EXPECT_THAT(null->CallNames(), ElementsAre("Present", "TestCooperativeLevel", "TestCooperativeLevel", "Reset"));
    EXPECT_EQ(null->Calls()[0].result, D3DERR_DEVICELOST);
    EXPECT_EQ(null->Calls()[3].result, D3D_OK);
}

} // namespace
