// The panel that ships with the program, loaded from the build's panel folder by the real host:
// it lists what it was given, sends its commands for the node it shows, and keeps its own
// settings in its section of the account settings file without touching the rest.
#include "gui/GuiFixture.h"

#include "core/plugins/FloatingPanelHost.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace kv {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QWidget* PanelWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("frmDefaultKVPanel"))
            return widget;
    return nullptr;
}

TEST(DefaultPanelTest, ListsTheTreeSendsCommandsAndKeepsItsOwnSection) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Home.ini"));
    const QByteArray before = "[Common]\r\nLanguage=deu.lng\r\n[View]\r\nWebStyle=1\r\n";
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }

    TKVTree tree;
    TPasswordEntry group;
    group.Kind = nkGroup;
    group.Name = "Web";
    group.Fields[0] = "Login";
    group.Fields[1] = "URL";
    group.FieldTypes[1] = ftURL;
    const TNodeId web = tree.InsertNode(kNoNode, -1, group);
    tree.AddTrash(web, "Trash");
    TPasswordEntry record;
    record.Kind = nkRecord;
    record.Name = "Bank";
    record.Fields[0] = "joe";
    record.Flag = 1;
    const TNodeId bank = tree.InsertNode(web, -1, record);
    record.Name = "Shop";
    record.Flag = 0;
    record.Fields[1] = "https://shop.example";
    tree.InsertNode(web, -1, record);

    TFloatingPanelHost host(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/FloatingPanels"));
    ASSERT_TRUE(host.ListPanels().contains(QStringLiteral("DefaultKVPanel")));
    EXPECT_EQ(host.PanelDisplayName(QStringLiteral("DefaultKVPanel")), QStringLiteral("DefaultKVPanel v1.0"));
    std::vector<TPanelRequest> requests;
    host.OnRequest = [&](const TPanelRequest& request) {
        requests.push_back(request);
        return 0;
    };
    host.Load(settings, QStringLiteral("DefaultKVPanel"), QStringLiteral("Automatisch ausfüllen"));
    host.SetState(false);
    host.SetData(tree, 0);
    host.Show();

    QWidget* panel = PanelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* tabs = panel->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Lesezeichen")); // the account's language
    auto* bookmarks = panel->findChild<QListWidget*>(QStringLiteral("lvwBookmarks"));
    ASSERT_EQ(bookmarks->count(), 1);
    EXPECT_EQ(bookmarks->item(0)->text(), QStringLiteral("Bank"));
    kvtest::SaveScreenshot(panel, QStringLiteral("default-panel-bookmarks"));

    // A double click on a record auto-fills it; the buttons bring the program or auto-fill the window.
    tabs->setCurrentIndex(1);
    auto* records = panel->findChild<QListView*>(QStringLiteral("lvwRecords"));
    ASSERT_EQ(records->model()->rowCount(), 3);
    kvtest::SaveScreenshot(panel, QStringLiteral("default-panel-records"));
    const QModelIndex row = records->model()->index(1, 0);
    EXPECT_EQ(row.data().toString().trimmed(), QStringLiteral("Bank"));
    const QRect rect = records->visualRect(row);
    // A view takes a double click only on the item the first click pressed.
    QTest::mouseClick(records->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(records->viewport(), Qt::LeftButton, {}, rect.center());
    panel->findChild<QPushButton*>(QStringLiteral("btnShowProgram"))->click();
    panel->findChild<QPushButton*>(QStringLiteral("btnSmartAutoFill"))->click();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Command, 0);
    EXPECT_EQ(requests[0].Node, bank);
    EXPECT_EQ(requests[1].Command, 4);
    EXPECT_EQ(requests[2].Command, 3);

    // Its position goes into its own section; every other byte of the file stays.
    host.Hide();
    EXPECT_FALSE(panel->isVisible());
    host.Free();
    EXPECT_EQ(PanelWindow(), nullptr);
    const QByteArray after = ReadAll(settings);
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_TRUE(after.contains("[DefaultKVPanel]\r\nOpacity=100\r\nRememberPosition=1\r\nLeft="))
        << after.toStdString();
}

} // namespace
} // namespace kv
