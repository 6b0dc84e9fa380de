#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DataFileSystem.h"
#include "core/DataTestSupport.h"
#include "engine/sound/SoundClip.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/SoundDevice.h"
#include "platform/sound/WaveData.h"
#include "support/AppFixture.h"
#include "support/LoopbackMeter.h"
#include "support/WaveFixtures.h"

// A fresh application with a scratch data folder (holding a default sound of
// its own), a data file system over it, fresh resource registries, the log
// captured, and a sound system on a loopback device (stereo, 22050 samples a
// second, float samples) that the meter renders. Set withSound to false
// before SetUp for a program without sound.
class SoundFixture : public AppFixture
{
protected:
    static constexpr uint32_t kRate = 22050;
    // The scratch folder's default sound: 0.2 s of an 882 Hz sine.
    static constexpr uint32_t kDefaultSamples = kRate / 5;

    void SetUp() override
    {
        AppFixture::SetUp();
        folder = std::make_unique<ScratchFolder>();
        folder->MakeFolder("data/default");
        folder->WriteBytes("data/default/default.wav", DefaultSound());
        files = std::make_unique<DataFileSystem>();
        app.CreateResourceRegistries();
        log = std::make_unique<LogCapture>();
        if (withSound) {
            std::unique_ptr<SoundDevice> device = SoundDevice::OpenLoopback(kRate, 2, SoundSampleType::Float32);
            ASSERT_TRUE(device) << "no loopback device";
            meter = std::make_unique<LoopbackMeter>(*device);
            sound.Init(std::move(device));
        } else {
            sound.Init(nullptr);
        }
    }

    void TearDown() override
    {
        // Effects let go of their clips before the registries delete them.
        app.ResetForTests();
        app.DeleteResourceRegistries();
        meter.reset();
        sound.Shutdown();
        log.reset();
        files.reset();
        folder.reset();
        AppFixture::TearDown();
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
    int LogCount(const std::string& message) const
    {
        int count = 0;
        for (const std::string& line : log->Lines())
            count += line == message;
        return count;
    }

    bool withSound = true;
    SoundSystem sound;
    std::unique_ptr<LoopbackMeter> meter;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<LogCapture> log;
};
