#include "support/engine/EngineServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/LogFile.h"
#include "core/io/DataFileSystem.h"
#include "core/io/Resource.h"
#include "core/io/ResourceRegistry.h"
#include "core/text/PathUtils.h"
#include "engine/device/RenderHost.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/sound/SoundSystem.h"
#include "platform/sound/SoundDevice.h"
#include "support/LogCapture.h"
#include "support/TestControl.h"
#include "support/engine/EngineFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

// What still stood as each service went, in the order they went.
std::vector<std::string> ended;
// A resource in the registries (asking the registries for one would make them again).
bool resourceAlive = false;

class ServicesHost : public RenderHost
{
};

// The services of the test, as the ends below look at them.
struct Standing
{
    const RenderHost* host = nullptr;
    const bool* device = nullptr;
    std::string home;
};
Standing standing;

// The services still standing, in the order they end.
std::string StillStanding()
{
    std::vector<std::string> up;
    if (!RenderList::Get().items.IsEmpty())
        up.push_back("render list");
    if (TestControl::liveCount > 0)
        up.push_back("objects");
    if (SoundSystem::GetActive())
        up.push_back("sound");
    if (*standing.device)
        up.push_back("device");
    if (resourceAlive)
        up.push_back("registries");
    if (&RenderHost::Get() == standing.host)
        up.push_back("render host");
    if (DataFileSystem::Get())
        up.push_back("data files");
    if (HomeFolder() == standing.home)
        up.push_back("scratch folder");
    if (LogFile::Get().IsOpen())
        up.push_back("log");
    std::string text;
    for (const std::string& name : up)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

void Ended(const std::string& what)
{
    ended.push_back(what + ": " + StillStanding());
}

class EndingItem : public RenderItem
{
public:
    ~EndingItem() override { Ended("render item"); }
    void Draw(DrawContext&) override {}
};

class EndingResource : public Resource
{
public:
    EndingResource() : Resource("ending.jpg") {}
    ~EndingResource() override
    {
        resourceAlive = false;
        Ended("resource");
    }
    void Load() override {}
    void Unload() override {}
};

using EngineServicesTest = EngineFixture;

// Each service ends before what it holds on to, whatever order the test set them up in.
TEST_F(EngineServicesTest, EverythingEndsBeforeWhatItHoldsOnTo)
{
    ended.clear();
    ServicesHost host;
    bool deviceUp = true;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    SoundSystem sound;
    const RenderHost* hostBefore = &RenderHost::Get();
    {
        EngineServices ending;
        ending.CaptureLog(log);
        ending.CreateRegistries();
        ending.KeepDevice([&deviceUp] {
            deviceUp = false;
            Ended("device");
        });
        ending.InstallRenderHost(host);
        ending.UseRenderList();
        ending.OpenDataFiles(files);
        std::unique_ptr<SoundDevice> output = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Float32);
        ASSERT_NE(output, nullptr) << "no loopback device";
        ending.StartSound(sound, std::move(output));
        ending.UseObjectTable();
        ending.MakeScratchFolder(folder);
        standing = Standing{&host, &deviceUp, HomeFolder()};

        RenderList::Get().items.Add(new EndingItem);
        MakeControl("object")->onDestroy = [] { Ended("object"); };
        Resources::Get().GetRegistry(Resources::RegistryKind::Textures)->Add(std::make_unique<EndingResource>());
        resourceAlive = true;
        EXPECT_EQ(StillStanding(), "render list, objects, sound, device, registries, render host, data files, "
                                   "scratch folder, log");
        ending.End();
        EXPECT_EQ(StillStanding(), "");
        const std::vector<std::string> expected = {
            "render item: objects, sound, device, registries, render host, data files, scratch folder, log",
            "object: sound, device, registries, render host, data files, scratch folder, log",
            "device: registries, render host, data files, scratch folder, log",
            "resource: render host, data files, scratch folder, log",
        };
        EXPECT_EQ(ended, expected);
        // A second end does nothing.
        ending.End();
        EXPECT_EQ(ended.size(), expected.size());
    }
    EXPECT_EQ(log, nullptr);
    EXPECT_EQ(folder, nullptr);
    EXPECT_EQ(files, nullptr);
    EXPECT_EQ(&RenderHost::Get(), hostBefore);
}

// What the test set itself (the home folder, the environment) comes back as it was before the services.
TEST_F(EngineServicesTest, TheHomeFolderAndTheEnvironmentComeBack)
{
    const std::string homeBefore = HomeFolder();
    ::setenv("BRELLOW_TEST_KEPT", "before", 1);
    ::unsetenv("BRELLOW_TEST_UNSET");
    const char* allowed = std::getenv("BRELLOW_SOFTWARE_GL");
    const std::string allowedBefore = allowed ? allowed : "(unset)";
    {
        EngineServices ending;
        ending.UseRepositoryHome();
        EXPECT_EQ(HomeFolder(), std::string(BRELLOW_SOURCE_DIR) + "/");
        ending.SetEnvironment("BRELLOW_TEST_KEPT", "during");
        ending.SetEnvironment("BRELLOW_TEST_UNSET", "during");
        ending.AllowProcessorGl();
        EXPECT_NE(std::getenv("BRELLOW_SOFTWARE_GL"), nullptr);
        // What the test changes on its own comes back too.
        SetHomeFolder("/elsewhere/");
        ::setenv("BRELLOW_SOFTWARE_GL", "0", 1);
    }
    EXPECT_EQ(HomeFolder(), homeBefore);
    EXPECT_STREQ(std::getenv("BRELLOW_TEST_KEPT"), "before");
    EXPECT_EQ(std::getenv("BRELLOW_TEST_UNSET"), nullptr);
    allowed = std::getenv("BRELLOW_SOFTWARE_GL");
    EXPECT_EQ(allowed ? allowed : "(unset)", allowedBefore);
    ::unsetenv("BRELLOW_TEST_KEPT");
}

} // namespace
