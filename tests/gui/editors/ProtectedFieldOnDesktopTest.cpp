// The window half of the protected-field end-to-end test (tests/e2e/ProtectedFieldE2eTest.cpp):
// it runs only when that test starts this program on a real X desktop. It shows the record
// editor with the password shown and its copies going through a clipboard guard, prints the
// screen rectangles of the password box and of the login box ("password X Y W H", "login X Y W
// H") and "ready", and closes on a line "end" on standard input.
#include "core/autofill/ClipboardGuard.h"
#include "gui/editors/RecordEditDialog.h"
#include "gui/main/QtClipboard.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/editors/EditorsFixture.h"

#include <QLineEdit>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

namespace kv {
namespace {

class ProtectedFieldOnDesktop : public EditorsFixture {};

void PrintRect(const char* name, const QWidget* widget) {
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    std::printf("%s %d %d %d %d\n", name, at.x(), at.y(), widget->width(), widget->height());
}

TEST_F(ProtectedFieldOnDesktop, ShowsTheRecordEditor) {
    if (qEnvironmentVariable("KV_PROTECTED_FIELD_DESKTOP") != QLatin1String("1"))
        GTEST_SKIP() << "started by the end-to-end protected-field test only";
    const TNodeId group = Group("Web", {{"Login", ftLogin}, {"Password", ftPassword}});
    const TNodeId record = Record(group, "Bank", {"joe", "p4ssw0rd"});
    TQtClipboardPort port;
    TQtClipboardTimer timer;
    TKVClipboard guard(port, timer);
    Context.CopySecret = [&guard](const QString& secret) { guard.PutText(secret, 0); };
    TfrmEditRecord::TSetup setup;
    setup.Entry = *Tree.Entry(record);
    setup.FieldNames = Tree.GroupFields(group).Names;
    TfrmEditRecord dialog(Context, setup);
    dialog.setWindowTitle(QStringLiteral("Protected field test"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 10000));
    ASSERT_TRUE(dialog.Row(1).Password->ShowPass());

    PrintRect("password", dialog.Row(1).Password);
    PrintRect("login", dialog.Row(0).Edit);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char line[64] = {};
        if (!fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "end")
            loop.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    loop.exec();
}

} // namespace
} // namespace kv
