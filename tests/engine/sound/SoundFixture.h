#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/DataFileSystem.h"
#include "tests/core/DataTestSupport.h"
#include "engine/sound/SoundClip.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/WaveData.h"
#include "engine/resources/Resources.h"
#include "support/engine/EngineFixture.h"
#include "support/LoopbackMeter.h"
#include "support/WaveFixtures.h"

// A fresh engine with a scratch data folder (holding a default sound of
// its own), a data file system over it, fresh resource registries, the log
// captured, and a sound system on a loopback device (stereo, 22050 samples a
// second, float samples) that the meter renders. Set withSound to false
// before SetUp for a program without sound.
class SoundFixture : public EngineFixture
{
protected:
    static constexpr uint32_t kRate = 22050;
    // The scratch folder's default sound: 0.2 s of an 882 Hz sine.
    static constexpr uint32_t kDefaultSamples = kRate / 5;

    void SetUp() override
    {
        EngineFixture::SetUp();
        services.MakeScratchFolder(folder);
        folder->WriteBytes("data/default/default.wav", DefaultSound());
        services.OpenDataFiles(files);
        services.CreateRegistries();
        services.CaptureLog(log);
        if (withSound) {
            std::unique_ptr<SoundDevice> device = SoundDevice::OpenLoopback(kRate, 2, SoundSampleType::Float32);
            ASSERT_TRUE(device) << "no loopback device";
            meter = std::make_unique<LoopbackMeter>(*device);
            services.StartSound(sound, std::move(device));
        } else {
            services.StartSound(sound, nullptr);
        }
    }

    static std::vector<uint8_t> DefaultSound()
    {
        std::vector<uint8_t> samples;
        for (uint32_t i = 0; i < kDefaultSamples; ++i) {
            const auto v = static_cast<int16_t>(std::lround(4096.0 * std::sin(2.0 * M_PI * 882.0 * i / kRate)));
            samples.push_back(static_cast<uint8_t>(v));
            samples.push_back(static_cast<uint8_t>(v >> 8));
        }
        return WaveData::Write(SoundFormat::Pcm(1, kRate, 16), samples.data(), samples.size());
    }

    // Copies a wave fixture into the data folder as data\sound\<name>.
    std::string UseFixture(const std::string& name)
    {
        folder->WriteBytes("data/sound/" + name, WaveFixtures::Bytes(name));
        return "data\\sound\\" + name;
    }

    // How often the message was logged.
    int LogCount(const std::string& message) const { return log->CountLines(message); }

    bool withSound = true;
    SoundSystem sound;
    std::unique_ptr<LoopbackMeter> meter;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<LogCapture> log;
};
