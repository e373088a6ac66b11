/*
 * Checks that TranslateForm replaces the captions of a form's widgets, menus, actions and tab
 * pages with texts found by object name in the language files of a TLanguage. Each test builds a
 * TTestForm whose captions start as a design text, points current and default language at the
 * fixture folder or at a temporary copy of some of its files, translates and compares the
 * captions. The fixture installs a counting fatal hook and resets the scripted dialogs before each
 * test, and restores both after it, so a missing language shows up as a count and a recorded error
 * dialog.
 */
#include "gui/widgets/TranslateForm.h"

#include "core/settings/Language.h"
#include "gui/widgets/QXDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, since it is joined to "/language/" at compile time.
const QString kFixtures = QStringLiteral(KORVANE_FIXTURES_DIR "/language/");

template <typename T>
T* Named(QWidget* parent, const char* name, const QString& text = QStringLiteral("design")) {
    auto* widget = new T(text, parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A form with one component of every kind that takes a caption, and a few that do not.
struct TTestForm {
    QDialog Form;
    QLabel* Label;
    QPushButton* Ok;
    QPushButton* Fallback;
    QPushButton* OnlyEnglish;
    QPushButton* Missing;
    QCheckBox* Check;
    QRadioButton* Radio;
    QToolButton* Tool;
    QGroupBox* Group;
    QTabWidget* Tabs;
    QMenu* Menu;
    QAction* Action;
    QLineEdit* Login;
    QLabel* LoginLabel;
    QLineEdit* Plain;

    TTestForm() {
        Form.setObjectName(QStringLiteral("frmTest"));
        Form.setWindowTitle(QStringLiteral("design title"));
        auto* layout = new QVBoxLayout(&Form);
        auto* bar = new QMenuBar(&Form);
        Menu = bar->addMenu(QStringLiteral("design"));
        Menu->setObjectName(QStringLiteral("mnuFile"));
        Action = new QAction(QStringLiteral("design"), &Form);
        Action->setObjectName(QStringLiteral("actOpen"));
        Menu->addAction(Action);
        layout->setMenuBar(bar);
        Label = Named<QLabel>(&Form, "lblName");
        Ok = Named<QPushButton>(&Form, "btnOK");
        Fallback = Named<QPushButton>(&Form, "btnFallback");
        OnlyEnglish = Named<QPushButton>(&Form, "btnOnlyEnglish");
        Missing = Named<QPushButton>(&Form, "btnMissing");
        Check = Named<QCheckBox>(&Form, "chkRemember");
        Radio = Named<QRadioButton>(&Form, "rbtOne");
        Tool = new QToolButton(&Form);
        Tool->setObjectName(QStringLiteral("tbtTool"));
        Tool->setText(QStringLiteral("design"));
        Group = Named<QGroupBox>(&Form, "grpOptions");
        Tabs = new QTabWidget(&Form);
        Tabs->setObjectName(QStringLiteral("pgcPages"));
        // The page is created without a parent; addTab reparents it into the tab widget. Only this
        // second tab is named, so the first tab's text must stay untouched.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("tshGeneral"));
        Tabs->addTab(new QWidget, QStringLiteral("first"));
        Tabs->addTab(page, QStringLiteral("design"));
        LoginLabel = new QLabel(QStringLiteral("design"), &Form); // unnamed: captioned through its edit
        Login = Named<QLineEdit>(&Form, "edtLogin", QStringLiteral("typed"));
        // The label takes its caption through the name of its buddy edit, while the edit's own
        // text is left as typed.
        LoginLabel->setBuddy(Login);
        Plain = Named<QLineEdit>(&Form, "edtPlain", QStringLiteral("typed"));
        // All widgets already have Form as parent; adding them to the layout places and shows them
        // in the form.
        for (QWidget* widget : std::initializer_list<QWidget*>{Label, Ok, Fallback, OnlyEnglish, Missing, Check, Radio,
                                                               Tool, Group, Tabs, LoginLabel, Login, Plain})
            layout->addWidget(widget);
    }
};

class TranslateFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears scripted answers and recorded dialogs left from another test.
        kv::QXDialogs::ResetScript();
        // The previous hook is kept and reinstalled in TearDown, so the counting hook never
        // outlives this test.
        FPreviousHook = kv::SetLanguageFatalHook([this] { ++FFatalCalls; });
    }
    void TearDown() override {
        kv::SetLanguageFatalHook(FPreviousHook);
        kv::QXDialogs::ResetScript();
    }

    // A language folder holding only the named fixture files.
    QString FolderWith(const QStringList& files) {
        // The same path inside FTemp is returned on every call, so a second call adds files to the
        // first set; FTemp removes everything when the fixture ends.
        const QString folder = FTemp.path() + QStringLiteral("/Language/");
        QDir().mkpath(folder);
        for (const QString& name : files)
            QFile::copy(kFixtures + name, folder + name);
        return folder;
    }

    QTemporaryDir FTemp;
    int FFatalCalls = 0;
    std::function<void()> FPreviousHook;
};

