#pragma once

// What the tests of the skin and the skinned controls share: the widgets application, a fresh application object,
// an in-memory settings store with a chosen colour scheme, the program's skin, and a parent window that keeps the
// notifications its controls post or send.

#include <cstdint>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/controls/ControlEvent.h"
#include "app/controls/UISkin.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/GuiApplication.h"
#include "support/WidgetsApplication.h"
#include "support/app/AppFixture.h"

// A window that keeps every notification its children send it, in order.
class NotificationLog : public QWidget
{
public:
    struct Entry
    {
        uint32_t message;
        int id;
        int code;
        intptr_t value;
    };
    std::vector<Entry> entries;

    // The notifications of one message.
    std::vector<Entry> Of(uint32_t message) const
    {
        std::vector<Entry> out;
        for (const Entry& entry : entries)
            if (entry.message == message)
                out.push_back(entry);
        return out;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ControlEvent::EventType()) {
            const auto* notification = static_cast<ControlEvent*>(e);
            entries.push_back(
                {notification->Message(), notification->Id(), notification->Code(), notification->Value()});
            return true;
        }
        return QWidget::event(e);
    }
};

class ControlsTest : public AppFixture
{
public:
    static void SetUpTestSuite() { WidgetsApplication::Start("app_shell_tests"); }
    static void TearDownTestSuite() { WidgetsApplication::Stop(); }

protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        BRELLOW_REQUIRE_GUI();
        storeInstall.Install(&store);
        skin = std::make_unique<UISkin>();
    }
    void TearDown() override
    {
        skin.reset();
        storeInstall.Restore();
        AppFixture::TearDown();
    }

    // Every event waiting is delivered (posted notifications included).
    static void Deliver()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // The tile's pixel (0x00RRGGBB) that a pattern shows at (x, y) of a window whose client origin lies at the
    // screen point (no main frame: the tile is anchored at the screen's (0, 0)).
    uint32_t TileAt(int x, int y, QPoint screen) const
    {
        const QImage& tile = skin->GetBackground();
        const int tx = ((x + screen.x()) % 256 + 256) % 256;
        const int ty = ((y + screen.y()) % 256 + 256) % 256;
        return tile.pixel(tx, ty) & 0xFFFFFFu;
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<UISkin> skin;
};
