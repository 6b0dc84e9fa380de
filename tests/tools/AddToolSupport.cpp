/*
 * Feeds input to the scene's current tool and prepares the surroundings in which the real add
 * tools make real objects. An input sets the button state in the fake host and calls the tool's
 * handler directly; NextFrame then carries out what was put off, and a test reads the result from
 * the selection or the scene's object list. The classes' default lists outlive a test, so
 * AddToolFixture copies them in SetUp before changing any and writes them back in TearDown. The
 * services started in SetUp must end in a set order, with the base fixture set up first and taken
 * down last.
 */
#include "tests/tools/AddToolSupport.h"

#include <algorithm>

#include "core/base/ClassTable.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "objects/plants/Plant.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/plants/models/Rock.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "objects/water/Stream.h"
#include "tests/app/document/HeadlessStart.h"

// ---- CreateToolFixture

void CreateToolFixture::SetUp()
{
    ToolFixture::SetUp();
    factoryInstall.Install(&factory);
}

void CreateToolFixture::TearDown()
{
    // The reverse of SetUp: the factory is a member of this fixture and must not stay installed
    // beyond it.
    factoryInstall.Restore();
    ToolFixture::TearDown();
}

void CreateToolFixture::NextFrame()
{
    // Deletions come first, so the requests and the scene's update run with those objects already
    // gone.
    app.RunPendingDeletions();
    app.GetDeferredRequests().Deliver();
    scene->Update();
}

std::vector<Object*> CreateToolFixture::SelectedObjects()
{
    return Sorted(Selection());
}

std::vector<Object*> CreateToolFixture::Sorted(std::vector<Object*> objects)
{
    // Orders by address, which holds within one run but says nothing about the order of creation.
    // To compare with an expected set of several objects, pass that set through Sorted as well.
    std::sort(objects.begin(), objects.end());
    return objects;
}

void CreateToolFixture::Press(const ScreenPoint& at)
{
    // The button counts as held only during the down handler. No move is sent, so a test calls
    // Move first where the tool must follow the cursor.
    host.buttons = RecordingToolHost::kLeftButton;
    scene->GetTool()->OnLButtonDown(at);
    host.buttons = 0;
    // The tool is fetched again, so the release goes to whichever tool is current after the press.
    scene->GetTool()->OnLButtonUp(at);
}

void CreateToolFixture::RightClick(const ScreenPoint& at)
{
    // The point of a right click counts: a left click and then a right click give an edging of two
    // points.
    host.buttons = RecordingToolHost::kRightButton;
    scene->GetTool()->OnRButtonDown(at);
    host.buttons = 0;
    scene->GetTool()->OnRButtonUp(at);
}

void CreateToolFixture::Move(const ScreenPoint& at)
{
    // Press and RightClick leave no button held, so a move after them is a hover and not a drag.
    scene->GetTool()->OnMouseMove(at);
}

void CreateToolFixture::Key(int key)
{
    scene->GetTool()->OnKeyDown(key);
}

std::vector<Object*> CreateToolFixture::ObjectsOfClass(int classId)
{
    std::vector<Object*> found;
    const SceneObjectList& list = scene->GetObjects();
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetUpdateObject(i)->GetClassId() == classId)
            found.push_back(list.GetUpdateObject(i));
    return found;
}

// ---- AddToolFixture

void AddToolFixture::SetUpTestSuite()
{
    // This function hides the base's static one, so the base's set-up has to be called by name. It
    // all runs before the suite's first SetUp copies the default lists.
    CreateToolFixture::SetUpTestSuite();
    for (void (*init)() :
         {&Accessory::InitClass,      &Column::InitClass,      &Plant::InitClass,       &Rock::InitClass,
          &Light::InitClass,          &Picture::InitClass,     &Region::InitClass,      &Path::InitClass,
          &Overlay::InitClass,        &Pond::InitClass,        &Stream::InitClass,      &RockBorder::InitClass,
          &Edging::InitClass,         &RetWall::InitClass,     &AreaGrader::InitClass,  &PathGrader::InitClass,
          &HeightGrid::InitClass,     &HeightMap::InitClass,   &Slope::InitClass,       &Hedge::InitClass,
          &LiveviewCamera::InitClass, &Patio::InitClass,       &PatioStairs::InitClass, &Fence::InitClass,
          &FenceGate::InitClass,      &LotBoundary::InitClass, &JumpingJet::InitClass,  &SprinklerHead::InitClass,
          &SprinklerLine::InitClass})
        init();
}

