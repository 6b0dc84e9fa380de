/*
 * Answers the base cancel query from the flag Cancel sets.
 */
#include "engine/render/LightingJob.h"

LightingJob::~LightingJob() = default;

bool LightingJob::IsCancelled() const
{
    return cancelled;
}
