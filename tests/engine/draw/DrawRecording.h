#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "engine/draw/DrawHost.h"
#include "engine/render/DrawContext.h"
#include "engine/text/FontCache.h"
#include "tests/engine/CameraViewSource.h"
#include "tests/engine/TextureFixture.h"

// A draw host that records the overlay lines and offers a font cache when one is made.
class RecordingDrawHost : public DrawHost
{
public:
    struct Line
    {
        Vec3 from;
        Vec3 to;
        uint32_t color;
    };

    void AddLine(const Vec3& from, const Vec3& to, uint32_t color) override { lines.push_back({from, to, color}); }
    FontCache* GetFontCache() override { return cache.get(); }

    std::vector<Line> lines;
    std::unique_ptr<FontCache> cache;
};

// The test device with textures, the recording draw host installed, and a camera at (0, 0, -50)
// looking along +z with a 90-degree perspective over a 640 x 480 viewport, which is also the current
// view.
class DrawFixture : public TextureFixture
{
protected:
    static constexpr ScreenRect kViewport{0, 0, 640, 480};

    void SetUp() override
    {
        TextureFixture::SetUp();
        if (HasFatalFailure())
            return;
        hostInstall.Install(&host);
        camera.LookAt(Vec3(0, 0, -50), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix::SetPerspective(projection, 1.5707964f, 640.0f / 480.0f, 1.0f, 1000.0f);
        viewSourceInstall.Install(&viewSource);
        device->SetViewportSize(640, 480);
        device->ClearCalls();
    }

    void TearDown() override
    {
        viewSourceInstall.Restore();
        host.cache.reset();
        hostInstall.Restore();
        TextureFixture::TearDown();
    }

    std::unique_ptr<DrawContext> Context() { return std::make_unique<DrawContext>(camera, projection, kViewport); }

    RecordingDrawHost host;
    ScopedInstall<DrawHost> hostInstall;
    ViewMatrix camera;
    Matrix projection;
    CameraViewSource viewSource{camera, projection, kViewport};
    ScopedInstall<CurrentViewSource> viewSourceInstall;
};
