/*
 * Runs the welcome menu as a self-drawn window. Each timer tick finds the choice under the cursor,
 * moves the seeds and composes the whole picture in the back buffer, which paintEvent only copies
 * to the screen. Clicks go through the same hit test and enabled flags as the highlight, while
 * ENTER takes the choice that the last tick lit. The menu ends through done, with the choice or -1
 * as its result.
 */
#include "app/dialogs/IntroDlg.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ShadeWin.h"
#include "app/document/SceneShell.h"
#include "app/document/Settings.h"
#include "core/base/Program.h"
#include "core/base/TimeMs.h"
#include "core/math/Random.h"
#include "platform/process/QtDesktopOpener.h"

namespace {

constexpr uint32_t kBackgroundId = 2141;
constexpr uint32_t kHighlightIds[4] = {2148, 2152, 2146, 2154};
constexpr uint32_t kWebId = 2156;
constexpr uint32_t kExitId = 2150;
constexpr uint32_t kCheckId = 2158;
constexpr uint32_t kSpriteId = 2142;
constexpr uint32_t kMaskId = 2143;
constexpr int kSpriteWidth = 40;
constexpr int kSpriteHeight = 80;
// Seconds. After a stall of 3 s the seeds move on by 0.5 s only, at most 70 pixels at the top
// speed of 140 pixels a second.
constexpr float kMaxStep = 0.5f;
constexpr float kFirstStep = 0.1f;

// The hot rectangles (left, top, right, bottom) of choices 0 to 5.
constexpr int kRects[6][4] = {{0, 136, 150, 358},   {150, 136, 300, 358}, {300, 136, 450, 358},
                              {450, 136, 600, 358}, {300, 391, 450, 423}, {508, 392, 552, 416}};
constexpr int kToggle[4] = {12, 398, 195, 417};
// The same corner as kToggle's left and top; move both together, or the mark is drawn away from
// the spot that takes the click.
const QPoint kCheckAt(12, 398);

} // namespace

uint32_t IntroDlg::Clock::NowMs()
{
    return TimeMs();
}

float IntroDlg::Clock::RandomFloat(float low, float high)
{
    return ::RandomFloat(low, high);
}

int IntroDlg::Clock::RandomInt(int low, int high)
{
    return ::RandomInt(low, high);
}

QRect IntroDlg::ChoiceRect(int choice)
{
    if (choice < 0 || choice > kExitChoice)
        return QRect();
    const int* r = kRects[choice];
    // QRect's two-point form includes the second point, hence the -1: choice 0 covers x 0 to 149,
    // and x 150 belongs to choice 1 alone.
    return QRect(QPoint(r[0], r[1]), QPoint(r[2] - 1, r[3] - 1));
}

QRect IntroDlg::ToggleRect()
{
    return QRect(QPoint(kToggle[0], kToggle[1]), QPoint(kToggle[2] - 1, kToggle[3] - 1));
}

int IntroDlg::HitTest(QPoint point)
{
    for (int choice = 0; choice <= kExitChoice; ++choice)
        if (ChoiceRect(choice).contains(point))
            return choice;
    return -1;
}

// A clock passed in is not owned and has to outlive the dialog.
IntroDlg::IntroDlg(QWidget* parent, std::string address, Clock* clockIn)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), website(std::move(address)),
      clock(clockIn ? clockIn : &defaultClock), background(kBackgroundId), webHighlight(kWebId), exitHighlight(kExitId),
      checkMark(kCheckId), spriteSheet(kSpriteId), spriteMask(kMaskId), backBuffer(kWidth, kHeight), owner(parent)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    setModal(true);
    setFixedSize(kWidth, kHeight);
    // paintEvent covers the window from the back buffer, so Qt need not erase it first, which
    // would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    for (size_t i = 0; i < highlights.size(); ++i)
        highlights[i] = Bitmap(kHighlightIds[i]);
    enabled[kWebChoice] = !website.empty();
    // The frame behind is dimmed while the menu is open.
    if (owner) {
        shade = std::make_unique<ShadeWin>();
        shade->Create(owner->window());
    }
    Compose();
    lastFrame = Now();
    for (int i = 0; i < kSpriteCount; ++i) {
        // The lanes start at 40, 120 and so on to 520. With the shift of up to 20 pixels at
        // wake-up and a width of 40, lane 0 ends at 100 at most, just where lane 1 can begin, so
        // seeds do not overlap.
        sprites[static_cast<size_t>(i)].baseX = 40 + 80 * i;
        // Spread over six seconds so that the seeds do not all start together.
        sprites[static_cast<size_t>(i)].wake = lastFrame + clock->RandomFloat(0.0f, 6.0f);
    }
    timer.setInterval(kTickMs);
    // The cursor is polled, not taken from move events, so a choice also goes dark when the cursor
    // leaves the window.
    connect(&timer, &QTimer::timeout, this, [this] { Tick(mapFromGlobal(QCursor::pos())); });
    timer.start();
}

