#pragma once

#include <cstdint>

// One pass of the lightmap bake as the scene objects see it: the pass that runs and whether the user cancelled.
// The bake runs four passes over the scene: 0 counts and 2 collects the shadow casters, 1 counts and 3 lights the
// surfaces that receive lightmaps. The lightmap builder derives from this record and adds what the objects hand
// it; a pass over the scene asks IsCancelled after every object and stops at once when it answers true.
class LightingJob
{
public:
    explicit LightingJob(int32_t passNumber = 0) : pass(passNumber) {}
    LightingJob(const LightingJob&) = delete;
    LightingJob& operator=(const LightingJob&) = delete;
    virtual ~LightingJob();

    int32_t GetPass() const { return pass; }
    void SetPass(int32_t value) { pass = value; }

    // True once Cancel was called (the builder also answers its progress dialog's Cancel button).
    virtual bool IsCancelled() const;
    void Cancel() { cancelled = true; }

    // Pass 0 and 2 take the shadow casters, 1 and 3 the receivers; any other number takes no object.
    bool IsCasterPass() const { return pass == 0 || pass == 2; }
    bool IsReceiverPass() const { return pass == 1 || pass == 3; }

private:
    int32_t pass;
    bool cancelled = false;
};