TEST_F(TranslateFormTest, SetsEveryKindOfCaptionWithFallbackToTheDefaultLanguage) {
    kv::TLanguage language(kFixtures);
    language.SetDefaultLanguage(QStringLiteral("fra.lng"));
    language.SetCurrentLanguage(QStringLiteral("deu.lng"));
    TTestForm f;
    kv::TranslateForm(&f.Form, language);

    EXPECT_EQ(f.Form.windowTitle(), QStringLiteral("Testformular"));
    EXPECT_EQ(f.Label->text(), QStringLiteral("Name:"));
    EXPECT_EQ(f.Ok->text(), QStringLiteral("Einverstanden"));
    EXPECT_EQ(f.Check->text(), QStringLiteral("Merken"));
    EXPECT_EQ(f.Radio->text(), QStringLiteral("Eins"));
    EXPECT_EQ(f.Tool->text(), QStringLiteral("Werkzeug"));
    EXPECT_EQ(f.Group->title(), QStringLiteral("Optionen"));
    EXPECT_EQ(f.Tabs->tabText(1), QStringLiteral("Allgemein"));
    EXPECT_EQ(f.Tabs->tabText(0), QStringLiteral("first"));
    EXPECT_EQ(f.Menu->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(f.Action->text(), QStringLiteral("Öffnen"));
    EXPECT_EQ(f.LoginLabel->text(), QStringLiteral("Anmeldename:"));
    EXPECT_EQ(f.Login->text(), QStringLiteral("typed"));
    // Kinds without a caption are left alone, even when the file names them.
    EXPECT_EQ(f.Plain->text(), QStringLiteral("typed"));
    // Missing in the current language: from the default language only, never from English.
    EXPECT_EQ(f.Fallback->text(), QStringLiteral("Repli français"));
    EXPECT_EQ(f.OnlyEnglish->text(), QStringLiteral("design"));
    EXPECT_EQ(f.Missing->text(), QStringLiteral("design"));
    EXPECT_EQ(FFatalCalls, 0);
    // With both files loading, no dialog may be recorded.
    EXPECT_TRUE(kv::QXDialogs::TakeShown().isEmpty());
}

TEST_F(TranslateFormTest, CurrentLanguageIsTheDefaultSoMissingCaptionsKeepTheDesignText) {
    kv::TLanguage language(kFixtures);
    // The name differs in case from the fixture file and the German captions still appear; with no
    // separate current language, Fallback has nothing to fall back to.
    language.SetDefaultLanguage(QStringLiteral("DEU.lng"));
    TTestForm f;
    kv::TranslateForm(&f.Form, language);
    EXPECT_EQ(f.Ok->text(), QStringLiteral("Einverstanden"));
    EXPECT_EQ(f.Fallback->text(), QStringLiteral("design"));
}

TEST_F(TranslateFormTest, MissingCurrentLanguageFileFallsBackToEnglish) {
    kv::TLanguage language(kFixtures);
    language.SetDefaultLanguage(QStringLiteral("fra.lng"));
    // gone.lng does not exist, so the current language becomes eng.lng, while fra.lng is still the
    // default for captions English lacks.
    language.SetCurrentLanguage(QStringLiteral("gone.lng"));
    TTestForm f;
    kv::TranslateForm(&f.Form, language);
    EXPECT_EQ(language.CurrentLanguage(), QStringLiteral("eng.lng"));
    EXPECT_EQ(f.Ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(f.OnlyEnglish->text(), QStringLiteral("Only English"));
    EXPECT_EQ(f.Check->text(), QStringLiteral("design")); // fra.lng lacks it too
    EXPECT_EQ(f.Form.windowTitle(), QStringLiteral("Test form"));
}

TEST_F(TranslateFormTest, MissingDefaultLanguageFileFallsBackToEnglish) {
    // Only deu.lng and eng.lng are copied, so the default fra.lng cannot load and English takes
    // its place without a fatal call.
    kv::TLanguage language(FolderWith({QStringLiteral("deu.lng"), QStringLiteral("eng.lng")}));
    language.SetDefaultLanguage(QStringLiteral("fra.lng"));
    language.SetCurrentLanguage(QStringLiteral("deu.lng"));
    TTestForm f;
    kv::TranslateForm(&f.Form, language);
    EXPECT_EQ(language.DefaultLanguage(), QStringLiteral("eng.lng"));
    EXPECT_EQ(f.Fallback->text(), QStringLiteral("English fallback"));
    EXPECT_EQ(FFatalCalls, 0);
}

TEST_F(TranslateFormTest, NoLoadableLanguageShowsTheErrorAndEndsTheProgram) {
    const struct {
        QStringList Files;
        const char* Current;
    } cases[] = {
        {{}, "deu.lng"},                          // neither the current file nor English
        {{QStringLiteral("deu.lng")}, "deu.lng"}, // captions missing, default and English absent
    };
    for (const auto& c : cases) {
        // Each case gets its own temporary folder, so no fixture file carries over to the next
        // case.
        QTemporaryDir temp;
        const QString folder = temp.path() + QStringLiteral("/");
        for (const QString& name : c.Files)
            QFile::copy(kFixtures + name, folder + name);
        kv::TLanguage language(folder);
        language.SetDefaultLanguage(QStringLiteral("fra.lng"));
        language.SetCurrentLanguage(QLatin1String(c.Current));
        FFatalCalls = 0;
        // One answer is queued for the error dialog; PendingAnswers being 0 afterwards shows the
        // dialog was shown and used it.
        kv::QXDialogs::ScriptAnswer(true);
        TTestForm f;
        kv::TranslateForm(&f.Form, language);
        // The file count is streamed only to tell the two cases apart in a failure message.
        EXPECT_EQ(FFatalCalls, 1) << c.Files.size();
        const auto shown = kv::QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, kv::QXDialogs::TDialogKind::dkError);
        EXPECT_EQ(shown[0].Caption, QStringLiteral("Korvane"));
        EXPECT_EQ(shown[0].Text, QStringLiteral("Cannot load the default language file!"));
        EXPECT_EQ(kv::QXDialogs::PendingAnswers(), 0);
    }
}

TEST_F(TranslateFormTest, UsesTheProcessWideLanguage) {
    auto language = std::make_shared<kv::TLanguage>(kFixtures);
    language->SetCurrentLanguage(QStringLiteral("deu.lng"));
    // TranslateForm without a language argument must use the one installed here; it is removed
    // right after use so later tests do not see it.
    kv::SetLanguage(language);
    TTestForm f;
    kv::TranslateForm(&f.Form);
    kv::SetLanguage(nullptr);
    EXPECT_EQ(f.Ok->text(), QStringLiteral("Einverstanden"));
}

} // namespace