IntroDlg::~IntroDlg()
{
    // The shade goes before the frame is asked to repaint, so the frame shows undimmed again.
    timer.stop();
    shade.reset();
    if (owner)
        owner->window()->update();
}

void IntroDlg::EnableChoice(int choice, bool enable)
{
    if (choice < 0 || choice > kExitChoice || enabled[static_cast<size_t>(choice)] == enable)
        return;
    enabled[static_cast<size_t>(choice)] = enable;
    Compose();
    update();
}

bool IntroDlg::IsChoiceEnabled(int choice) const
{
    return choice >= 0 && choice <= kExitChoice && enabled[static_cast<size_t>(choice)];
}

float IntroDlg::Now()
{
    return static_cast<float>(clock->NowMs()) * 0.001f;
}

void IntroDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Centre();
}

void IntroDlg::Centre()
{
    // Centred on the frame it belongs to, also when the frame was still being placed as the menu came up.
    if (!owner)
        return;
    const QRect frame = owner->window()->geometry();
    // Runs on every visible tick, so it does nothing until the frame has moved or changed size.
    if (frame == centredOn)
        return;
    centredOn = frame;
    // QRect::center rounds down, hence the -1. For a frame of 1000 x 800 at 0, 0 the centre is
    // 499, 399 and the menu goes to 199, 186, which leaves 199 pixels on either side.
    move(frame.center() - QPoint(kWidth / 2 - 1, kHeight / 2 - 1));
    // The dimmed copy follows the frame too; the menu stays above it.
    if (shade && shade->geometry() != frame) {
        shade->Create(owner->window());
        raise();
        activateWindow();
    }
}

void IntroDlg::UpdateSprite(Sprite& sprite, float now)
{
    // wake is both state and time: above 0 the seed sleeps until that second, at 0 it falls.
    // Waking draws a new frame, column and speed, and the seed already moves in the same tick.
    if (sprite.wake > 0.0f) {
        if (now < sprite.wake)
            return;
        sprite.frame = clock->RandomInt(0, 5);
        sprite.x = static_cast<float>(sprite.baseX + clock->RandomInt(-20, 20));
        // Starts just above the picture. The way down to 429 is 509 pixels, about 8.5 s at 60
        // pixels a second and 3.6 s at 140.
        sprite.y = -static_cast<float>(kSpriteHeight);
        sprite.vx = 0.0f;
        sprite.vy = clock->RandomFloat(60.0f, 140.0f);
        sprite.wake = 0.0f;
    }
    sprite.x += sprite.vx * step;
    sprite.y += sprite.vy * step;
    if (sprite.y >= static_cast<float>(kHeight))
        sprite.wake = now + clock->RandomFloat(1.0f, 3.0f);
}

void IntroDlg::Tick(QPoint cursor)
{
    if (isVisible())
        Centre();
    hovered = HitTest(cursor);
    // Drops a disabled choice, and -1 stays -1. Compose and ENTER rely on this and do not check
    // the hovered choice themselves.
    if (!IsChoiceEnabled(hovered))
        hovered = -1;
    const float now = Now();
    // The first tick takes a fixed step, since lastFrame dates from the constructor and the menu
    // may have been shown much later. The lower limit keeps the seeds from rising when the clock's
    // count wraps.
    step = firstTick ? kFirstStep : std::clamp(now - lastFrame, 0.0f, kMaxStep);
    firstTick = false;
    lastFrame = now;
    for (Sprite& sprite : sprites)
        UpdateSprite(sprite, now);
    Compose();
    if (isVisible())
        repaint();
}

