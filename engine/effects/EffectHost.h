#pragma once

#include "core/base/ObjectHandle.h"
#include "core/math/Vec3.h"
#include "platform/seam/Seam.h"

// What the walkthrough's effects ask of the document above them while they run: the settings'
// "Coronas" option, the lamp brightness of the current time of day, whether the water animation is
// stopped, the eye of the view's current camera and whether the line from that eye to a point is
// clear of the scene's objects. The document installs its own host while its scene exists; until
// then (and in tests that install nothing) the default host answers as a program without settings,
// view or scene: no coronas, dark lamps, water animated, no eye and every line clear.
class EffectHost : public Seam<EffectHost>
{
public:
    // The settings' "Coronas" option.
    virtual bool AreCoronasEnabled() const;
    // How brightly lamps glow at the current time of day; 0 or below: lamps make no corona.
    virtual float GetLampBrightness() const;
    // The settings stop the animation of water surfaces.
    virtual bool IsWaterAnimationStopped() const;
    // The eye of the view's current camera; false when there is no view.
    virtual bool GetViewEye(Vec3& eye) const;
    // True when nothing of the scene (terrain included, the exempt object left out) lies on the segment
    // from `from` to `to`.
    virtual bool IsLineClear(const Vec3& from, const Vec3& to, const ObjectHandle& exempt);
};

extern template class Seam<EffectHost>;
