#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <QDialog>
#include <QTimer>

#include "app/controls/Bitmap.h"

class QKeyEvent;
class QMouseEvent;
class ShadeWin;

// The welcome menu: one picture with four ways to start (open a saved landscape, open a sample, start with the
// wizard, start from scratch), the product's web page, exit, and the check box that says whether the menu shows at
// start-up. It has no controls: it composes itself from bitmaps in a back buffer every 30 ms tick, lights the
// choice under the cursor and lets small glowing seeds fall down the picture. The main frame behind it is dimmed
// while it is open. The result is the choice (0, 1, 2, 3 or 5) or -1 for ESC; the web page opens inside the menu.
// A choice that cannot run (the web page without an address, a command of the program not installed) is shown
// greyed, as a menu shows such an item: it is never lit and a click or ENTER on it does nothing.
class IntroDlg : public QDialog
{
public:
    static constexpr int kWidth = 602;
    static constexpr int kHeight = 429;
    static constexpr int kTickMs = 30;
    static constexpr int kSpriteCount = 7;
    static constexpr int kWebChoice = 4;
    static constexpr int kExitChoice = 5;
    static constexpr uint32_t kDoubleClickMs = 100;
    static constexpr int kHelpTopic = 103;
    // The window's title (the window manager's; the menu shows none).
    static constexpr const char* kTitle = "Welcome to Brellow";

    // The clock and the random numbers of the animation (the program's by default; tests give their own).
    class Clock
    {
    public:
        virtual ~Clock() = default;
        virtual uint32_t NowMs();
        virtual float RandomFloat(float low, float high);
        virtual int RandomInt(int low, int high);
    };

    // A falling seed.
    struct Sprite
    {
        int baseX = 0;
        float x = 0.0f;
        float y = 0.0f;
        float vx = 0.0f;
        float vy = 0.0f;
        int frame = 0;
        // Seconds; above 0 while the seed sleeps.
        float wake = 0.0f;
    };

    // website: the page choice 4 opens (empty: none configured, which is logged). clock: null for the program's.
    IntroDlg(QWidget* parent, std::string website, Clock* clock = nullptr);
    ~IntroDlg() override;

    // The choice at the point (client pixels), -1 for none; the toggle is not a choice.
    static int HitTest(QPoint point);
    static QRect ChoiceRect(int choice);
    static QRect ToggleRect();

    // Enables or disables a choice (0 to 5); all but the web page without an address start enabled.
    void EnableChoice(int choice, bool enable);
    bool IsChoiceEnabled(int choice) const;

    // One tick with the cursor at the point: the choice under it, the sprites stepped, the picture composed.
    void Tick(QPoint cursor);
    // A left click at the point (client pixels).
    void Click(QPoint point);

    int GetHovered() const { return hovered; }
    float GetStep() const { return step; }
    const std::array<Sprite, kSpriteCount>& GetSprites() const { return sprites; }
    // The composed picture (602 x 429).
    const QImage& GetPicture() const { return backBuffer.Image(); }
    const ShadeWin* GetShade() const { return shade.get(); }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Compose();
    void Centre();
    void UpdateSprite(Sprite& sprite, float now);
    void OpenWebPage();
    float Now();

    std::string website;
    Clock defaultClock;
    Clock* clock;
    Bitmap background;
    std::array<Bitmap, 4> highlights;
    Bitmap webHighlight;
    Bitmap exitHighlight;
    Bitmap checkMark;
    Bitmap spriteSheet;
    Bitmap spriteMask;
    Bitmap backBuffer;
    std::array<Sprite, kSpriteCount> sprites{};
    std::array<bool, kExitChoice + 1> enabled{true, true, true, true, true, true};
    std::unique_ptr<ShadeWin> shade;
    QWidget* owner = nullptr;
    QRect centredOn;
    QTimer timer;
    int hovered = -1;
    float lastFrame = 0.0f;
    float step = 0.0f;
    bool firstTick = true;
    uint32_t lastClick = 0;
    bool clickedBefore = false;
};
