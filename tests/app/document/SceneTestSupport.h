#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "core/base/ClassTable.h"
#include "app/document/Scene.h"
#include "app/document/SceneShell.h"
#include "app/document/objects/PropertyPanel.h"
#include "app/document/tools/Tool.h"
#include "support/app/AppFixture.h"
#include "tests/app/document/objects/TestObjects.h"

// What the scene's tests stand in for: tools in the tool rows of the class table, an outline object with control
// points, and a shell that records what the scene asks of the windows. None of it is ever in the program.

// A tool of any tool row: the test puts it into the rows it needs (InstallRows) and takes it out again, so the
// rows are placeholders for every other test. It records its calls in TestObject's journal as "tool:Event" and
// answers the class id of the row it was made for.
class TestTool : public Tool
{
public:
    TestTool(const ObjectHandle& handle, int rowClassId);
    ~TestTool() override;

    // Puts the test tool into the rows of the Move, Rotate, Scale and Select tools, their point forms and the
    // walkthrough tool; RemoveRows makes them placeholders again.
    static void InstallRows();
    static void RemoveRows();
    static int liveCount;
    // What the tools made from now on answer for WorksOnSelection.
    static bool worksOnSelection;

    int GetClassId() const override { return rowClassId; }
    const char* GetClassName() const override { return "TestTool"; }
    int GetCommandId() const override { return commandId; }
    bool IsKindOf(int id) const override;

    void Update() override;
    void Draw(DrawContext& context) override;
    void AfterUpdate() override;
    void Activate() override;
    void SetCursor() override;
    bool WorksOnSelection() const override { return worksOnSelectionFlag; }
    void OnSelectionChanged() override;
    bool OnLButtonDown(const ScreenPoint& point) override;
    bool OnKeyDown(int virtualKey) override;
    int GetHelpContextId() const override { return helpContextId; }

    // State that survives as long as the tool object does.
    int state = 0;
    // The command the tool answers (its prompt's text); 0 unless a test sets it.
    int commandId = 0;
    int helpContextId = 0;
    // Called from OnKeyDown: a tool that replaces itself from inside its own handler.
    std::function<void()> onKeyDown;

private:
    void Record(const char* event) const;

    int rowClassId;
    bool worksOnSelectionFlag;
};

// An outline of control points (positions only), open or closed.
class TestOutline : public TestObject
{
public:
    explicit TestOutline(const ObjectHandle& handle);

    TEST_CLASS(TestOutline, TestObject);

    int GetNumPoints() override;
    int GetMinPoints() override;
    Vec3 GetPoint(int index) override;
    bool DeletePoint(int index, bool notify) override;
    void InsertPoint(int index, const ShapePoint& point, bool notify) override;
    std::unique_ptr<ShapePoint> CopyPoint(int index) override;
    void OnShapeChanged() override;
    void ClearPointSelection() override;

    // Sets n points at x = 0, 1, 2 ... (none selected).
    void SetPoints(int count);
    std::vector<float> Xs() const;

    bool closed = true;
    std::vector<Vec3> points;
    // DeletePoint refuses this index.
    int refuseIndex = -1;
    int shapeChanges = 0;
};

// A panel that remembers its class and the objects it was given.
class TestPanel : public PropertyPanel
{
public:
    TestPanel(int panelClassId, std::vector<Object*> shown, std::string panelKind)
        : classId(panelClassId), objects(std::move(shown)), kind(std::move(panelKind))
    {
    }
    int GetClassId() const override { return classId; }
    bool IsDefaultPropsMode() const override { return defaultMode; }
    void SetObjects(const std::vector<Object*>& shown) override
    {
        objects = shown;
        ++setObjectsCalls;
    }
    int GetHelpContextId() const override { return helpId; }

    int classId;
    std::vector<Object*> objects;
    std::string kind;
    bool defaultMode = false;
    int setObjectsCalls = 0;
    int helpId = 0;
};

// The interface layer's panel factory of the tests: a TestPanel of the class.
class TestPanelFactory : public PropertyPanelFactory
{
public:
    std::unique_ptr<PropertyPanel> CreateForObjects(int classId, const std::vector<Object*>& selection) override
    {
        return std::make_unique<TestPanel>(classId, selection, "class");
    }
};

