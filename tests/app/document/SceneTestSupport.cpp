/*
 * Supplies a journalling tool and an outline of control points for scene tests. Installing the
 * rows makes the class table create a TestTool under nine tool names, each tool carrying the class
 * id of its row. Tool events go into the journal held by TestObject, so a test can check their
 * order. The outline keeps positions and selection flags in two parallel vectors, and its methods
 * change the length of both together.
 */
#include "tests/app/document/SceneTestSupport.h"

#include "core/base/ClassTable.h"

int TestTool::liveCount = 0;
bool TestTool::worksOnSelection = false;

namespace {

// Row is bound to the id variable itself, so the id is read when a tool is created, not when the
// table below is built.
template <int& Row>
Control* CreateTestTool(const ObjectHandle& handle)
{
    return new TestTool(handle, Row);
}

struct ToolRow
{
    const char* name;
    ClassTableEntry::CreateFunction create;
};

const ToolRow kToolRows[] = {
    {"MoveTool", CreateTestTool<ClassIds::MoveTool>},
    {"RotateTool", CreateTestTool<ClassIds::RotateTool>},
    {"ScaleTool", CreateTestTool<ClassIds::ScaleTool>},
    {"SelectTool", CreateTestTool<ClassIds::SelectTool>},
    {"SubMoveTool", CreateTestTool<ClassIds::SubMoveTool>},
    {"SubRotateTool", CreateTestTool<ClassIds::SubRotateTool>},
    {"SubScaleTool", CreateTestTool<ClassIds::SubScaleTool>},
    {"SubSelectTool", CreateTestTool<ClassIds::SubSelectTool>},
    {"LiveviewTool", CreateTestTool<ClassIds::LiveviewTool>},
};

} // namespace

// Copies the static flag into the tool, so a test that changes it later affects only tools made
// afterwards.
TestTool::TestTool(const ObjectHandle& ownHandle, int classId)
    : Tool(ownHandle), rowClassId(classId), worksOnSelectionFlag(worksOnSelection)
{
    ++liveCount;
}

TestTool::~TestTool()
{
    --liveCount;
}

void TestTool::InstallRows()
{
    for (const ToolRow& row : kToolRows)
        ClassTable::Install(row.name, row.create);
}

void TestTool::RemoveRows()
{
    for (const ToolRow& row : kToolRows)
        ClassTable::Install(row.name, nullptr);
}

bool TestTool::IsKindOf(int id) const
{
    return id == rowClassId || Tool::IsKindOf(id);
}

void TestTool::Record(const char* event) const
{
    TestObject::journal.push_back(std::string("tool:") + event);
}

void TestTool::Update()
{
    Record("Update");
}

void TestTool::Draw(DrawContext&)
{
    Record("Draw");
}

void TestTool::AfterUpdate()
{
    Record("AfterUpdate");
}

void TestTool::Activate()
{
    // Recorded before the base call, so any entry that call causes lands after this one.
    Record("Activate");
    Tool::Activate();
}

void TestTool::SetCursor()
{
    Record("SetCursor");
    Tool::SetCursor();
}

void TestTool::OnSelectionChanged()
{
    Record("SelectionChanged");
}

bool TestTool::OnLButtonDown(const ScreenPoint&)
{
    Record("LButtonDown");
    return true;
}

bool TestTool::OnKeyDown(int)
{
    Record("KeyDown");
    if (onKeyDown)
        onKeyDown();
    // Still running after the scene replaced it: this object must be alive.
    ++state;
    return true;
}

// ---- TestOutline

TestOutline::TestOutline(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}

int TestOutline::GetNumPoints()
{
    return static_cast<int>(points.size());
}

int TestOutline::GetMinPoints()
{
    return closed ? 3 : 2;
}

Vec3 TestOutline::GetPoint(int index)
{
    return points.at(static_cast<size_t>(index));
}

bool TestOutline::DeletePoint(int index, bool)
{
    // The minimum counts too: a closed outline of 4 points can lose one, but at 3 a further delete
    // returns false. The default refuseIndex of -1 matches no valid index.
    if (index == refuseIndex || index < 0 || index >= GetNumPoints() || GetNumPoints() <= GetMinPoints())
        return false;
    points.erase(points.begin() + index);
    pointSelected.erase(pointSelected.begin() + index);
    return true;
}

void TestOutline::InsertPoint(int index, const ShapePoint& point, bool)
{
    // The index must lie between 0 and the point count; the count itself appends. Only the
    // position is taken from the point.
    points.insert(points.begin() + index, point.position);
    pointSelected.insert(pointSelected.begin() + index, false);
}

std::unique_ptr<ShapePoint> TestOutline::CopyPoint(int index)
{
    auto copy = std::make_unique<ShapePoint>();
    copy->index = index;
    // Throws std::out_of_range for an index outside the outline.
    copy->position = points.at(static_cast<size_t>(index));
    return copy;
}

void TestOutline::OnShapeChanged()
{
    ++shapeChanges;
}

void TestOutline::ClearPointSelection()
{
    std::fill(pointSelected.begin(), pointSelected.end(), false);
}

void TestOutline::SetPoints(int count)
{
    points.clear();
    for (int i = 0; i < count; ++i)
        points.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
    // Replaces the old flags, so no earlier selection survives.
    pointSelected.assign(static_cast<size_t>(count), false);
}

std::vector<float> TestOutline::Xs() const
{
    std::vector<float> xs;
    for (const Vec3& p : points)
        xs.push_back(p.x);
    return xs;
}
