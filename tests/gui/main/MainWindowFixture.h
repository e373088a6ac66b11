/*
 * Provides a shared fixture for main-window tests. It makes a temporary data folder, writes a
 * small account with the Default-None method, opens that account in a TfrmMain with a fixed clock,
 * and records the ids of nodes in the loaded tree. TRecordingPlatform stands in for the desktop:
 * instance and tray calls give fixed answers, URL and path opens are appended to lists for checks,
 * and OpenSucceeds lets a test make URL opens report failure. Tests call OpenWindow first and must
 * call FindNodes again after any reload. The destructor destroys the window first, then resets the
 * scripted dialogs and clears the language.
 */
#pragma once

#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"
#include "gui/GuiFixture.h"
#include "gui/main/MainContext.h"
#include "gui/main/MainWindow.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"
#include "platform/fake/FakeDesktopPorts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace kvtest {

// The desktop as the main window uses it: shell opens are recorded.
class TRecordingPlatform : public kv::TPlatform {
public:
    // The folders are held by value. Folders() returns this same set, and PrivateFolder is built
    // under its Data folder.
    explicit TRecordingPlatform(kv::TFolders folders) : FFolders(std::move(folders)) {}
    kv::TFolders Folders() const override { return FFolders; }
    // Single-instance calls succeed and sending to another instance fails, so the window acts as
    // the only running copy.
    bool AcquireInstance() override { return true; }
    bool HoldsInstance() const override { return true; }
    bool WaitToAcquireInstance(int) override { return true; }
    void ReleaseInstance() override {}
    bool ListenForCommands(std::function<void(const kv::TInstanceMessage&)>) override { return true; }
    bool SendToRunningInstance(const kv::TInstanceMessage&) override { return false; }
    // Every URL is recorded even when OpenSucceeds is false, so a retry shows up as an extra
    // entry.
    bool OpenUrl(const QUrl& url) override {
        OpenedUrls.append(url);
        return OpenSucceeds;
    }
    // Paths are recorded and always reported as opened.
    bool OpenPath(const QString& path) override {
        OpenedPaths.append(path);
        return true;
    }
    bool HasUserIdentifiers() const override { return true; }
    // No stored identity and no password on stdin: both calls return an empty optional.
    std::optional<QByteArray> UserIdentity() override { return std::nullopt; }
    bool IsTrayAvailable() const override { return false; }
    // A fixed 96 logical DPI keeps sizes independent of the test machine's screen.
    double LogicalDpi() const override { return 96; }
    std::optional<QByteArray> ReadPasswordFromStdin() override { return std::nullopt; }
    void PrintWarning(const QString&) override {}
    bool RemoveAutostartEntry() override { return true; }
    QString PrivateFolder() const override { return FFolders.Data + QStringLiteral("private"); }
    // The port getters return the public fake members, so tests can inspect what the window sent
    // to them.
    kv::TWindowPort* Windows() override { return &FakeWindows; }
    kv::TKeyPort* Keys() override { return &FakeKeys; }
    kv::TAccessibilityPort* Accessibility() override { return &FakeAccessibility; }

    // The window in front and what auto-fill sent it.
    kv::TFakeWindows FakeWindows;
    kv::TFakeKeys FakeKeys;
    kv::TFakeAccessibility FakeAccessibility;
    QList<QUrl> OpenedUrls;
    QStringList OpenedPaths;
    // Setting this to false makes every later OpenUrl report a refusal.
    bool OpenSucceeds = true;

private:
    kv::TFolders FFolders;
};

// Ids of the nodes of the account every main window test opens.
struct TSampleNodes {
    // Each id stays kNoNode until FindNodes looks it up in the loaded tree.
    kv::TNodeId Web = kv::kNoNode, WebTrash = kv::kNoNode, Mail = kv::kNoNode, Other = kv::kNoNode;
    kv::TNodeId Shops = kv::kNoNode, Old = kv::kNoNode;      // folders of Web; Old inside Shops
    kv::TNodeId Bank = kv::kNoNode, Shop = kv::kNoNode;      // records in Web and in Shops
    kv::TNodeId Expired = kv::kNoNode, Gone = kv::kNoNode;   // an expired record; one in the trash
    kv::TNodeId Inbox = kv::kNoNode, OtherRec = kv::kNoNode; // records of Mail and Other
};

