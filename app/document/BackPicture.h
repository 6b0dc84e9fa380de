#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/math/Matrix.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

class DrawContext;
class Model;
class Texture;
struct BackPictureSettings;

// The background picture: a photograph of the real site drawn behind the design, on a quad that fills the picture
// camera's view, and the search that finds the picture camera from marks the user placed on the photograph. One
// belongs to the scene; it loads its picture on first use and again whenever the settings name another file or
// housekeeping unloaded it. A picture that cannot be read switches the background picture off, silently.
class BackPicture
{
public:
    // What the camera search reports while it runs; the window above installs a progress dialog behind it. Each
    // call may pump the window system's pending messages.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        // The search starts: its caption, no cancel button, positions 0 .. range, position 1.
        virtual void Start(const std::string& caption, int range) = 0;
        virtual void SetPosition(int position) = 0;
        // The search has ended; the dialog closes.
        virtual void Finish() = 0;
    };

    // The search's progress caption.
    static constexpr const char* kSearchCaption = "Calculating 3D Camera...";
    // The ground point of a mark whose pick segment misses the ground, and a length that could not be measured.
    static constexpr float kNoPoint = 9999999.0f;
    // The camera heights the search may try, and how far it looks above and below the settings' height.
    static constexpr float kMinHeight = 12.0f;
    static constexpr float kMaxHeight = 360.0f;
    static constexpr float kHeightReach = 24.0f;
    // Candidates per unit of height: 9 fields of view times 300 angles.
    static constexpr int kCandidatesPerHeight = 2700;
    // The near and far distances of the perspective view's projection, which the search's candidates share.
    static constexpr float kNearDistance = 6.0f;
    static constexpr float kFarDistance = 30000.0f;

    // Nothing is loaded or registered yet: the first draw registers the quad's model as "BackPicture%d" under the next
    // generated number (drawn at once, not through the render list), the first update the picture.
    BackPicture();
    // Lets go of the model and the picture; both stay in the registries.
    ~BackPicture();
    BackPicture(const BackPicture&) = delete;
    BackPicture& operator=(const BackPicture&) = delete;

    // The picture of the file (no colour key, large pictures allowed) on the quad, white and in the background
    // picture's render mode; width, height (at least 1) and aspect from the picture file itself.
    void LoadTexture(const std::string& fileName);
    // Loads the settings' picture when it is not the one loaded, or was unloaded; stamps it. A picture that cannot
    // be read switches the background picture off.
    void Update();
    // The picture behind the scene, while enabled: never over a captured walkthrough background, and in the top-down
    // view only into rendered images. The quad is 100 units high where 100 units fill the picture camera's field of
    // view, centred on the line of sight, with the picture's aspect, placed through the context's camera.
    void Draw(DrawContext& context);

    // The quad's world matrix for a picture of the aspect seen with the vertical field of view (degrees) through a
    // camera whose camera-to-world matrix is given.
    static Matrix QuadWorldMatrix(float aspect, float fieldOfViewDegrees, const Matrix& cameraToWorld);

    // The marks of the camera search, in fractions of the picture's width and height (x to the right, y down):
    // 0 and 1 are two ground points a apart, 2 and 3 two more b apart, 4 and 5 the foot and top of something
    // vertical c high (either order), 6 a ground point d from the camera's foot point.
    using Marks = std::array<Vec2, 7>;
    // Finds the height, field of view and angle of the camera that took the picture, searching every candidate near
    // the record's height; writes them into the record and answers how well they fit (0 .. 1; 0 when no candidate
    // could measure every mark). progress may be null.
    float CalculatePictureCamera(const Marks& marks, float a, float b, float c, float d, BackPictureSettings& settings,
                                 Progress* progress = nullptr);

    // The search's height range for a settings height: lo and hi (at least 2 apart when clamping made them equal).
    static void GetHeightRange(float height, float& lo, float& hi);
    // The progress range of a height range.
    static int GetProgressRange(float lo, float hi);

    // The ground point (y = 0) under the pixel, through the projection and view matrices and the viewport
    // (0, 0, width, height); (kNoPoint, kNoPoint, kNoPoint) when the pick segment from the near to the far distance
    // does not meet the ground.
    static Vec3 GroundPointOfMark(const Vec2& pixel, const Matrix& projection, const Matrix& view, float width,
                                  float height);
    // How many pixels an upright of height c standing on the ground at the lower of the two pixels (on equal y the
    // second) covers in the picture; kNoPoint when the foot misses the ground or the top lies behind the camera.
    static float VerticalPixelLength(const Vec2& a, const Vec2& b, float c, const Matrix& projection,
                                     const Matrix& view, float width, float height);

    Model* GetModel() const { return model; }
    Texture* GetTexture() const { return texture; }
    float GetAspect() const { return aspect; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }

private:
    // Registers the model on first use and builds its quad when it has none (a generated model has no file to load
    // from, so one that was unloaded is built again).
    void PrepareModel();
    // The quad's mesh in a fresh model tree, with the current picture's material.
    void BuildQuad();
    // The picture is the settings' file and still loaded.
    bool IsCurrent(const std::string& fileName) const;

    Texture* texture = nullptr;
    Model* model = nullptr;
    float aspect = 1.0f;
    int32_t width = 0;
    int32_t height = 0;
};
