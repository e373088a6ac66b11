// A run sent through the desktop's ports (the fake platform's windows and keyboard): the target
// window is checked before every piece, values are typed literally, and the clipboard is used
// only for text the keyboard cannot type, then given back.
#include "core/autofill/AutoFillSender.h"

#include "unit/TestSupport.h"

#include "core/tree/RecordEditRules.h"
#include "platform/fake/FakeDesktopPorts.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace kv {
namespace {

class TTestClipboard : public TClipboardPort {
public:
    QString Text() const override { return FText; }
    void SetText(const QString& text) override {
        if (Takes)
            FText = text;
        Log << QStringLiteral("set ") + text;
    }
    void Clear() override {
        FText.clear();
        Log << QStringLiteral("clear");
    }
    bool Takes = true;
    QString FText;
    QStringList Log;
};

class AutoFillSenderTest : public ::testing::Test {
protected:
    AutoFillSenderTest() {
        Group = kvtest::AddTestGroup(Tree, "Web", {{"Login", ftLogin}, {"Password", ftPassword}});
        Windows.Front = {7, QStringLiteral("Log on"), QStringLiteral("zenity"), 0, {}};
    }
    TNodeId Record(const QByteArray& login, const QByteArray& password, const QByteArray& script) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Bank";
        record.Fields[0] = login;
        record.Fields[1] = password;
        record.FieldTypes = {ftLogin, ftPassword};
        record.AutoFill = PackAutoFillItems({{false, aftWindowCaption, "Log on", script}});
        return Tree.InsertNode(Group, -1, record);
    }
    TAutoFillRun Run(TNodeId record, quint64 target = 0) {
        TPortAutoFillDesktop desktop(
            Windows, Keys, Clipboard, [this](int ms) { Waited << ms; }, target);
        return RunAutoFill(Tree, record, 0, 0, {5, false}, desktop);
    }

    TKVTree Tree;
    TNodeId Group = kNoNode;
    TFakeWindows Windows;
    TFakeKeys Keys;
    TTestClipboard Clipboard;
    QList<int> Waited;
};

TEST_F(AutoFillSenderTest, TypesValuesLiterallyIntoTheTarget) {
    const TNodeId bank = Record("joe", "p{Enter}\tw", "%Login%{Tab}%Password%{Enter}");
    Keys.Untypable = QStringLiteral("\t");
    Clipboard.FText = QStringLiteral("mine");
    EXPECT_EQ(Run(bank), arSent);
    // The value's tab cannot be typed: that text alone is pasted, and the clipboard comes back.
    EXPECT_EQ(Keys.Sent, (QStringList{"text:joe", "key:Tab", "paste", "key:Enter"}));
    EXPECT_EQ(Clipboard.Log, (QStringList{"set p{Enter}\tw", "set mine"}));
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("mine"));
    EXPECT_EQ(Keys.Waits, 1) << "the run first waits for the user's keys";
}

TEST_F(AutoFillSenderTest, StopsWhenAnotherWindowTakesTheFocus) {
    const TNodeId bank = Record("joe", "pw", "%Login%{Tab}{Delay200}%Password%{Enter}");
    // The third look (before the pause) finds another window in front.
    Windows.OnLook = [this](int look) {
        if (look == 3)
            Windows.Front = {9, QStringLiteral("Terminal"), QString(), 0, {}};
    };
    EXPECT_EQ(Run(bank), arTargetLost);
    EXPECT_EQ(Keys.Sent, (QStringList{"text:joe"})) << "nothing reaches the other window";

    // A run meant for a window that is no longer in front sends nothing at all.
    Keys.Sent.clear();
    Windows.OnLook = nullptr;
    EXPECT_EQ(Run(bank, 7), arTargetLost);
    EXPECT_TRUE(Keys.Sent.isEmpty());
}

TEST_F(AutoFillSenderTest, NoPasteWhenTheClipboardDoesNotTakeTheText) {
    const TNodeId bank = Record("joe", "pw", "%Login%{Enter}");
    Keys.Untypable = QStringLiteral("j");
    Clipboard.Takes = false;
    Clipboard.FText = QStringLiteral("mine");
    EXPECT_EQ(Run(bank), arFailed);
    EXPECT_TRUE(Keys.Sent.isEmpty()) << "Ctrl+V would paste the old text and Enter would send it";
    EXPECT_EQ(Clipboard.Text(), QStringLiteral("mine"));
}

} // namespace
} // namespace kv