// A small account (groups Web with seven field types, Mail with Web's login and password
// fields, Other with a text field only) written with "Default-None" and opened in TfrmMain.
class TMainWindowFixture : public ::testing::Test {
protected:
    // Members are initialised in declaration order. FDir comes first, so its path exists when
    // FFolders is made from it. FContext comes after every member it refers to, including the
    // default-built FAccount.
    TMainWindowFixture()
        : FFolders(kvtest::MakeTestFolders(FDir.path() + QLatin1Char('/'))),
          FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")), FOptions(FFolders), FGlobal(FFolders),
          FPlatform(FFolders), FContext{FAccount, FPlugins, FOptions, FGlobal, FFolders, FPlatform} {
        // The language is process-wide, so it is set here and cleared in the destructor. eng.lng
        // is made the default.
        auto language = std::make_shared<kv::TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        kv::SetLanguage(language);
        // Drops any scripted answers an earlier test left behind.
        kv::QXDialogs::ResetScript();
        FAccount.SetFolder(FFolders.Data + QStringLiteral("Accounts/"));
        FAccount.SetName(QStringLiteral("Home"));
        // Tests that answer password prompts use "master" as the correct password.
        FAccount.SetPassword("master");
        FAccount.SetMethod(QStringLiteral("Default-None"));
        // Backups are turned off so that saving the account makes no backup files.
        FOptions.BackupEnabled = false;
    }
    // The window is destroyed before the dialog scripts and the language are reset.
    ~TMainWindowFixture() override {
        FWindow.reset();
        kv::QXDialogs::ResetScript();
        kv::QXFileDialogs::ResetScript();
        kv::SetLanguage(nullptr);
    }

    // Fixed "now" for expiry: day 45000.
    static constexpr double kNow = 45000.0;

    // Builds the tree in memory and saves it to the account file. The ids stored in N here belong
    // to this tree, which is why OpenWindow looks them up again after loading.
    void WriteSampleAccount() {
        using namespace kv;
        TKVTree tree;
        TPasswordEntry group;
        group.Kind = nkGroup;
        group.Name = "Web";
        // A group's field lists give its records their rows. Web's seven fields make Bank's rows 0
        // to 6, with Login at 0 and Note at 6.
        group.Fields = {"Login", "Password", "URL", "Run", "E-mail", "File", "Note"};
        group.FieldTypes = {ftLogin, ftPassword, ftURL, ftCommandLine, ftEmail, ftFile, ftText};
        N.Web = tree.InsertNode(kNoNode, -1, group);
        // Each group gets its own trash node, but only Web's trash id is kept.
        N.WebTrash = tree.AddTrash(N.Web, "Trash");
        group.Name = "Mail";
        group.Fields = {"Login", "Password"};
        group.FieldTypes = {ftLogin, ftPassword};
        N.Mail = tree.InsertNode(kNoNode, -1, group);
        tree.AddTrash(N.Mail, "Trash");
        group.Name = "Other";
        group.Fields = {"Text A", "Text B"};
        group.FieldTypes = {ftText, ftText};
        N.Other = tree.InsertNode(kNoNode, -1, group);
        tree.AddTrash(N.Other, "Trash");

        TPasswordEntry folder;
        folder.Kind = nkFolder;
        folder.Name = "Shops";
        folder.Comment = "online shops";
        N.Shops = tree.InsertNode(N.Web, -1, folder);
        folder.Name = "Old";
        folder.Comment.clear();
        N.Old = tree.InsertNode(N.Shops, -1, folder);

        TPasswordEntry record;
        record.Kind = nkRecord;
        record.Name = "Bank";
        // Bank's values exercise masking and expansion. %Login% and %Password% appear inside URL
        // and Run, the e-mail carries a query, and the file is a relative attachment name.
        record.Fields = {"joe",
                         "p4ss word",
                         "https://bank.example/?u=%Login%&p=%Password%",
                         "/bin/echo %Login% %Password%",
                         "joe@bank.example?bcc=eve@evil.example",
                         MakeAttachmentValue("../../statement.pdf", "abc"),
                         "plain note"};
        record.Comment = "the bank's comment";
        // Changed one day before kNow, with no ExpirePeriod set.
        record.LastChanged = kNow - 1;
        // Two auto-fill items, one matched by window caption and one by URL, are packed into the
        // record's stored form.
        record.AutoFill = PackAutoFillItems({{false, aftWindowCaption, "Bank log on", "%Login%{Tab}%Password%{Enter}"},
                                             {false, aftURL, "https://www.bank.example/login", "%Login%{Enter}"}});
        N.Bank = tree.InsertNode(N.Web, -1, record);
        record = {};
        record.Kind = nkRecord;
        record.Name = "Shop";
        record.Fields = {"ann", "shop-pw"};
        // Flag 1 bookmarks Shop, so the status bar counts one bookmarked record.
        record.Flag = 1;
        record.LastChanged = kNow - 1;
        record.AutoFill = PackAutoFillItems({{false, aftDummy, "shop.example/login", "[Shop][user=%Login%]%Login%"}});
        N.Shop = tree.InsertNode(N.Shops, -1, record);
        // The same record object is reused for Expired: AutoFill and Flag are reset, while Kind
        // carries over.
        record.AutoFill = {};
        record.Name = "Expired";
        record.Flag = 0;
        record.Fields = {"old", "old-pw"};
        // Changed 40 days before kNow with a 30-day period, and 40 is greater than 30, so Expired
        // is past its period. It is the one expired record the status bar counts.
        record.LastChanged = kNow - 40;
        record.ExpirePeriod = 30;
        N.Expired = tree.InsertNode(N.Shops, -1, record);
        record.Name = "Gone";
        record.ExpirePeriod = 0;
        record.TrashPath = "\r";
        N.Gone = tree.InsertNode(N.WebTrash, -1, record);
        record = {};
        record.Kind = nkRecord;
        record.Name = "Inbox";
        record.Fields = {"mailuser", "mail-pw"};
        N.Inbox = tree.InsertNode(N.Mail, -1, record);
        record.Name = "Memo";
        record.Fields = {"a", "b"};
        N.OtherRec = tree.InsertNode(N.Other, -1, record);

        // The attachment is stored with a key built from the same account password and method that
        // the account is saved with.
        const TStoreKey key{&FPlugins, FAccount.Password(), FAccount.Method()};
        AddAttachment(tree.Attachments(), key, "../../statement.pdf", "abc", "PDF-CONTENT");
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        env.Backup.Enabled = false;
        // An ASSERT in a void helper only returns from this helper, so the caller continues even
        // if saving failed.
        ASSERT_TRUE(SaveTree(tree, FAccount, env, false));
    }

