/*
 * Provides shared scaffolding for the editor tests. EditorsFixture assembles a tree and its
 * operations, a save scheduler that only counts saves, a question object that answers yes and
 * records what it was asked, and an editor context over a temporary folder. The constructor puts
 * QXDialogs into scripted mode, so message boxes are recorded instead of blocking, and ShownTexts
 * drains that record. OnModal lets a test drive dialogs that entry points open with exec(): it
 * must be armed before the call that opens the dialog, and it can be nested for a dialog opened
 * from another.
 */
#pragma once

#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/PluginHost.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/TreeOperations.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/Editors.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/GuiFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace kv {

// Makes `window` the active window, as a click on it would; shortcuts need it.
inline void Activate(QWidget* window) {
    // activateWindow only requests focus, so the code waits up to 1000 ms for the window to become
    // active. The wait's result is ignored, so a slow window manager alone does not fail a test.
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window, 1000);
}

// Runs `action` on the next modal dialog of type T as soon as it is shown, so that a test can
// drive a dialog that its entry point opens with exec().
template <typename T>
void OnModal(std::function<void(T*)> action) {
    // The timer is parented to qApp because OnModal returns before the dialog exists. It polls
    // every 5 ms, and the lambda holds its own copies of the timer pointer and the action.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action]() {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Ticks pass by until a visible modal of type T is on top. A modal of any other type is
        // ignored, so nested OnModal calls each wait for their own dialog.
        if (!dialog || !dialog->isVisible())
            return;
        // The timer is stopped before the action runs, because the action may open another exec()
        // whose event loop would otherwise fire this handler again. deleteLater is used because
        // the timer is the sender of the running slot.
        timer->stop();
        timer->deleteLater();
        // Keyboard input sent by the action reaches the dialog only once it is the active window.
        Activate(dialog);
        action(dialog);
    });
    timer->start();
}

// The tree's questions answered yes, recorded.
class TYesQuestions : public TTreeQuestions {
public:
    // Records the question key in order and always answers yes; the question text is ignored.
    bool AskYesNo(const QString& key, const QString&) override {
        Asked << key;
        return true;
    }
    // Counts each master-password question and returns whatever answer the test last set; tests
    // reset the count themselves.
    bool AskMasterPassword() override {
        ++MasterPasswordAsked;
        return MasterPasswordAnswer;
    }
    QStringList Asked;
    int MasterPasswordAsked = 0;
    bool MasterPasswordAnswer = true;
};

// A tree with its operations and an editor context over a private data folder.
class EditorsFixture : public ::testing::Test {
protected:
    // Members are built in declaration order: FDir comes before FPlugins, whose path uses it, and
    // Questions and Ops come before Context, which is built over Ops. The scheduler's save
    // callback counts into Saves and always reports success; its second callback returns 0.
    // Context's trailing members start empty and are filled below.
    EditorsFixture()
        : FOptions(TFolders{}), FPlugins(FDir.filePath(QStringLiteral("plugins"))), FSaver(
                                                                                        [this](bool) {
                                                                                            ++Saves;
                                                                                            return true;
                                                                                        },
                                                                                        [] { return qint64(0); }),
          Ops(Tree, FOptions, FSaver, Questions), Context{Ops, FOptions, FFolders, {}, {}, {}, {}, {}, {}, {}} {
        // Scripted mode is set first so that any box raised during the rest of setup is recorded
        // rather than shown.
        QXDialogs::SetScripted(true);
        FFolders.Data = FDir.path() + QStringLiteral("/data/");
        FFolders.Documents = FDir.path() + QStringLiteral("/docs/");
        FFolders.Resources = QStringLiteral(KORVANE_RESOURCES_DIR "/");
        // Template tests save into Data/Templates, so the folder must exist beforehand.
        QDir().mkpath(FFolders.Data + QStringLiteral("Templates"));
        QDir().mkpath(FFolders.Documents);
        // A single key over the fixture's plugin host with the none method, given both to the
        // operations and to the editor context.
        const TStoreKey key{&FPlugins, "secret", QString::fromLatin1(kDefaultNoneMethod)};
        Ops.SetStoreKey(key);
        // Both the operations and the editor context read the Now member, so a test moves time for
        // both by assigning it.
        Ops.SetNow([this] { return Now; });
        Context.StoreKey = [key] { return key; };
        Context.Now = [this] { return Now; };
        Context.PassGen.SettingsFile = FDir.filePath(QStringLiteral("Home.ini"));
        Context.PassGen.PrivateFolder = FDir.filePath(QStringLiteral("private"));
        // The hooks are installed last, after every context member has been filled.
        InstallEditorHooks(Context, nullptr);
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }

    // A group from (name, type) pairs.
    TNodeId Group(const QByteArray& name, const QList<QPair<QByteArray, std::uint8_t>>& fields) {
        // Fields are placed by position, the i-th pair at index i. The new node comes from the
        // result's Focus, which is returned even when the add is refused and the expectation
        // fails.
        TPasswordEntry entry;
        entry.Kind = nkGroup;
        entry.Name = name;
        for (int i = 0; i < fields.size(); ++i) {
            entry.Fields[size_t(i)] = fields[i].first;
            entry.FieldTypes[size_t(i)] = fields[i].second;
        }
        const TTreeResult result = Ops.AddGroup(entry);
        EXPECT_TRUE(result.Done()) << result.Refusal.toStdString();
        return result.Focus;
    }
    TNodeId Record(TNodeId container, const QByteArray& name, const QList<QByteArray>& values) {
        // Starts from NewRecordEntry so the group's own starting values apply, then overwrites
        // only the first values.size() fields.
        TPasswordEntry entry = Ops.NewRecordEntry(container);
        entry.Name = name;
        for (int i = 0; i < values.size(); ++i)
            entry.Fields[size_t(i)] = values[i];
        const TTreeResult result = Ops.AddRecord(container, entry, {});
        EXPECT_TRUE(result.Done()) << result.Refusal.toStdString();
        return result.Focus;
    }

    kvtest::TEnglishTexts FTexts;
    // Must stay declared before FPlugins, whose initializer takes a path inside it.
    QTemporaryDir FDir;
    TFolders FFolders;
    TOptions FOptions;
    TPluginHost FPlugins;
    TKVTree Tree;
    TSaveScheduler FSaver;
    TYesQuestions Questions;
    TTreeOperations Ops;
    TEditorContext Context;
    // A fixed clock value read through the closures set in the constructor.
    double Now = 45000.5;
    // Number of times the scheduler's save callback ran; tests compare it before and after an
    // edit.
    int Saves = 0;
};

// The texts of the boxes shown since the last call.
inline QStringList ShownTexts() {
    // Only the text of each recorded box is kept; TakeShown also empties the record for the next
    // call.
    QStringList texts;
    for (const QXDialogs::TShownDialog& shown : QXDialogs::TakeShown())
        texts << shown.Text;
    return texts;
}

} // namespace kv
