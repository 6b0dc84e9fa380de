/*
 * Checks that EngineServices takes down what a test set up through it, in an order that suits the
 * dependencies and not the order of the setup calls. The first test registers a watch for each
 * service, lets an item, an object, the device and a resource report their own end, and compares
 * what was still standing each time. The second leaves the ending to the destructor and checks
 * that the home folder and the environment are back as they were.
 */
#include "support/engine/EngineServices.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/LogFile.h"
#include "core/io/DataFileSystem.h"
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
#include "support/engine/EndingOrder.h"
#include "support/engine/EngineFixture.h"
#include "tests/core/DataTestSupport.h"

namespace {

// Adds nothing to RenderHost. The test needs only an object whose address it can recognise in
// RenderHost::Get().
class ServicesHost : public RenderHost
{
};

class EndingItem : public RenderItem
{
public:
    explicit EndingItem(EndingOrder& watching) : order(watching) {}
    ~EndingItem() override { order.Ended("render item"); }
    void Draw(DrawContext&) override {}

private:
    // Used in the destructor, so the EndingOrder must outlive the item. The test declares it ahead
    // of the services that end the item.
    EndingOrder& order;
};

using EngineServicesTest = EngineFixture;

// Each service ends before what it holds on to, whatever order the test set them up in.
TEST_F(EngineServicesTest, EverythingEndsBeforeWhatItHoldsOnTo)
{
    EndingOrder order;
    ServicesHost host;
    bool deviceUp = true;
    std::unique_ptr<LogCapture> log;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    SoundSystem sound;
    const RenderHost* hostBefore = &RenderHost::Get();
    std::string scratchHome;
    // Standing lists the names in the order they are watched here, so moving a watch changes the
    // expected strings below.
    order.Watch("render list", [] { return !RenderList::Get().items.IsEmpty(); });
    order.Watch("objects", [] { return TestControl::liveCount > 0; });
    order.Watch("sound", [] { return SoundSystem::GetActive() != nullptr; });
    order.Watch("device", [&deviceUp] { return deviceUp; });
    order.Watch("registries", [] { return EndingResource::alive; });
    order.Watch("render host", [&host] { return &RenderHost::Get() == &host; });
    order.Watch("data files", [] { return DataFileSystem::Get() != nullptr; });
    // scratchHome is captured by reference and is filled in only after the folder has been made;
    // the watch compares against the value it has when asked.
    order.Watch("scratch folder", [&scratchHome] { return HomeFolder() == scratchHome; });
    order.Watch("log", [] { return LogFile::Get().IsOpen(); });
    {
        EngineServices ending;
        // Neither this order nor its reverse is the one expected at the end. The render host comes
        // after the device here, so plain last-in, first-out would end it first, yet the device
        // has to end while the host still stands.
        ending.CaptureLog(log);
        ending.CreateRegistries();
        ending.KeepDevice([&deviceUp, &order] {
            // Cleared before the report, so the device does not list itself among the things still
            // standing.
            deviceUp = false;
            order.Ended("device");
        });
        ending.InstallRenderHost(host);
        ending.UseRenderList();
        ending.OpenDataFiles(files);
        std::unique_ptr<SoundDevice> output = SoundDevice::OpenLoopback(22050, 2, SoundSampleType::Float32);
        ASSERT_NE(output, nullptr) << "no loopback device";
        ending.StartSound(sound, std::move(output));
        ending.UseObjectTable();
        ending.MakeScratchFolder(folder);
        scratchHome = HomeFolder();

        // The render list deletes the item when it is ended, and that destructor writes the first
        // expected entry.
        RenderList::Get().items.Add(new EndingItem(order));
        MakeControl("object")->onDestroy = [&order] { order.Ended("object"); };
        Resources::Get().GetRegistry(Resources::RegistryKind::Textures)->Add(std::make_unique<EndingResource>(order));
        EXPECT_EQ(order.Standing(), "render list, objects, sound, device, registries, render host, data files, "
                                    "scratch folder, log");
        // Called by hand so that the result can be examined while the EngineServices object still
        // exists; its destructor runs later, at the end of the block.
        ending.End();
        EXPECT_EQ(order.Standing(), "");
        // Each entry is the name of what ended, then whatever still stood at that moment. The
        // lists shrink from entry to entry, which proves the order: a resource, for example, ends
        // after the device but before the render host.
        const std::vector<std::string> expected = {
            "render item: objects, sound, device, registries, render host, data files, scratch folder, log",
            "object: sound, device, registries, render host, data files, scratch folder, log",
            "device: registries, render host, data files, scratch folder, log",
            "resource: render host, data files, scratch folder, log",
        };
        EXPECT_EQ(order.ended, expected);
        // A second end does nothing.
        ending.End();
        EXPECT_EQ(order.ended.size(), expected.size());
    }
    // The services were handed these pointers by reference and have emptied them, so the test
    // holds nothing that has already ended.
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
    // Copied because later changes to the environment may invalidate the pointer from getenv. The
    // placeholder keeps an unset variable apart from an empty one.
    const std::string allowedBefore = allowed ? allowed : "(unset)";
    {
        EngineServices ending;
        ending.UseRepositoryHome();
        EXPECT_EQ(HomeFolder(), std::string(BRELLOW_SOURCE_DIR) + "/");
        // One variable had a value before and one did not: the first must get its old value back,
        // the second must be removed and not left empty.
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