// Starts from the background each time, so nothing of the last frame remains. The order is the
// layering: greyed choices, highlight, check mark, then the seeds over everything.
void IntroDlg::Compose()
{
    if (backBuffer.IsEmpty())
        return;
    if (!background.IsEmpty())
        background.CopyPixels(backBuffer, QPoint(0, 0), QRect(0, 0, kWidth, kHeight));
    else
        backBuffer.Image().fill(Qt::black);
    // A choice that cannot run is greyed: its picture and caption in grey, dimmed.
    QImage& picture = backBuffer.Image();
    for (int choice = 0; choice <= kExitChoice; ++choice) {
        if (enabled[static_cast<size_t>(choice)])
            continue;
        // Cut to the picture, as scanLine must not be asked for a row outside it. The cast below
        // needs a back buffer of 32 bits a pixel.
        const QRect rect = ChoiceRect(choice).intersected(picture.rect());
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                // Three fifths of the grey value: white (255) becomes 153.
                const int grey = qGray(row[x]) * 3 / 5;
                row[x] = qRgb(grey, grey, grey);
            }
        }
    }
    if (hovered >= 0) {
        const QRect rect = ChoiceRect(hovered);
        const Bitmap& lit = hovered < 4             ? highlights[static_cast<size_t>(hovered)]
                            : hovered == kWebChoice ? webHighlight
                                                    : exitHighlight;
        if (!lit.IsEmpty())
            lit.CopyPixels(backBuffer, rect.topLeft(), QRect(0, 0, rect.width(), rect.height()));
    }
    const Settings* settings = Settings::Get();
    if (settings && settings->IsShowIntro() && !checkMark.IsEmpty())
        checkMark.CopyPixels(backBuffer, kCheckAt, QRect(0, 0, checkMark.Width(), checkMark.Height()));
    if (spriteSheet.IsEmpty() || spriteMask.IsEmpty())
        return;
    for (const Sprite& sprite : sprites) {
        if (sprite.wake > 0.0f)
            continue;
        const QPoint at(static_cast<int>(std::lround(sprite.x)), static_cast<int>(std::lround(sprite.y)));
        const QRect frame(kSpriteWidth * sprite.frame, 0, kSpriteWidth, kSpriteHeight);
        // The mask comes first: it darkens the picture where the seed's light is then added. The
        // other way round it would darken the seed too.
        spriteMask.Multiply(backBuffer, at, frame);
        spriteSheet.AddSaturate(backBuffer, at, frame);
    }
}

void IntroDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, backBuffer.Image());
}

void IntroDlg::OpenWebPage()
{
    // Still needed although the choice starts disabled without an address, because EnableChoice
    // can enable it.
    if (website.empty()) {
        Program::Log("The welcome menu's web page is not set in this build");
        return;
    }
    QtDesktopOpener::Open(website);
}

void IntroDlg::Click(QPoint point)
{
    const int choice = HitTest(point);
    if (choice >= 0 && !IsChoiceEnabled(choice))
        return;
    const uint32_t now = clock->NowMs();
    // The unsigned difference stays right when the clock wraps: from 4294967290 to 20 is 26 ms. Qt
    // passes the second press of a double click to mousePressEvent by default, so a quick one
    // could open the page twice or flip the toggle back.
    const bool settled = !clickedBefore || now - lastClick > kDoubleClickMs;
    // Choices that close the menu are not held back by the double-click time.
    if (choice >= 0 && choice != kWebChoice) {
        done(choice);
        return;
    }
    if (!settled)
        return;
    if (choice == kWebChoice) {
        OpenWebPage();
    } else if (ToggleRect().contains(point)) {
        if (Settings* settings = Settings::Get())
            settings->SetShowIntro(!settings->IsShowIntro());
    } else {
        // A click on nothing returns before the time is noted, so it does not delay the next real
        // one.
        return;
    }
    lastClick = now;
    clickedBefore = true;
}

void IntroDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        Click(event->position().toPoint());
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void IntroDlg::keyPressEvent(QKeyEvent* event)
{
    // Handled keys are accepted here even when nothing is lit, so QDialog's own handling of ENTER
    // and ESC does not run.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // ENTER on the web caption opens the page as a click does and keeps the menu.
        if (hovered == kWebChoice)
            Click(ChoiceRect(kWebChoice).center());
        else if (hovered >= 0)
            done(hovered);
        event->accept();
        return;
    case Qt::Key_Escape:
        done(-1);
        event->accept();
        return;
    case Qt::Key_F1:
        SceneShell::Get().ShowHelp(kHelpTopic);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void IntroDlg::reject()
{
    // QDialog's own reject would give 0, which here means choice 0. Closing the window also comes
    // through reject.
    done(-1);
}
