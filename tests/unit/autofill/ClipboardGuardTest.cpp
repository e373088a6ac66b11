/*
 * Tests TKVClipboard, which puts text on a clipboard port and clears it later through a timer
 * port. Neither fake runs by itself: Tick stands in for the timer firing. Throughout, the guard
 * clears the clipboard only while it still holds the text the guard put there. Once that text is
 * cleared or found gone, the guard forgets it.
 */
#include "core/autofill/ClipboardGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

// A clipboard that another program may also write, and a timer the test fires by hand.
class TFakeClipboard : public TClipboardPort {
public:
    QString Text() const override { return FText; }
    void SetText(const QString& text) override { FText = text; }
    void Clear() override {
        FText.clear();
        ++Clears;
    }
    // This writes the text directly, bypassing the guard, as a copy in another program would.
    void OtherProgramCopies(const QString& text) { FText = text; }
    int Clears = 0;

private:
    QString FText;
};

// The timer only records its interval and state; a test fires it by calling Tick.
class TFakeTimer : public TClipboardTimer {
public:
    void Start(int intervalMs) override {
        Interval = intervalMs;
        FActive = true;
    }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }
    int Interval = 0;

private:
    bool FActive = false;
};

class ClipboardGuardTest : public ::testing::Test {
protected:
    TFakeClipboard FClipboard;
    TFakeTimer FTimer;
    // The guard is held by a pointer so the last test can destroy it midway with reset.
    std::unique_ptr<TKVClipboard> FGuard = std::make_unique<TKVClipboard>(FClipboard, FTimer);
};

// The interval is given in seconds: 10 becomes a timer of 10000 ms.
TEST_F(ClipboardGuardTest, TickClearsOnlyTheOwnValueAndKeepsCheckingOtherwise) {
    FGuard->PutText(QStringLiteral("s3cret"), 10);
    EXPECT_EQ(FClipboard.Text(), QStringLiteral("s3cret"));
    EXPECT_TRUE(FTimer.IsActive());
    EXPECT_EQ(FTimer.Interval, 10000);

    FClipboard.OtherProgramCopies(QStringLiteral("other"));
    // The clipboard holds other text, so nothing is cleared and the timer keeps running for a
    // later check.
    FGuard->Tick();
    EXPECT_EQ(FClipboard.Text(), QStringLiteral("other")) << "text of another program stays";
    EXPECT_TRUE(FTimer.IsActive()) << "the guard keeps checking";

    FClipboard.OtherProgramCopies(QStringLiteral("s3cret"));
    // The clipboard text equals the guard's own text again, so it is cleared and the timer stops.
    FGuard->Tick();
    EXPECT_EQ(FClipboard.Text(), QString());
    EXPECT_FALSE(FTimer.IsActive());
    EXPECT_FALSE(FGuard->HoldsValue());
}

TEST_F(ClipboardGuardTest, ANewCopyRestartsTheTimerAndACopyWithoutIntervalCancelsIt) {
    FGuard->PutText(QStringLiteral("first"), 10);
    FGuard->PutText(QStringLiteral("second"), 10);
    EXPECT_TRUE(FTimer.IsActive());
    FGuard->Tick();
    EXPECT_EQ(FClipboard.Text(), QString()) << "the second value is cleared";

    FGuard->PutText(QStringLiteral("third"), 10);
    // An interval of 0 stops the pending clear, and the new text stays on the clipboard with no
    // clear scheduled.
    FGuard->PutText(QStringLiteral("fourth"), 0);
    EXPECT_FALSE(FTimer.IsActive()) << "interval 0 cancels the pending clear";
    EXPECT_EQ(FClipboard.Text(), QStringLiteral("fourth"));
}

TEST_F(ClipboardGuardTest, DestructionClearsOnlyWhatTheGuardPlaced) {
    struct TCase {
        const char* Name;
        bool Copy;
        bool OtherAfter;
        QString Expected;
    };
    const TCase cases[] = {
        {"own value still there", true, false, QString()},
        {"another program copied later", true, true, QStringLiteral("other")},
        {"nothing copied in the run", false, true, QStringLiteral("other")},
    };
    // Each case has its own clipboard, timer and guard. The inner block destroys the guard before
    // the check.
    for (const TCase& c : cases) {
        TFakeClipboard clipboard;
        TFakeTimer timer;
        {
            TKVClipboard guard(clipboard, timer);
            if (c.Copy)
                guard.PutText(QStringLiteral("pw"), 0);
            if (c.OtherAfter)
                clipboard.OtherProgramCopies(QStringLiteral("other"));
        }
        EXPECT_EQ(clipboard.Text(), c.Expected) << c.Name;
    }
}

// A cleared clipboard leaves nothing of the secret in the guard: it is neither remembered nor
// checked for any longer.
TEST_F(ClipboardGuardTest, ClearingForgetsTheRememberedText) {
    FGuard->PutText(QStringLiteral("pw"), 5);
    FClipboard.OtherProgramCopies(QStringLiteral("other"));
    // ClearAll empties the clipboard even when it holds another program's text.
    FGuard->ClearAll();
    EXPECT_EQ(FClipboard.Text(), QString());
    EXPECT_FALSE(FTimer.IsActive());
    EXPECT_FALSE(FGuard->HoldsValue());

    // Lock and log off clear only our own text, and forget it also when it is gone already.
    FGuard->PutText(QStringLiteral("pw"), 5);
    FClipboard.OtherProgramCopies(QStringLiteral("other"));
    // ClearIfOwn leaves other text in place but still forgets the guard's own.
    FGuard->ClearIfOwn();
    EXPECT_EQ(FClipboard.Text(), QStringLiteral("other"));
    EXPECT_FALSE(FGuard->HoldsValue());

    FGuard->PutText(QStringLiteral("pw"), 5);
    FGuard->ClearOnDestroy = false;
    // The clipboard again holds the guard's own text, so only ClearOnDestroy keeps it from being
    // cleared when the guard is destroyed.
    FClipboard.OtherProgramCopies(QStringLiteral("pw"));
    FGuard.reset();
    EXPECT_EQ(FClipboard.Text(), QStringLiteral("pw")) << "ClearOnDestroy off";
}

} // namespace
} // namespace kv