    // Opens the sample account in a new window and finds the nodes of the loaded tree.
    void OpenWindow() {
        WriteSampleAccount();
        FWindow = std::make_unique<kv::TfrmMain>(FContext);
        // Pins the window's clock to kNow so that expiry is judged the same way on every run.
        FWindow->SetNow([] { return kNow; });
        ASSERT_TRUE(FWindow->LoadTree(nullptr));
        FWindow->ApplyViewOptions();
        FWindow->show();
        // Ids are looked up in the loaded tree rather than reused from WriteSampleAccount.
        FindNodes();
    }

    void FindNodes() {
        const kv::TKVTree& tree = FWindow->Tree();
        // Each pair binds a member of N to the slash-separated path from a group down to the node.
        const std::pair<kv::TNodeId*, const char*> paths[] = {{&N.Web, "Web"},
                                                              {&N.WebTrash, "Web/Trash"},
                                                              {&N.Mail, "Mail"},
                                                              {&N.Other, "Other"},
                                                              {&N.Shops, "Web/Shops"},
                                                              {&N.Old, "Web/Shops/Old"},
                                                              {&N.Bank, "Web/Bank"},
                                                              {&N.Shop, "Web/Shops/Shop"},
                                                              {&N.Expired, "Web/Shops/Expired"},
                                                              {&N.Gone, "Web/Trash/Gone"},
                                                              {&N.Inbox, "Mail/Inbox"},
                                                              {&N.OtherRec, "Other/Memo"}};
        for (const auto& [id, path] : paths) {
            *id = tree.FindPath(path);
            // A missing path stops the helper and names the path in the message.
            ASSERT_NE(*id, kv::kNoNode) << path;
        }
    }

    // Focusing through the view also expands the parents needed to show the node. The assertion
    // checks that the view accepted the focus.
    void Focus(kv::TNodeId id) {
        FWindow->TreeView().FocusNode(id);
        ASSERT_EQ(FWindow->TreeView().FocusedNode(), id);
    }

    QTemporaryDir FDir;
    kv::TFolders FFolders;
    kv::TPluginHost FPlugins;
    kv::TOpenAccount FAccount;
    kv::TOptions FOptions;
    kv::TGlobalOptions FGlobal;
    TRecordingPlatform FPlatform;
    kv::TMainContext FContext;
    TSampleNodes N;
    // Declared after everything the window uses, so it is created last. The destructor resets it
    // explicitly before the other members are destroyed.
    std::unique_ptr<kv::TfrmMain> FWindow;
};

} // namespace kvtest
