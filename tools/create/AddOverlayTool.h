#pragma once

#include "tools/create/SingleClickTool.h"

// Lays an overlay picture flat on the terrain with one click (the terrain only: an overlay is never laid on a
// patio). In a perspective view the preview always shows there, whatever the default says, and the new overlay
// takes the default's setting. With its sides kept in proportion, the default length follows the default width and
// the picture's proportions after every set-up, so that the panel shows the length the overlay will have.
class AddOverlayTool : public SingleClickTool
{
public:
    static constexpr uint32_t kPickMode = 0x10000;

    explicit AddOverlayTool(const ObjectHandle& handle);

    BRELLOW_CLASS(AddOverlayTool, SingleClickTool);

    uint32_t GetPickMode() const override { return kPickMode; }
    // The picture, the point, the width and the length, keep aspect, show in perspective, show in the walkthrough,
    // no turn.
    void InitObject(const Vec3& at) override;
    // The overlay keeps the default's "show in perspective".
    void OnPlacing(Object* object) override;
};
