/*
 * Turns a drawn line into a walkthrough camera path. CreateObject picks a name, raises the points
 * to eye height, finds the middle of their box and aims each point at it. The name is either the
 * class's default or a numbered one, found by walking the scene's cameras for the largest number
 * in use.
 */
#include "tools/create/AddLiveviewCameraTool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/document/SceneObjectIterator.h"
#include "core/geometry/GeometricQueries.h"
#include "core/math/Box.h"
#include "core/text/StringResource.h"
#include "objects/walkthrough/LiveviewCamera.h"

namespace {

constexpr const char* kCameraPrefix = "camera ";
constexpr size_t kCameraPrefixLength = 7;
constexpr int kCameraNameStringId = 6096; // "Camera %d"

// Compares without regard to case for A to Z only; the trailing space counts, so "Camera 4"
// matches but "Cameras" and "Camera" do not.
bool BeginsWithCamera(const std::string& text)
{
    if (text.size() < kCameraPrefixLength)
        return false;
    for (size_t i = 0; i < kCameraPrefixLength; ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kCameraPrefix[i])
            return false;
    }
    return true;
}

// The number after "camera ", read as a decimal integer: 0 when none can be read or it would not leave room for
// one more.
long CameraNumber(const std::string& text)
{
    const char* start = text.c_str() + kCameraPrefixLength;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(start, &end, 10);
    // The upper bound keeps one more within 2147483647, the largest 32-bit long. Reading stops at
    // the first non-digit, so "Camera 12b" gives 12.
    if (end == start || errno == ERANGE || value < 0 || value > 2147483646LL)
        return 0;
    return static_cast<long>(value);
}

} // namespace

AddLiveviewCameraTool::AddLiveviewCameraTool(const ObjectHandle& ownHandle) : AddShapeTool(ownHandle) {}

const AddShapeTool::OutlineRow& AddLiveviewCameraTool::GetOutlineRow() const
{
    static constexpr OutlineRow kRow{2, kPickWalkable, LineSharpness::None, -1, 2, Closing::Passed};
    return kRow;
}

std::string AddLiveviewCameraTool::NextCameraName(const std::string& defaultName)
{
    // "Garden" is returned as it stands, whereas "Camera 3" goes on to be numbered anew, its own 3
    // unused.
    if (!defaultName.empty() && !BeginsWithCamera(defaultName))
        return defaultName;
    // Starting from 0 makes the first name "Camera 1"; with "Camera 2" and "camera 7" in the scene
    // the result is "Camera 8". Gaps are not filled.
    long largest = 0;
    SceneObjectIterator walk;
    while (Object* object = walk.NextLiveviewCamera()) {
        const auto* camera = dynamic_cast<LiveviewCamera*>(object);
        if (camera && BeginsWithCamera(camera->GetName()))
            largest = std::max(largest, CameraNumber(camera->GetName()));
    }
    // "Camera %d": the number takes the place of "%d".
    std::string name = StringResourceFirstLine(kCameraNameStringId);
    const size_t at = name.find("%d");
    const std::string number = std::to_string(largest + 1);
    // A text resource without the placeholder still gets its number, added at the end.
    if (at == std::string::npos)
        return name + " " + number;
    return name.replace(at, 2, number);
}

Object* AddLiveviewCameraTool::CreateObject(bool closed)
{
    auto* camera = CreateClassObject<LiveviewCamera>();
    if (!camera)
        return nullptr;
    const std::string name = NextCameraName(Defaults().Text(LiveviewCamera::kPropName));
    Vec3List raised;
    Box box;
    for (const Vec3& p : points) {
        const Vec3 up = p + Vec3(0.0f, kEyeHeight, 0.0f);
        raised.PushBack(up);
        box.Extend(up);
    }
    // Taken only after the loop, because each direction needs the box of the whole path. It is the
    // middle of the extent, not the average: x values 0, 1 and 10 give 5.
    const Vec3 centre = box.Center();
    std::vector<float> headings, pitches;
    for (const Vec3& p : raised) {
        const Vec3 toCentre = centre - p;
        // Angles come in radians and are stored in degrees, in point order, so each index matches
        // its raised point.
        headings.push_back(CameraYawOfDirection(toCentre) * kRadiansToDegrees);
        pitches.push_back(DirectionPitch(toCentre) * kRadiansToDegrees);
    }
    // One zero per point keeps this list as long as the headings and pitches.
    const std::vector<float> zeros(static_cast<size_t>(raised.Size()), 0.0f);
    camera->Init(name, raised, headings, pitches, zeros, closed);
    return camera;
}