// Records the scene's requests of the windows and keeps the side panel.
class RecordingSceneShell : public SceneShell
{
public:
    void MarkViewportDirty() override { ++dirtyMarks; }
    void RedrawViewport() override { ++redraws; }
    void UpdateCommandUI() override { ++commandUpdates; }
    void ShowEditorControls() override { ++editorShows; }
    void BeginWaitCursor() override { ++waitDepth; }
    void EndWaitCursor() override { --waitDepth; }
    void SetViewCursor(int cursorIndex) override { cursors.push_back(cursorIndex); }
    void ShowHelp(int contextId) override { helpTopics.push_back(contextId); }
    bool IsViewTopDown() override { return topDown; }
    PropertyPanel* GetPanel() override { return panel.get(); }
    void SetPanel(std::unique_ptr<PropertyPanel> newPanel) override
    {
        panel = std::move(newPanel);
        ++panelsSet;
    }
    std::unique_ptr<PropertyPanel> CreateEmptyPanel() override
    {
        return std::make_unique<TestPanel>(0, std::vector<Object*>{}, "empty");
    }
    std::unique_ptr<PropertyPanel> CreateMultiTypePanel(const std::vector<Object*>& selection) override
    {
        return std::make_unique<TestPanel>(0, selection, "multi");
    }
    TestPanel* GetTestPanel() { return static_cast<TestPanel*>(panel.get()); }
    // Save As answers savePath (cancelled when it is empty) and tells onPromptSave what was proposed.
    bool PromptSaveLandscape(std::string& path) override
    {
        if (onPromptSave)
            onPromptSave(path);
        if (savePath.empty())
            return false;
        path = savePath;
        return true;
    }
    std::string savePath;
    std::function<void(const std::string&)> onPromptSave;
    // The movies reported as written completely; onMovieDone runs for each (the dialog's tests show it there).
    void ShowMovieDone(const std::string& path) override
    {
        moviesDone.push_back(path);
        if (onMovieDone)
            onMovieDone(path);
    }
    std::vector<std::string> moviesDone;
    std::function<void(const std::string&)> onMovieDone;
    // The model prompts answer modelAnswers in turn (an empty answer, or none left, cancels) and record the folder
    // each was asked with.
    bool PromptSaveModel(std::string& path, const std::string& folder) override
    {
        modelPrompts.push_back(folder);
        if (modelAnswers.empty())
            return false;
        path = modelAnswers.front();
        modelAnswers.erase(modelAnswers.begin());
        return !path.empty();
    }
    std::vector<std::string> modelAnswers;
    std::vector<std::string> modelPrompts;

    bool topDown = false;
    int dirtyMarks = 0;
    int redraws = 0;
    int commandUpdates = 0;
    int editorShows = 0;
    int waitDepth = 0;
    int panelsSet = 0;
    std::vector<int> cursors;
    std::vector<int> helpTopics;
    std::unique_ptr<PropertyPanel> panel;
};

// A fresh application with the scene made through its class, the recording shell installed, the test object
// classes registered and the test tools in their rows. Objects made by Make are in the object table, not yet in
// the scene.
class SceneFixture : public AppFixture
{
protected:
    static void SetUpTestSuite()
    {
        TestObject::Register();
        TestGroup::Register();
        TestTerrain::Register();
        TestOutline::Register();
    }
    void SetUp() override
    {
        AppFixture::SetUp();
        TestObject::journal.clear();
        TestTool::InstallRows();
        TestTool::worksOnSelection = false;
        panelFactoryInstall.Install(&panelFactory);
        shellInstall.Install(&shell);
        scene = Scene::Create();
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        shellInstall.Restore();
        panelFactoryInstall.Restore();
        TestTool::RemoveRows();
    }

    // Each object made gets priorities one above the one before, so both orders are the order of making.
    template <class T = TestObject>
    T* Make(const std::string& name)
    {
        auto* object = static_cast<T*>(app.CreateObject(T::classId));
        object->name = name;
        object->updatePriority = Object::kDefaultUpdatePriority + made;
        object->renderPriority = Object::kDefaultRenderPriority + made;
        ++made;
        return object;
    }
    // Made and committed into the scene.
    template <class T = TestObject>
    T* Add(const std::string& name)
    {
        T* object = Make<T>(name);
        scene->AddObject(object, true);
        return object;
    }
    // The document's objects other than the sky every landscape has, in update order.
    int ContentCount() { return static_cast<int>(Contents().size()); }
    Object* ContentAt(int index) { return Contents().at(static_cast<size_t>(index)); }
    std::vector<Object*> Contents()
    {
        std::vector<Object*> contents;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (Object* object = scene->GetObjects().GetUpdateObject(i); !object->IsKindOf(ClassIds::Skybox))
                contents.push_back(object);
        return contents;
    }
    // The names of the objects of the scene in update order.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            names.push_back(static_cast<TestObject*>(scene->GetObjects().GetUpdateObject(i))->name);
        return names;
    }
    std::vector<Object*> Selection()
    {
        std::vector<Object*> selection;
        scene->GetSelection(selection, true);
        return selection;
    }
    // The journal entries that start with prefix, and the journal emptied.
    static std::vector<std::string> TakeJournal()
    {
        std::vector<std::string> entries;
        entries.swap(TestObject::journal);
        return entries;
    }

    uint32_t made = 0;
    RecordingSceneShell shell;
    ScopedInstall<SceneShell> shellInstall;
    TestPanelFactory panelFactory;
    ScopedInstall<PropertyPanelFactory> panelFactoryInstall;
    Scene* scene = nullptr;
};
