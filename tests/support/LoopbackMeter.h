#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/SoundDevice.h"

// Renders a float loopback device and measures what came out, channel by
// channel.
class LoopbackMeter
{
public:
    explicit LoopbackMeter(SoundDevice& renderer) : device(renderer) {}

    // Renders frames and keeps them.
    void Render(uint32_t frames)
    {
        samples.assign(static_cast<size_t>(frames) * device.GetChannels(), 0.0f);
        device.Render(samples.data(), frames);
    }
    // Renders and drops frames (lets gain ramps settle).
    void Skip(uint32_t frames) { Render(frames); }

    // Root mean square of one channel of the frames kept.
    double Rms(uint32_t channel = 0) const
    {
        const uint32_t channels = device.GetChannels();
        const size_t frames = samples.size() / channels;
        if (frames == 0)
            return 0.0;
        double sum = 0.0;
        for (size_t i = 0; i < frames; ++i) {
            const double v = samples[i * channels + channel];
            sum += v * v;
        }
        return std::sqrt(sum / static_cast<double>(frames));
    }
    // The largest magnitude of all channels.
    double Peak() const
    {
        double peak = 0.0;
        for (float v : samples)
            peak = std::fmax(peak, std::fabs(static_cast<double>(v)));
        return peak;
    }
    const std::vector<float>& Samples() const { return samples; }

private:
    SoundDevice& device;
    std::vector<float> samples;
};
