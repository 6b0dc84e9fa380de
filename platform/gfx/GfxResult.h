#pragma once

#include <cstdint>

// Result codes of the graphics layer: a signed 32-bit word, negative on failure. The values are
// the fixed ones (D3D_OK = 0, D3DERR_DEVICELOST = 0x88760868 ...), so logs and stored numbers
// read the same everywhere.
using GfxResult = int32_t;

constexpr GfxResult GfxMakeResult(uint32_t word)
{
    return static_cast<GfxResult>(word);
}

constexpr bool GfxSucceeded(GfxResult result)
{
    return result >= 0;
}
constexpr bool GfxFailed(GfxResult result)
{
    return result < 0;
}

constexpr GfxResult D3D_OK = 0;
constexpr GfxResult S_OK = 0;
constexpr GfxResult S_FALSE = 1;

constexpr GfxResult E_NOTIMPL = GfxMakeResult(0x80004001u);
constexpr GfxResult E_NOINTERFACE = GfxMakeResult(0x80004002u);
constexpr GfxResult E_POINTER = GfxMakeResult(0x80004003u);
constexpr GfxResult E_FAIL = GfxMakeResult(0x80004005u);
constexpr GfxResult E_OUTOFMEMORY = GfxMakeResult(0x8007000Eu);
constexpr GfxResult E_INVALIDARG = GfxMakeResult(0x80070057u);

constexpr GfxResult D3DERR_WRONGTEXTUREFORMAT = GfxMakeResult(0x88760818u);
constexpr GfxResult D3DERR_UNSUPPORTEDCOLOROPERATION = GfxMakeResult(0x88760819u);
constexpr GfxResult D3DERR_UNSUPPORTEDCOLORARG = GfxMakeResult(0x8876081Au);
constexpr GfxResult D3DERR_UNSUPPORTEDALPHAOPERATION = GfxMakeResult(0x8876081Bu);
constexpr GfxResult D3DERR_UNSUPPORTEDALPHAARG = GfxMakeResult(0x8876081Cu);
constexpr GfxResult D3DERR_TOOMANYOPERATIONS = GfxMakeResult(0x8876081Du);
constexpr GfxResult D3DERR_CONFLICTINGTEXTUREFILTER = GfxMakeResult(0x8876081Eu);
constexpr GfxResult D3DERR_UNSUPPORTEDFACTORVALUE = GfxMakeResult(0x8876081Fu);
constexpr GfxResult D3DERR_CONFLICTINGRENDERSTATE = GfxMakeResult(0x88760821u);
constexpr GfxResult D3DERR_UNSUPPORTEDTEXTUREFILTER = GfxMakeResult(0x88760823u);
constexpr GfxResult D3DERR_CONFLICTINGTEXTUREPALETTE = GfxMakeResult(0x88760826u);
constexpr GfxResult D3DERR_DRIVERINTERNALERROR = GfxMakeResult(0x88760827u);
constexpr GfxResult D3DERR_NOTFOUND = GfxMakeResult(0x88760866u);
constexpr GfxResult D3DERR_MOREDATA = GfxMakeResult(0x88760867u);
constexpr GfxResult D3DERR_DEVICELOST = GfxMakeResult(0x88760868u);
constexpr GfxResult D3DERR_DEVICENOTRESET = GfxMakeResult(0x88760869u);
constexpr GfxResult D3DERR_NOTAVAILABLE = GfxMakeResult(0x8876086Au);
constexpr GfxResult D3DERR_OUTOFVIDEOMEMORY = GfxMakeResult(0x8876017Cu);
constexpr GfxResult D3DERR_INVALIDDEVICE = GfxMakeResult(0x8876086Bu);
constexpr GfxResult D3DERR_INVALIDCALL = GfxMakeResult(0x8876086Cu);
constexpr GfxResult D3DERR_DRIVERINVALIDCALL = GfxMakeResult(0x8876086Du);
constexpr GfxResult D3DERR_WASSTILLDRAWING = GfxMakeResult(0x8876021Cu);
// The picture-file services: data that is not a picture they can read.
constexpr GfxResult D3DXERR_INVALIDDATA = GfxMakeResult(0x88760B59u);

// The name of a result code of the layer ("D3DERR_DEVICELOST"); "Unknown" for any other number.
// This is the error text of the "DirectX error %XH: %s" log lines.
const char* GfxResultText(GfxResult result);
