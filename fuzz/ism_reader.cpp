// Fuzzes the ".ism" model reader: a model is read from the input through the
// same entry point the program uses (a memory stream), and whatever it
// accepts is bounded, drawn (skinning included), picked, copied and written
// again; the written file must read back. Textures named by the input come
// from the data folder beside the fuzz build (the default texture stands in).

#include "core/geometry/RayQuery.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/ViewMatrix.h"
#include "engine/model/Model.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/device/HeadlessDevice.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct Engine
{
    Engine()
    {
        Resources::Get().CreateRegistries();
        if (!device.Start())
            std::abort();
    }
    // Textures of every name the inputs gave pile up in the registry: start
    // afresh now and then.
    void Refresh()
    {
        if (++runs % 256 != 0)
            return;
        Resources::Get().CreateRegistries();
    }

    DataFileSystem files;
    HeadlessDevice device;
    uint32_t runs = 0;
};

bool ReadFrom(Model& model, const uint8_t* data, size_t size)
{
    MemoryDataStream stream;
    if (!stream.SetData(data, static_cast<uint32_t>(size)))
        return false;
    return model.Read(stream);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    static Engine engine;
    engine.Refresh();

    {
        Model model("fuzz.ism");
        if (ReadFrom(model, data, size)) {
            model.GetBounds();
            model.CountTriangles();
            ViewMatrix camera;
            camera.LookAt(Vec3(0, 0, -100), Vec3(0, 0, 0), Vec3(0, 1, 0));
            Matrix projection;
            Matrix::SetPerspective(projection, 1.5707964f, 1.0f, 1.0f, 1000.0f);
            DrawContext context(camera, projection, ScreenRect{0, 0, 640, 480});
            model.Draw(context);
            RayQuery query(Vec3(0, 0, -100), Vec3(0, 0, 100), RayQuery::kEverything);
            model.HitTest(query, false);

            Model copy("fuzz.ism|1");
            copy.CopyFrom(model);
            copy.Draw(context);
            context.FlushRenderItems();

            ByteSink sink;
            if (!model.Write(sink))
                std::abort();
            Model again("again.ism");
            if (!ReadFrom(again, sink.bytes.data(), sink.bytes.size()))
                std::abort();
        }
    }
    return 0;
}
