// The hot-key manager over the fake desktop's grabs: what it holds, what it lets through.
#include "core/desktop/HotKeyManager.h"

#include "platform/fake/FakeDesktopPorts.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

const TGlobalHotKey kWinA{TShortCut::Of('A'), true};
const TGlobalHotKey kWinZ{TShortCut::Of('Z'), true};
const TGlobalHotKey kCtrlF3{TShortCut::Of(0x72, TShortCut::scCtrl), false};

class HotKeyManagerTest : public ::testing::Test {
protected:
    HotKeyManagerTest() : Manager(&Port, [this] { return Now; }) {
        Manager.OnHotKeyPressed = [this](const TGlobalHotKey& hotKey) {
            Pressed << hotKey;
            if (PressAgainInside)
                Port.Press(hotKey);
        };
    }
    TFakeHotKeys Port;
    TQXHotKeyManager Manager;
    qint64 Now = 1000;
    bool PressAgainInside = false;
    QList<TGlobalHotKey> Pressed;
};

TEST_F(HotKeyManagerTest, RegistersWhatIsFreeAndLetsAllGo) {
    Port.TakenElsewhere = {kWinZ};
    EXPECT_EQ(Manager.Register(kWinA), 1);
    EXPECT_EQ(Manager.Register(kWinZ), 0) << "another program holds it";
    EXPECT_EQ(Manager.Register(kWinA), 0) << "held already";
    EXPECT_EQ(Manager.Register(TGlobalHotKey{}), 0);
    EXPECT_EQ(Port.Grabbed, QList<TGlobalHotKey>{kWinA});

    // Free only when nobody holds it, this program included; the trial grab is let go.
    EXPECT_FALSE(Manager.TestHotKey(kWinA));
    EXPECT_FALSE(Manager.TestHotKey(kWinZ));
    EXPECT_TRUE(Manager.TestHotKey(kCtrlF3));
    EXPECT_EQ(Port.Grabbed, QList<TGlobalHotKey>{kWinA});

    Manager.UnregisterAll();
    EXPECT_TRUE(Port.Grabbed.isEmpty());
    EXPECT_FALSE(Port.Press(kWinA));
}

TEST_F(HotKeyManagerTest, DropsRepeatsWithin250MsAndPressesDuringTheHandler) {
    Manager.Register(kWinA);
    Manager.Register(kCtrlF3);
    Port.Press(kWinA);
    Now += 249;
    Port.Press(kWinA);
    Port.Press(kCtrlF3);
    EXPECT_EQ(Pressed.size(), 1) << "within 250 ms of the last accepted press";
    Now += 1;
    Port.Press(kCtrlF3);
    EXPECT_EQ(Pressed, (QList<TGlobalHotKey>{kWinA, kCtrlF3}));

    // A press that arrives while the handler still runs (its waits turn the event loop) is dropped.
    Pressed.clear();
    Now += 1000;
    PressAgainInside = true;
    Port.Press(kWinA);
    EXPECT_EQ(Pressed.size(), 1);
}

} // namespace
} // namespace kv
