#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Box.h"
#include "platform/seam/Seam.h"

class LightEffect;
class LightmapBuilder;

// The progress display of one bake: a bar with a range and a position. The builder makes one for the whole
// bake and deletes it at the end; it calls it only from the thread that runs LightmapBuilder::Build.
class LightmapProgress
{
public:
    LightmapProgress() = default;
    LightmapProgress(const LightmapProgress&) = delete;
    LightmapProgress& operator=(const LightmapProgress&) = delete;
    virtual ~LightmapProgress();

    // The bar's full range (0 .. range); set once, after the two counting passes.
    virtual void SetRange(int32_t range);
    // The bar's position within the range.
    virtual void SetPos(int32_t position);
};

// What the lightmap bake asks of the application: the scene it bakes when it is given no model, a progress
// display with its Cancel button, the window messages that keep the interface alive, and the wait cursor. The
// application installs its host once its scene exists; until then (and in tests that install nothing) the
// default host answers as a program with an empty scene: empty bounds, no objects, no lamps, no landscape
// path, a progress display that shows nothing, no messages and no cursor.
class LightmapHost : public Seam<LightmapHost>
{
public:
    // The box of the scene's saved objects that count for the bounds, the terrain included (empty by default).
    virtual Box GetSceneBounds() const;
    // Runs the builder's current pass (builder.GetPass()) over the scene's objects: every object's lighting
    // operation is called with the builder, stopping as soon as builder.IsCancelled() answers true.
    virtual void RunScenePass(LightmapBuilder& builder);
    // Appends the lamps of the scene's effect list (every LightEffect) to lights; they stay alive for the bake.
    virtual void CollectSceneLights(std::vector<LightEffect*>& lights) const;
    // The path of the open landscape file (empty when it has none); its base name names the lightmap sheets.
    virtual std::string GetLandscapePath() const;

    // A progress display titled caption. cancelFlag, when given, is set to true by the display's Cancel button
    // (while PumpPendingMessages runs); without one the display has no Cancel button. The default makes a
    // display that shows nothing.
    virtual std::unique_ptr<LightmapProgress> CreateProgress(const std::string& caption, bool* cancelFlag);
    // Dispatches the window messages waiting for the interface (paints, the Cancel button); called on the
    // thread that runs the bake, between chunks of work.
    virtual void PumpPendingMessages();

    // The wait cursor, shown for the whole bake.
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
};

extern template class Seam<LightmapHost>;
