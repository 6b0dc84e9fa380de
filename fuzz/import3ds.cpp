// Fuzzes the ".3ds" importer: the input is imported through the same entry
// point the program uses (a memory stream), and a model it accepts is bounded,
// drawn, picked and written as ".ism", which must read back. Pictures the input
// names are copied into a scratch folder of the run's own, never into the data
// tree beside the fuzz build (which is the repository's).

#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/model/Import3ds.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Engine
{
    Engine()
    {
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
        std::string pattern = (std::filesystem::temp_directory_path() / "brellow-fuzz3ds-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        scratch = pattern + "/";
    }
    ~Engine()
    {
        Resources::Get().DeleteRegistries();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    // Every import registers a model of its own: start afresh now and then.
    void Refresh()
    {
        if (++runs % 64 != 0)
            return;
        Resources::Get().CreateRegistries();
    }

    DataFileSystem files;
    HeadlessDevice device;
    std::string scratch;
    uint32_t runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    static Engine engine;
    engine.Refresh();

    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return 0;
    Import3ds importer;
    Model* model = importer.Import(stream, engine.scratch + "model.3ds", engine.scratch + "import/");
    if (!model)
        return 0;
    model->GetBounds();
    model->CountTriangles();
    ViewMatrix camera;
    camera.LookAt(Vec3(0, 0, -100), Vec3(0, 0, 0), Vec3(0, 1, 0));
    Matrix projection;
    Matrix::SetPerspective(projection, 1.5707964f, 1.0f, 1.0f, 1000.0f);
    DrawContext context(camera, projection, ScreenRect{0, 0, 640, 480});
    model->Draw(context);
    context.FlushRenderItems();
    RayQuery query(Vec3(0, 0, -100), Vec3(0, 0, 100), RayQuery::kEverything);
    model->HitTest(query, false);

    ByteSink sink;
    if (!model->Write(sink))
        std::abort();
    MemoryDataStream written;
    if (!written.SetData(sink.bytes.data(), static_cast<uint32_t>(sink.bytes.size())))
        std::abort();
    Model again("again.ism");
    if (!again.Read(written))
        std::abort();
    return 0;
}
