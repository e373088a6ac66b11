#pragma once

// What the widget tests share: English texts, an empty script of message-box answers, a
// private set of folders, what a log-on works with, and finding a form's named child.

#include "core/login/LogonWithoutDialog.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <memory>

namespace kvtest {

// English from the real language files and no scripted answers while it lives. A fixture makes
// it its first member, so it is set before any form exists and reset after the last one is gone.
class TEnglishTexts {
public:
    TEnglishTexts() {
        auto language = std::make_shared<kv::TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        kv::SetLanguage(language);
        kv::QXDialogs::ResetScript();
    }
    ~TEnglishTexts() {
        kv::QXDialogs::ResetScript();
        kv::QXFileDialogs::ResetScript();
        kv::SetLanguage(nullptr);
    }
    TEnglishTexts(const TEnglishTexts&) = delete;
    TEnglishTexts& operator=(const TEnglishTexts&) = delete;
};

// Program, data and documents folders below `root` (which ends in "/"), each account folder
// made and empty, with the real resources.
inline kv::TFolders MakeTestFolders(const QString& root) {
    kv::TFolders folders;
    folders.Program = root + QStringLiteral("program/");
    folders.Resources = QStringLiteral(KORVANE_RESOURCES_DIR "/");
    folders.Plugins = folders.Program;
    folders.Data = root + QStringLiteral("data/");
    folders.Documents = root + QStringLiteral("documents/");
    QDir().mkpath(folders.Data + QStringLiteral("Accounts"));
    QDir().mkpath(folders.Program + QStringLiteral("Accounts"));
    return folders;
}

// A log-on over the test folders with the real encryption plug-ins; no account is open yet.
class TLogonTest : public ::testing::Test {
protected:
    TLogonTest()
        : FFolders(MakeTestFolders(FDir.path() + QLatin1Char('/'))),
          FAccounts(FFolders.Data + QStringLiteral("Accounts/")),
          FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")), FGlobal(FFolders),
          FOptions(FFolders), FContext{FPlugins, FAccount, FGlobal, FOptions, FFolders, FSettings} {}

    // An empty account `name` without encryption in the data folder's Accounts; its path.
    QString WriteAccount(const QString& name, const QByteArray& password, const QString& hint = QString()) {
        kv::TStorageEnvironment env;
        env.Plugins = &FPlugins;
        kv::TAccountFileContent content;
        content.Password = password;
        content.Payload = kv::EmptyAccountPayload();
        content.Method = QString::fromLatin1(kv::kDefaultNoneMethod);
        content.Hint = hint;
        const QString path = FAccounts + name + QStringLiteral(".pwd");
        EXPECT_TRUE(kv::WriteAccountFile(env, path, content, false));
        return path;
    }

    TEnglishTexts FTexts;
    QTemporaryDir FDir;
    kv::TFolders FFolders;
    QString FAccounts;
    kv::TPluginHost FPlugins;
    kv::TOpenAccount FAccount;
    kv::TGlobalOptions FGlobal;
    kv::TOptions FOptions;
    kv::TIniFile FSettings;
    kv::TLogonContext FContext;
};

// The child of `form` named `name`; a test failure when there is none.
template <typename T>
T* Child(const QWidget& form, const char* name) {
    T* child = form.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The text a user reads on the named control of `form`: a label's or a button's text, a group
// box's title. Fails the test when there is no such control.
inline QString ShownText(const QWidget& form, const QString& name) {
    QWidget* child = form.findChild<QWidget*>(name);
    if (auto* label = qobject_cast<QLabel*>(child))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(child))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(child))
        return group->title();
    ADD_FAILURE() << "no label, button or group box " << name.toStdString();
    return QString();
}

// Builds a form with `make` in English and again in German and checks what a user reads on it:
// the window title and the texts of `controls` are the values of `section` in that language's
// file. Most texts differ between the two files, so one left as written in the code shows up.
inline void ExpectTextsInBothLanguages(const QString& section, const QStringList& controls,
                                       const std::function<std::unique_ptr<QWidget>()>& make) {
    kv::TLanguage& language = *kv::Language();
    const QString before = language.CurrentLanguage();
    for (const QString& file : {QStringLiteral("eng.lng"), QStringLiteral("deu.lng")}) {
        SCOPED_TRACE(file.toStdString());
        language.SetCurrentLanguage(file);
        const std::unique_ptr<QWidget> form = make();
        const auto expected = [&](const QString& key) {
            const QString text = language.ReadFromFile(file, section, key);
            EXPECT_NE(text, kv::TLanguage::ErrorMarker) << key.toStdString() << " is in the file";
            return text;
        };
        EXPECT_EQ(form->windowTitle(), expected(QStringLiteral("strFormCaption")));
        for (const QString& name : controls)
            EXPECT_EQ(ShownText(*form, name), expected(name)) << name.toStdString();
    }
    language.SetCurrentLanguage(before);
}

// Where an on-demand picture tool (a disabled test run with --gtest_also_run_disabled_tests)
// saves: the file KV_SCREENSHOT names, else `path`; `part` tells one of several pictures apart
// ("-part" before ".png").
inline QString ScreenshotPath(const QString& path, const QString& part = QString()) {
    QString file = qEnvironmentVariableIsSet("KV_SCREENSHOT") ? qEnvironmentVariable("KV_SCREENSHOT") : path;
    if (!part.isEmpty())
        file.insert(file.endsWith(QStringLiteral(".png")) ? file.size() - 4 : file.size(), QLatin1Char('-') + part);
    return file;
}

// Looks every 20 ms, while the event loop turns, for an open modal dialog of type T and hands
// it to `act`, until `act` says it is done. The returned timer lives as long as the test needs it.
template <typename T>
std::unique_ptr<QTimer> WhileModal(std::function<bool(T*)> act) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(20);
    QTimer* poll = timer.get();
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && act(dialog))
            poll->stop();
    });
    poll->start();
    return timer;
}

// Saves a picture of `widget` as `name`.png into the folder KV_SCREENSHOT names, when it is set.
inline void SaveScreenshot(QWidget* widget, const QString& name) {
    if (qEnvironmentVariableIsSet("KV_SCREENSHOT"))
        widget->grab().save(qEnvironmentVariable("KV_SCREENSHOT") + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace kvtest
