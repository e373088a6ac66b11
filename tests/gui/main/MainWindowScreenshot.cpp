// Not a check: saves a picture of the window with the sample account for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*Screenshot*'
// writes /tmp/korvane-main-window.png (KV_SCREENSHOT names another file).
#include "gui/main/FieldList.h"
#include "gui/main/MainWindowFixture.h"

#include <QApplication>
#include <QPixmap>

namespace kv {
namespace {

class MainWindowScreenshot : public kvtest::TMainWindowFixture {};

TEST_F(MainWindowScreenshot, DISABLED_SaveScreenshot) {
    FOptions.ShowExpireRecordsWarning = false;
    OpenWindow();
    FWindow->resize(820, 520);
    FWindow->TreeView().expandAll();
    Focus(N.Bank);
    FWindow->FieldList().SelectRow(1);
    QApplication::processEvents();
    const QString path = qEnvironmentVariableIsSet("KV_SCREENSHOT") ? qEnvironmentVariable("KV_SCREENSHOT")
                                                                    : QStringLiteral("/tmp/korvane-main-window.png");
    EXPECT_TRUE(FWindow->grab().save(path));
}

} // namespace
} // namespace kv
