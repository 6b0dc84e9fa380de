/*
 * Sets up everything a test needs to open a property panel over real objects and to see what the
 * panel asks of its dialogs. A test calls MakeOf to build an object and put it into the scene,
 * then OpenOver to have the factory make the panel for it; OpenDefaults does the same for a
 * class's default list, without an object. The fixture owns one panel at a time, and opening
 * another closes it. Skin, factory and dialogs are in place before a panel is made and are taken
 * away only after it is gone.
 */
#pragma once

// What the tests of the per-class panels share: a new landscape with its terrain on a headless device (the bundled
// data's models and pictures), the widgets application, the program's skin and panel factory, dialogs that answer as
// a test tells them, and real objects of every class that has a panel of its own.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UISkin.h"
#include "app/document/objects/Group.h"
#include "app/document/properties/DefaultPropSet.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "objects/plants/Plant.h"
#include "objects/plants/designers/ShrubEditor.h"
#include "objects/plants/designers/TreeEditor.h"
#include "objects/plants/models/Accessory.h"
#include "objects/plants/models/Column.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/plants/models/Light.h"
#include "objects/plants/models/Picture.h"
#include "objects/plants/models/Rock.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/buildings/Building.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "objects/structures/buildings/WallObjectKinds.h"
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "objects/structures/decks/Deck.h"
#include "objects/structures/decks/DeckStairs.h"
#include "objects/water/Fountain.h"
#include "objects/water/JumpingJet.h"
#include "objects/water/SprinklerHead.h"
#include "objects/water/SprinklerLine.h"
#include "objects/water/Waterfall.h"
#include "objects/terrain/grading/AreaGrader.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "objects/terrain/grading/PathGrader.h"
#include "objects/terrain/grading/Slope.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"
#include "tests/ui/PanelFixture.h"
#include "ui/panels/PanelFactory.h"
#include "ui/panels/PropDlg.h"
#include "ui/panels/ValueGroups.h"

// The panels' dialogs as the tests answer them, with the custom materials dialog recorded.
class MaterialsAnsweringDialogs : public AnsweringDialogs
{
public:
    // Notes the request and answers false without touching the list. Both records grow together,
    // so the same index in each belongs to the same call.
    bool EditCustomMaterials(const std::vector<Object*>& objects, CustomMaterialList& list) override
    {
        materialObjects.push_back(objects);
        materialLists.push_back(list);
        return false;
    }
    // Lets a test choose whether the panel is told that a materials dialog exists.
    bool HasCustomMaterialsDialog() const override { return materialsDialog; }

    bool materialsDialog = true;
    // The pointers are only borrowed from the panel's request; the objects must still be alive
    // when a test follows them.
    std::vector<std::vector<Object*>> materialObjects;
    // Copies of the lists as they were when asked for, so later changes do not show in them.
    std::vector<CustomMaterialList> materialLists;
};

