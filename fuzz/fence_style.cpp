// Fuzzes the fence style reader with one file's bytes: the style keys read into a fence (after the "[Class]" line,
// whatever its value), the fence built from them over a short outline with a corner, a closing point and a gate's
// opening, and the keys written and read again. Whatever the bytes: the build ends with its spans, rails and boards
// within their bounds, and the keys written read back to the same text. The bundled styles are the seeds.

#include "app/base/App.h"
#include "app/base/MessageBoxHost.h"
#include "app/document/DocumentClasses.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/resources/Resources.h"
#include "objects/ObjectClasses.h"
#include "objects/structures/fences/Fence.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr size_t kMaxInput = 1 << 16;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class AnsweringOk : public MessageBoxHost
{
public:
    int ShowMessage(const std::string&, uint32_t, QWidget*) override { return App::kIdOk; }
};

// What a fence stands on: the classes, the data folder's files, the registries and a headless device; the fence
// itself, made once.
class Workshop
{
public:
    Workshop() : boxesInstall(&boxes)
    {
        App::Get().ResetForTests();
        InstallDocumentClasses();
        InstallObjectClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        files = std::make_unique<DataFileSystem>();
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>();
        if (!device->Start())
            std::abort();
        fence = static_cast<Fence*>(ObjectTable::Get().CreateObject(ClassIds::Fence));
        Check(fence != nullptr);
        Vec3List points;
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(240, 0, 0), Vec3(240, 0, 180), Vec3(0, 0, 0)})
            points.PushBack(p);
        fence->Init(points, Fence::kDefaultTexture, Fence::kDefaultStyle, 0.0f, true, false);
    }
    ~Workshop()
    {
        ObjectTable::Get().DeleteObject(fence);
        App::Get().ResetForTests();
        device.reset();
        Resources::Get().DeleteRegistries();
        files.reset();
    }

    Fence* fence = nullptr;

private:
    AnsweringOk boxes;
    ScopedInstall<MessageBoxHost> boxesInstall;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
};

std::string Written(Fence& fence)
{
    ByteSink sink;
    PropertyStream writer(&sink);
    fence.WriteStyleKeys(writer);
    return std::string(sink.bytes.begin(), sink.bytes.end());
}

void Read(Fence& fence, const void* data, size_t size, bool classLine)
{
    MemoryDataStream input;
    Check(input.SetView(data, static_cast<uint32_t>(size)));
    PropertyStream reader(&input);
    if (classLine) {
        std::string className;
        reader.ReadString("[Class]", className, "");
    }
    fence.ReadStyleKeys(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Workshop workshop;
    Fence& fence = *workshop.fence;
    if (size > kMaxInput)
        return 0;
    Read(fence, data, size, true);
    fence.Rebuild();
    const FenceBuilder::Layout& layout = fence.GetLayout();
    Check(layout.spans.size() <= static_cast<size_t>(FenceBuilder::kMaxSpans));
    Check(layout.rails.size() <= layout.spans.size() * FenceBuilder::kMaxRails);
    Check(layout.boards.size() <= layout.spans.size() * FenceBuilder::kMaxBoardsPerSpan);
    Check(layout.posts.size() <= layout.spans.size() + 1);
    // The keys written read back to the same text.
    const std::string first = Written(fence);
    Read(fence, first.data(), first.size(), false);
    Check(Written(fence) == first);
    return 0;
}