std::vector<PropList*> AddToolFixture::BuiltDefaultLists()
{
    // Pointers to the classes' own lists, not copies: writing through them changes what the tools
    // read. The 29 classes are those initialised in SetUpTestSuite; a class added there belongs
    // here too, or a test's changes to its defaults reach later tests.
    return {&Accessory::DefaultProps(),     &Column::DefaultProps(),       &Plant::DefaultProps(),
            &Rock::DefaultProps(),          &Light::DefaultProps(),        &Picture::DefaultProps(),
            &Region::DefaultProps(),        &Path::DefaultProps(),         &Overlay::DefaultProps(),
            &Pond::DefaultProps(),          &Stream::DefaultProps(),       &RockBorder::DefaultProps(),
            &Edging::DefaultProps(),        &RetWall::DefaultProps(),      &AreaGrader::DefaultProps(),
            &PathGrader::DefaultProps(),    &HeightGrid::DefaultProps(),   &HeightMap::DefaultProps(),
            &Slope::DefaultProps(),         &Hedge::DefaultProps(),        &LiveviewCamera::DefaultProps(),
            &Patio::DefaultProps(),         &PatioStairs::DefaultProps(),  &Fence::DefaultProps(),
            &FenceGate::DefaultProps(),     &LotBoundary::DefaultProps(),  &JumpingJet::DefaultProps(),
            &SprinklerHead::DefaultProps(), &SprinklerLine::DefaultProps()};
}

void AddToolFixture::SetUp()
{
    CreateToolFixture::SetUp();
    StartHeadless(log, files, device);
    // A fatal failure inside StartHeadless returns only from that function, so SetUp has to stop
    // itself. TearDown still runs then, with no saved lists to write back.
    if (HasFatalFailure())
        return;
    MakeBox();
    // The copies must be taken before the accessory's model is set below, or the box's name would
    // be put back as the default.
    for (PropList* list : BuiltDefaultLists())
        savedDefaults.push_back({list, *list});
    Accessory::DefaultProps().SetString(Accessory::kPropModel, kBox);
    // Differs from 0, so an object laid on the ground can be told from one left at height 0.
    host.groundHeight = 5.0f;
}

void AddToolFixture::TearDown()
{
    for (auto& [list, values] : savedDefaults)
        *list = values;
    // The render list's items point into meshes and objects, so it is emptied before those can go.
    // The device ends before the resource registries, and the log is kept until the steps before
    // it are done.
    RenderList::Get().Clear();
    app.ResetForTests();
    device.reset();
    Resources::Get().DeleteRegistries();
    files.reset();
    log.reset();
    CreateToolFixture::TearDown();
}

void AddToolFixture::MakeBox()
{
    Model* model = Resources::CreateModel(kBox);
    auto root = std::make_unique<ModelNode>("box", model);
    // 20 wide, 8 high and 10 deep, centred in x and z with its bottom at height 0, so it stands on
    // the point where it is placed.
    const Vec3 lo(-10, 0, -5), hi(10, 8, 5);
    const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < 8; ++i)
        vertices.emplace_back(c[i], Vec3(0, 1, 0), 0.0f, 0.0f);
    // Four triangles fill the faces at z = -5 (corners 0 to 3) and z = 5 (corners 4 to 7). The
    // sides between them stay open, but the eight corners still span the whole box.
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7})
        indices.push_back(i);
    root->AddMesh(new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                           static_cast<int32_t>(indices.size()),
                           Material(Color4(0xFF806040u), static_cast<const char*>(nullptr), 0, 0), false));
    // The move leaves root empty, so the mesh has to be added before it.
    model->SetRootNode(std::move(root));
}