// The application is started once for the whole suite, while the scene, the skin and the installed
// factory and dialogs are renewed for each test.
class ObjectPanelTest : public HeadlessTerrainFixture
{
public:
    // The platform is set before the application starts because Qt reads the variable when the
    // application object is created. With offscreen no display is needed, and the last argument
    // makes it replace a value already in the environment.
    static void SetUpTestSuite()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        WidgetsApplication::Start("ui_tests");
        HeadlessTerrainFixture::SetUpTestSuite();
    }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        HeadlessTerrainFixture::SetUp();
        // A fatal failure in the base's SetUp only ends that function; without this check the rest
        // would run on a half-built scene.
        if (HasFatalFailure())
            return;
        BRELLOW_REQUIRE_GUI();
        // The classes' default lists, which the add tools' panels show.
        ClassRegistry::Get().InitClasses();
        // Made before the factory is installed, so it is there when the first panel is built.
        skin = std::make_unique<UISkin>();
        factoryInstall.Install(&PanelFactory::Instance());
        dialogsInstall.Install(&dialogs);
    }
    // The panel goes first, while the dialogs, the factory and the skin it was made with still
    // exist. The rest follows in the reverse order of SetUp, and the landscape comes last.
    void TearDown() override
    {
        panel.reset();
        dialogsInstall.Restore();
        factoryInstall.Restore();
        skin.reset();
        HeadlessTerrainFixture::TearDown();
    }

    // ---- Objects of every class with a panel, on the lot's ground, in the scene

    static Vec3List Square(float x, float z, float side)
    {
        // The corners start at (x, z) and go along z first. For 600, 600 and 240 they are (600,
        // 600), (600, 840), (840, 840) and (840, 600). The points used below to hang stairs and
        // wall objects are chosen to lie just outside these sides.
        return Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + side), Vec3(x + side, 0, z + side), Vec3(x + side, 0, z)};
    }
    // A zigzag: x grows by 60 and z swings between 0 and 20 above the start, so neighbouring
    // segments never lie in one straight line. Four points from 600, 600 are (600, 600), (660,
    // 620), (720, 600) and (780, 620).
    static Vec3List Line(float x, float z, int points)
    {
        Vec3List line;
        for (int i = 0; i < points; ++i)
            line.PushBack(Vec3(x + 60.0f * static_cast<float>(i), 0, z + 20.0f * static_cast<float>(i % 2)));
        return line;
    }
    // One equal value for each point of an outline; the name fits only the default value. n must
    // not be negative, since the cast would turn it into a huge size.
    static std::vector<float> Ones(int n, float value = 1.0f)
    {
        return std::vector<float>(static_cast<size_t>(n), value);
    }

    // Creates the object through the application, lets init give it its shape and only then adds
    // it to the scene, so the scene receives a finished object.
    template <class T>
    T* Placed(int classId, const std::function<void(T&)>& init)
    {
        // The cast is unchecked: T must be the class made for classId or a base of it. A wrong
        // pair compiles and breaks only when the test runs.
        auto* object = static_cast<T*>(app.CreateObject(classId));
        init(*object);
        scene->AddObject(object, true);
        return object;
    }

    // Makes one object of the class with plain values at the given place and adds it to the scene.
    // The outlines have four points, so the per-point lists have four entries too; change the
    // counts together. The lambdas hold the local outlines by reference, which works because
    // Placed calls init before it returns. Classes that hang on something first call this method
    // for their host, which stays in the scene as well, but only the requested object is returned.
    Object* MakeOf(int classId, float x = 600.0f, float z = 600.0f)
    {
        const Vec3List square = Square(x, z, 240.0f);
        const Vec3List line = Line(x, z, 4);
        const Vec3 at(x, 0, z);
        if (classId == ClassIds::Region)
            return Placed<Region>(classId, [&](Region& o) { o.Init(square, Ones(4), 36.0f); });
        if (classId == ClassIds::Path)
            return Placed<Path>(classId, [&](Path& o) { o.Init(line, Ones(4, 0.0f), Ones(4, 36.0f), 36.0f); });
        if (classId == ClassIds::Overlay)
            return Placed<Overlay>(classId, [&](Overlay& o) {
                o.Init(Overlay::kDefaultTexture, at, 120.0f, 120.0f, true, true, true, 0.0f);
            });
        if (classId == ClassIds::Pond)
            return Placed<Pond>(classId,
                                [&](Pond& o) { o.Init(square, Ones(4), 24.0f, 12.0f, false, "", true, 36.0f); });
        if (classId == ClassIds::Stream)
            return Placed<Stream>(classId, [&](Stream& o) { o.Init(line, Ones(4, 0.0f), Ones(4, 36.0f)); });
        if (classId == ClassIds::RockBorder)
            return Placed<RockBorder>(classId, [&](RockBorder& o) { o.Init(square, Ones(4), 12.0f, false, true, ""); });
        if (classId == ClassIds::Edging)
            return Placed<Edging>(classId,
                                  [&](Edging& o) { o.Init(square, Ones(4), true, Ones(4, 4.0f), Ones(4, 6.0f)); });
        if (classId == ClassIds::RetWall)
            return Placed<RetWall>(classId, [&](RetWall& o) {
                o.Init(line, Ones(4), false, Ones(4, 8.0f), Ones(4, 24.0f), 0.0f, false, false, false, true, false);
            });
        if (classId == ClassIds::Building)
            return Placed<Building>(classId, [&](Building& o) {
                o.Init(square, 120.0f, 0.0f, 45.0f, Building::kDefaultRoofTexture, Building::kDefaultWallTexture,
                       Building::kDefaultTrimColor);
            });
        if (classId == ClassIds::Patio)
            return Placed<Patio>(
                classId, [&](Patio& o) { o.Init(square, Ones(4), Patio::kDefaultTexture, 0.0f, 6.0f, 36.0f, 0.0f); });
        if (classId == ClassIds::PatioStairs) {
            // On the front edge of a patio of its own.
            MakeOf(ClassIds::Patio, x, z);
            // The stairs take their sizes from the class's default list; the numbers beside the
            // names count only when an entry is missing.
            const PropList& defaults = PatioStairs::DefaultProps();
            return Placed<PatioStairs>(classId, [&](PatioStairs& o) {
                o.Init(Vec3(), defaults.GetFloat(PatioStairs::kPropWidth, 36.0f),
                       defaults.GetFloat(PatioStairs::kPropRise, 7.0f), defaults.GetFloat(PatioStairs::kPropRun, 7.0f),
                       defaults.GetInt(PatioStairs::kPropAutoHeight, 1) > 0,
                       defaults.GetFloat(PatioStairs::kPropHeight, 36.0f));
                // The origin given to Init is only a start, and this call gives the stairs their
                // place. From 600, 600 the point is (700, 590), which is 10 outside the patio's
                // side at z = 600.
                o.SnapToNearestPatio(at + Vec3(100.0f, 0.0f, -10.0f));
            });
        }
        if (classId == ClassIds::Deck)
            return Placed<Deck>(classId, [&](Deck& o) { o.Init(square, Deck::kDefaultTexture, 10.0f, 0.0f, 1, true); });
        if (classId == ClassIds::DeckStairs) {
            // Hung on the first edge of a deck of its own.
            MakeOf(ClassIds::Deck, x, z);
            return Placed<DeckStairs>(classId, [&](DeckStairs& o) {
                o.Init(36.0f, 7.0f, 7.0f, true, 36.0f, true, true);
                // The patio stairs' pattern again: the point (720, 570) lies 30 outside the deck's
                // side at z = 600 and level with its middle.
                o.SnapToNearestDeck(at + Vec3(120.0f, 0.0f, -30.0f));
            });
        }
        if (classId == ClassIds::Hedge)
            return Placed<Hedge>(
                classId, [&](Hedge& o) { o.Init(line, Ones(4, 0.0f), Ones(4, 36.0f), Ones(4, 48.0f), 50.0f, 25.0f); });
        if (classId == ClassIds::Fence)
            return Placed<Fence>(classId, [&](Fence& o) {
                o.Init(line, Fence::kDefaultTexture, Fence::kDefaultStyle, 0.0f, false, false);
            });
        if (classId == ClassIds::LotBoundary)
            return Placed<LotBoundary>(classId, [&](LotBoundary& o) { o.Init(square, LotBoundary::kDefaultColor); });
        if (classId == ClassIds::FenceGate) {
            // Standing in a fence of its own.
            MakeOf(ClassIds::Fence, x, z);
            return Placed<FenceGate>(classId, [&](FenceGate& o) {
                o.Init(FenceGate::kDefaultModel, 36.0f, 0.0f, false);
                // The fence has to be in the scene by now. The point (690, 600) lies beside the
                // middle of its second segment, which runs from (660, 620) to (720, 600).
                o.SnapToNearestFence(at + Vec3(90.0f, 0.0f, 0.0f));
            });
        }
        if (classId == ClassIds::AreaGrader)
            return Placed<AreaGrader>(classId,
                                      [&](AreaGrader& o) { o.Init(square, Ones(4), 100.0f, 12.0f, 50.0f, false); });
        if (classId == ClassIds::PathGrader)
            return Placed<PathGrader>(
                classId, [&](PathGrader& o) { o.Init(line, Ones(4, 0.0f), Ones(4, 36.0f), Ones(4, 6.0f)); });
        if (classId == ClassIds::Slope)
            return Placed<Slope>(classId, [&](Slope& o) { o.Init(at, at + Vec3(120, 0, 0), 24.0f); });
        if (classId == ClassIds::HeightGrid)
            return Placed<HeightGrid>(classId, [&](HeightGrid& o) { o.Init(at, 240.0f, 240.0f, 4, 4, 0.0f); });
        if (classId == ClassIds::HeightMap)
            return Placed<HeightMap>(
                classId, [&](HeightMap& o) { o.Init("data\\heightmap\\ridge.bmp", at, 240.0f, 240.0f, 24.0f, 0.0f); });
        if (classId == ClassIds::Picture)
            return Placed<Picture>(classId, [&](Picture& o) {
                o.Init("data\\picture\\shrub1.tga", at, 48.0f, 60.0f, 0.0f, 0.0f, true, false, 0.0f);
            });
        if (classId == ClassIds::LiveviewCamera)
            return Placed<LiveviewCamera>(classId, [&](LiveviewCamera& o) {
                o.Init("Camera 1", line, Ones(4, 0.0f), Ones(4, 0.0f), Ones(4, 0.0f), false);
            });
        if (classId == ClassIds::Dimension)
            return Placed<Dimension>(classId, [&](Dimension& o) { o.Init(line, Dimension::kDefaultLineColor, 48.0f); });
        if (classId == ClassIds::Text)
            return Placed<Text>(classId,
                                [&](Text& o) { o.Init(at, "Label", 0, 0, Text::kDefaultColor, 24.0f, 0.0f, 0); });
        if (classId == ClassIds::Plant)
            return Placed<Plant>(classId, [&](Plant& o) { o.Init("data\\tree\\Red Maple.ism", at, 0.0f); });
        if (classId == ClassIds::Rock)
            return Placed<Rock>(classId, [&](Rock& o) { o.Init("data\\rock\\model\\rock2.ism", at, 0.0f, ""); });
        if (classId == ClassIds::Light)
            return Placed<Light>(classId,
                                 [&](Light& o) { o.Init("data\\light\\Garden Light1.ism", at, 0.0f, 0xFFFFFFFFu); });
        // Both editors go through TreeEditor, so ShrubEditor must stay derived from it. They are
        // only placed and get no model or size here.
        if (classId == ClassIds::TreeEditor || classId == ClassIds::ShrubEditor)
            return Placed<TreeEditor>(classId, [&](TreeEditor& o) { o.Place(at); });
        if (classId == ClassIds::Fountain)
            return Placed<Fountain>(classId, [&](Fountain& o) { o.Init(Fountain::kDefaultModel, at, 0.0f); });
        if (classId == ClassIds::Waterfall)
            return Placed<Waterfall>(classId, [&](Waterfall& o) { o.Init(Waterfall::kDefaultModel, at, 0.0f); });
        if (classId == ClassIds::JumpingJet)
            return Placed<JumpingJet>(classId,
                                      [&](JumpingJet& o) { o.Init(at, 60.0f, 0.0f, 1.0f, 1.0f, 0.0f, 50.0f); });
        if (classId == ClassIds::SprinklerHead)
            return Placed<SprinklerHead>(classId, [&](SprinklerHead& o) { o.Init(at, 360.0f, 120.0f, 0.0f, true); });
        if (classId == ClassIds::SprinklerLine)
            return Placed<SprinklerLine>(classId, [&](SprinklerLine& o) { o.Init(line, Ones(4, 0.0f), 0xFF0000FFu); });
        // A column is set up through Accessory's Init and differs here only in its model, so the
        // cast in Placed needs Column to be an Accessory.
        if (classId == ClassIds::Accessory || classId == ClassIds::Column) {
            const std::string model =
                classId == ClassIds::Column ? "data\\column\\column6.ism" : "data\\accessory\\bench1.ism";
            return Placed<Accessory>(classId,
                                     [&](Accessory& o) { o.Init(model, at, Vec3(), Vec3(), 0.0f, false, true); });
        }
        if (classId == ClassIds::Window || classId == ClassIds::Door || classId == ClassIds::BuildingLight) {
            // Hung on the front wall of a house of its own.
            MakeOf(ClassIds::Building, x, z);
            // The result is dereferenced unchecked, so each of the three classes must have a
            // default list; the model's name comes from it.
            const PropList& defaults = *WallObjectDefaults(classId);
            return Placed<WallObject>(classId, [&](WallObject& o) {
                o.Init(defaults.GetString(WallObject::kPropModel, ""), Vec3(0, 0, 0),
                       defaults.GetFloat(WallObject::kPropElevation, 0.0f));
                // Init leaves the object at the origin, and this finds its wall. From 600, 600 the
                // point is (590, 700), which is 10 outside the house's side at x = 600.
                o.SnapToNearestWall(at + Vec3(-10.0f, 0.0f, 100.0f));
            });
        }
        // Reached by a class without a branch above. The failure is recorded but does not stop the
        // test, so a caller that uses the result has to reckon with null. A new class with a panel
        // needs a branch of its own.
        ADD_FAILURE() << "no maker for class " << classId;
        return nullptr;
    }

    // The panel the factory makes over the objects (object mode) and over the class's defaults (tool mode).
    PropDlg* OpenOver(const std::vector<Object*>& objects)
    {
        // Closes the old panel before the new one is made, so two never exist together.
        panel.reset();
        // The first object's class decides which panel is made, so the list must not be empty.
        std::unique_ptr<PropertyPanel> made =
            PanelFactory::Instance().CreateForObjects(objects.front()->GetClassId(), objects);
        // When the factory makes no panel, the cast passes the null on and the method returns
        // null.
        panel.reset(dynamic_cast<PropDlg*>(made.release()));
        // The fixture keeps ownership. The pointer holds until the next call of either open method
        // or the end of the test.
        return panel.get();
    }
    // classIdVariable: the ClassIds member, which keys the class's default list.
    PropDlg* OpenDefaults(const int& classIdVariable)
    {
        panel.reset();
        // The id is handed on as the reference that came in, not as a copy, because the variable
        // itself is the key; a caller should pass the ClassIds member and not a local copy of it.
        std::unique_ptr<PropertyPanel> made =
            PanelFactory::Instance().CreateForDefaults(classIdVariable, Object::DefaultPropsOf(classIdVariable));
        panel.reset(dynamic_cast<PropDlg*>(made.release()));
        return panel.get();
    }

    // The members from here on stand in the order of their set-up. C++ destroys them from the last
    // to the first, so even without TearDown the panel would go before the dialogs and the skin.
    std::unique_ptr<UISkin> skin;
    ScopedInstall<PropertyPanelFactory> factoryInstall;
    // A test sets its answers here before it acts on the panel and reads the recorded requests
    // afterwards.
    MaterialsAnsweringDialogs dialogs;
    ScopedInstall<PanelDialogs> dialogsInstall;
    std::unique_ptr<PropDlg> panel;
};
