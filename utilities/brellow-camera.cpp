// brellow-camera: writes the camera-path symbol of the editor, "ui/camera.ism", into a data folder: a small film
// camera on its tripod head, its lens facing +z and its eye at the origin (the camera path's point), so that the
// path turns it by the point's view. The body, the two film reels on top, the lens and its hood, the viewfinder and
// the head with its pan handle are parts of their own, in plain colours.
//
//   brellow-camera DATA_FOLDER
//
// The file is read back through the engine's reader and written again; the program fails unless the bytes come
// back the same.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"

namespace {

using maker::Part;
using maker::Plain;
using maker::Shape;

// The shape's vertices from `first` on, turned and moved by m (normals turned only).
void Transform(Shape& shape, size_t first, const Matrix& m)
{
    Matrix turn = m;
    turn.SetTranslationXYZ(0.0f, 0.0f, 0.0f);
    for (size_t i = first; i < shape.vertices.size(); ++i) {
        m.TransformPoints(&shape.vertices[i].position, 1);
        turn.TransformPoints(&shape.vertices[i].normal, 1);
        shape.vertices[i].normal = shape.vertices[i].normal.Normalized();
    }
}

// A cylinder of radius r and length `length` whose axis runs along the direction the matrix turns +y to, its base
// at the matrix's origin.
void Drum(Shape& shape, float r0, float r1, float length, int sides, const Matrix& m)
{
    const size_t first = shape.vertices.size();
    shape.Cylinder(Vec3(0.0f, 0.0f, 0.0f), r0, r1, length, sides);
    Transform(shape, first, m);
}

void BuildCamera(Model& model)
{
    model.MakeEmpty();
    auto root = std::make_unique<ModelNode>("camera", &model);
    Shape body, reels, hubs, lens, glass, finder, head, handle;
    // The body: the eye (origin) sits in its middle.
    body.Box(Vec3(-2.6f, -3.2f, -5.5f), Vec3(2.6f, 3.2f, 4.5f));
    // A magazine hump on the back, half as tall.
    body.Box(Vec3(-2.2f, -1.6f, -7.0f), Vec3(2.2f, 2.2f, -5.5f));
    // Two film reels standing on top, their axles across the body (along x), front one smaller.
    struct Reel
    {
        float z, radius;
    };
    for (const Reel reel : {Reel{2.2f, 3.0f}, Reel{-3.6f, 3.4f}}) {
        Matrix m;
        m.RotateZ(-1.5707964f);
        m.Translate(Vec3(-1.3f, 3.2f + reel.radius, reel.z));
        Drum(reels, reel.radius, reel.radius, 2.6f, 24, m);
        Matrix hub;
        hub.RotateZ(-1.5707964f);
        hub.Translate(Vec3(-1.6f, 3.2f + reel.radius, reel.z));
        Drum(hubs, 0.7f, 0.7f, 3.2f, 12, hub);
    }
    // The lens: a barrel out of the front, widening into its hood.
    {
        Matrix m;
        m.RotateX(1.5707964f);
        m.Translate(Vec3(0.0f, 0.4f, 4.5f));
        Drum(lens, 1.5f, 1.5f, 2.4f, 20, m);
        Matrix hood = m;
        hood.Translate(Vec3(0.0f, 0.0f, 2.4f));
        Drum(lens, 1.6f, 2.2f, 1.6f, 20, hood);
        Matrix front = m;
        front.Translate(Vec3(0.0f, 0.0f, 2.5f));
        Drum(glass, 1.35f, 1.35f, 1.45f, 20, front);
    }
    // The viewfinder on the left side, looking back.
    {
        Matrix m;
        m.RotateX(-1.5707964f);
        m.Translate(Vec3(-3.4f, 1.4f, -2.0f));
        finder.Box(Vec3(-0.8f, 3.0f, -3.0f), Vec3(0.8f, 5.2f, -1.4f));
        Drum(finder, 0.7f, 0.9f, 3.4f, 12, m);
    }
    // The tripod head: a plate under the body, the pan-and-tilt block and the post, and the pan handle reaching back.
    head.Box(Vec3(-2.0f, -3.8f, -3.0f), Vec3(2.0f, -3.2f, 2.0f));
    head.Box(Vec3(-1.4f, -6.0f, -1.8f), Vec3(1.4f, -3.8f, 0.8f));
    head.Cylinder(Vec3(0.0f, -9.0f, -0.5f), 1.1f, 1.3f, 3.0f, 16);
    {
        Matrix m;
        m.RotateX(-1.75f);
        m.Translate(Vec3(1.6f, -5.0f, -1.0f));
        Drum(handle, 0.45f, 0.45f, 10.0f, 10, m);
        Matrix grip;
        grip.RotateX(-1.75f);
        grip.Translate(Vec3(1.6f, -5.0f, -1.0f) + Vec3(0.0f, -1.78f, -9.84f) * 0.75f);
        Drum(handle, 0.7f, 0.7f, 2.6f, 12, grip);
    }
    ModelNode& r = *root;
    Part(model, r, "body", body, Plain(0.20f, 0.21f, 0.23f));
    Part(model, r, "reels", reels, Plain(0.62f, 0.64f, 0.67f));
    Part(model, r, "hubs", hubs, Plain(0.85f, 0.70f, 0.25f));
    Part(model, r, "lens", lens, Plain(0.08f, 0.08f, 0.09f));
    Part(model, r, "glass", glass, Plain(0.30f, 0.45f, 0.70f));
    Part(model, r, "finder", finder, Plain(0.12f, 0.12f, 0.13f));
    Part(model, r, "head", head, Plain(0.35f, 0.36f, 0.38f));
    Part(model, r, "handle", handle, Plain(0.55f, 0.12f, 0.10f));
    model.SetRootNode(std::move(root));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-camera DATA_FOLDER\n");
        return 2;
    }
    maker::MakerName() = "brellow-camera";
    const std::filesystem::path data = argv[1];
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-camera: no memory device\n");
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(data / "ui", error);
    const bool ok = maker::EmitModel(data / "ui" / "camera.ism", BuildCamera);
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-camera: wrote the camera path's symbol into %s\n", data.c_str());
    return 0;
}
