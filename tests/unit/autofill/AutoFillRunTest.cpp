/*
 * Tests RunAutoFill, which expands the chosen auto-fill item of a record and sends the pieces
 * through a desktop interface. Its arguments are the tree, the record, the item index, a first
 * wait in milliseconds, options of a pause between pieces and a secure flag, and the desktop.
 * TRecordingDesktop logs every accepted call as a string, so a test can compare the whole
 * sequence. Its three flags let each way of sending text refuse, which exposes the order in which
 * RunAutoFill falls back.
 */
#include "core/autofill/AutoFillRun.h"

#include "unit/TestSupport.h"

#include "core/tree/RecordEditRules.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace kv {
namespace {

// Records what a run sends; each way of sending a text can be refused.
class TRecordingDesktop : public TAutoFillDesktop {
public:
    // The key is logged by its enumerator value, so in the first test Tab shows as "key 0" and
    // Enter as "key 1".
    void PressKey(TScriptKey key) override { Sent << QStringLiteral("key %1").arg(int(key)); }
    bool SetFocusedText(const QString& text) override { return Take(SetWorks, QStringLiteral("set "), text); }
    bool TypeText(const QString& text) override { return Take(TypeWorks, QStringLiteral("type "), text); }
    bool PasteText(const QString& text) override { return Take(PasteWorks, QStringLiteral("paste "), text); }
    void Wait(int ms) override { Sent << QStringLiteral("wait %1").arg(ms); }

    bool SetWorks = true, TypeWorks = true, PasteWorks = true;
    QStringList Sent;

private:
    // Only accepted text is logged, so refused attempts leave no trace and Sent shows just what
    // reached the desktop.
    bool Take(bool works, const QString& how, const QString& text) {
        if (works)
            Sent << how + text;
        return works;
    }
};

class AutoFillRunTest : public ::testing::Test {
protected:
    AutoFillRunTest() { Group = kvtest::AddTestGroup(Tree, "Web", {{"Login", ftLogin}, {"Password", ftPassword}}); }
    TNodeId Record(const QList<TAutoFillItem>& items) {
        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Bank";
        record.Fields[0] = "joe";
        // The "{Enter}" in this value checks that field values are sent as text and never as a
        // key.
        record.Fields[1] = "pw{Enter}";
        record.FieldTypes = {ftLogin, ftPassword};
        record.AutoFill = PackAutoFillItems(items);
        return Tree.InsertNode(Group, -1, record);
    }

    TKVTree Tree;
    TNodeId Group = kNoNode;
    TRecordingDesktop Desktop;
};

TEST_F(AutoFillRunTest, SendsTheSelectedItemWithItsWaits) {
    const TNodeId bank = Record({{false, aftWindowCaption, "Bank", "%Login%{Tab}%Password%{Enter}"},
                                 {false, aftWindowCaption, "Bank 2", "{Delay50}%Login%"}});
    // The password's "{Enter}" is text; the script's own is a key. 10 ms between pieces.
    EXPECT_EQ(RunAutoFill(Tree, bank, 0, 100, {10, true}, Desktop), arSent);
    // The first wait of 100 comes first. The 10 ms pause falls only between pieces, never before
    // the first one.
    EXPECT_EQ(Desktop.Sent,
              (QStringList{"wait 100", "set joe", "wait 10", "key 0", "wait 10", "set pw{Enter}", "wait 10", "key 1"}));
    Desktop.Sent.clear();
    // Item 1 starts with "{Delay50}", which becomes "wait 50". The first wait and the pause are
    // both 0, and no wait is logged for either of them.
    EXPECT_EQ(RunAutoFill(Tree, bank, 1, 0, {0, true}, Desktop), arSent);
    EXPECT_EQ(Desktop.Sent, (QStringList{"wait 50", "set joe"}));
}

TEST_F(AutoFillRunTest, TextFallsBackFromSettingToTypingToPasting) {
    const TNodeId bank = Record({{false, aftWindowCaption, "Bank", "%Login%"}});
    const struct {
        bool Secure, Set, Type, Paste;
        TAutoFillRun Result;
        QStringList Sent;
    } cases[] = {
        {true, true, true, true, arSent, {"set joe"}},   {true, false, true, true, arSent, {"type joe"}},
        {false, true, true, true, arSent, {"type joe"}}, {true, false, false, true, arSent, {"paste joe"}},
        {true, false, false, false, arFailed, {}},
    };
    // The secure flag decides the first method: with it, setting is tried and then typing. Without
    // it, typing is tried first. Pasting comes last, and when all three refuse the result is
    // arFailed.
    for (const auto& c : cases) {
        Desktop.Sent.clear();
        Desktop.SetWorks = c.Set;
        Desktop.TypeWorks = c.Type;
        Desktop.PasteWorks = c.Paste;
        EXPECT_EQ(RunAutoFill(Tree, bank, 0, 0, {0, c.Secure}, Desktop), c.Result);
        EXPECT_EQ(Desktop.Sent, c.Sent);
    }
}

TEST_F(AutoFillRunTest, NothingIsSentWithoutAScript) {
    const TNodeId empty = Record({{false, aftWindowCaption, "Bank", ""}});
    EXPECT_EQ(RunAutoFill(Tree, empty, 0, 100, {}, Desktop), arNoScript);
    const TNodeId list = Record({{false, aftWindowCaption, "A", "x"}, {false, aftURL, "b", "y"}});
    EXPECT_EQ(RunAutoFill(Tree, list, 5, 100, {}, Desktop), arNoScript) << "no such item";
    EXPECT_TRUE(Desktop.Sent.isEmpty());
    EXPECT_EQ(RunAutoFill(Tree, list, -1, 0, {0, false}, Desktop), arSent) << "a negative index is the first item";
    EXPECT_EQ(Desktop.Sent, QStringList{"type x"});
    // A group is not a record, and the run throws on it.
    EXPECT_THROW(RunAutoFill(Tree, Group, 0, 0, {}, Desktop), std::logic_error);
}

} // namespace
} // namespace kv
