/*
 * Checks the two entry points that keep the desktop's file associations in line with the global
 * options. ApplyFileAssociationsAtStart is driven through a table of .pwd states, option values
 * and answers. ApplyFileAssociationsAfterOptions is checked for its own template question and for
 * removing what is switched off. A fake desktop records every register and remove call, and a
 * callback records each question asked. The fixture installs a real language so the expected
 * question texts come from GetText.
 */
#include "app/FileAssociations.h"

#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "platform/fake/FakeDesktopIntegration.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

class FileAssociationsTest : public ::testing::Test {
protected:
    // Only the data folder is created, because the options file is written there. The language is
    // process-wide, so it is installed here and cleared again in the destructor.
    FileAssociationsTest() {
        FFolders.Program = FDir.path() + QStringLiteral("/program/");
        FFolders.Data = FDir.path() + QStringLiteral("/data/");
        QDir().mkpath(FFolders.Data);
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/"));
        language->SetDefaultLanguage(QStringLiteral("eng.lng"));
        SetLanguage(language);
    }
    // Clearing the global language keeps this fixture's texts from reaching later tests.
    ~FileAssociationsTest() override { SetLanguage(nullptr); }

    QTemporaryDir FDir;
    TFolders FFolders;
};

TEST_F(FileAssociationsTest, StartRuleByStateOptionAndAnswer) {
    struct TCase {
        TAssociationState State;
        bool Option;
        bool Answer;
        QStringList Calls;
        int Questions;
        bool OptionAfter;
    };
    const QString reg = QStringLiteral("register .pwd");
    // Each row gives state, option, answer, expected calls, question count and option afterwards.
    // For example, asOtherProgram with the option on and a "yes" answer gives one question, one
    // register call, and the option stays on. The same row with "no" gives a question, no call,
    // and the option goes off. When the option is off, nothing is asked or called, even in state
    // asNone.
    const std::vector<TCase> cases = {
        {asNone, true, false, {reg}, 0, true},       {asOtherCopy, true, false, {reg}, 0, true},
        {asThisProgram, true, false, {}, 0, true},   {asOtherProgram, true, true, {reg}, 1, true},
        {asOtherProgram, true, false, {}, 1, false}, {asNone, false, true, {}, 0, false},
        {asOtherProgram, false, true, {}, 0, false},
    };
    for (const TCase& c : cases) {
        // The file is removed first so that its existence afterwards shows only whether this case
        // wrote it.
        QFile::remove(FFolders.GlobalSettingsFile());
        TGlobalOptions global(FFolders);
        global.AssociateWithPWDs = c.Option;
        // With templates off and .tmpl owned by another program, any template question or call
        // would show up in asked or Calls. The expectations allow none of either.
        global.AssociateWithTMPLs = false;
        TFakeDesktopIntegration desktop;
        desktop.States[QStringLiteral(".pwd")] = c.State;
        desktop.States[QStringLiteral(".tmpl")] = asOtherProgram;
        QStringList asked;
        ApplyFileAssociationsAtStart(desktop, global, [&](const QString& text) {
            asked.append(text);
            return c.Answer;
        });
        const QString label = QStringLiteral("state %1 option %2 answer %3").arg(c.State).arg(c.Option).arg(c.Answer);
        EXPECT_EQ(desktop.Calls, c.Calls) << label.toStdString();
        ASSERT_EQ(asked.size(), c.Questions) << label.toStdString();
        if (c.Questions) {
            EXPECT_EQ(asked[0], GetText(QStringLiteral("Global"), QStringLiteral("msgChangePWDAssociationRequest")));
        }
        EXPECT_EQ(global.AssociateWithPWDs, c.OptionAfter) << label.toStdString();
        // The options are read back from disk, so the check sees what was stored and not just the
        // in-memory value.
        TGlobalOptions stored(FFolders);
        stored.Load(FFolders.GlobalSettingsFile());
        // Only a "no" switches the option off, and it is stored at once.
        EXPECT_EQ(QFile::exists(FFolders.GlobalSettingsFile()), c.Option && !c.OptionAfter) << label.toStdString();
        if (c.Option && !c.OptionAfter) {
            EXPECT_FALSE(stored.AssociateWithPWDs);
        }
    }
}

TEST_F(FileAssociationsTest, TemplatesAskTheirOwnQuestionAndOptionsRemoveWhatIsOff) {
    TGlobalOptions global(FFolders);
    global.AssociateWithPWDs = false;
    TFakeDesktopIntegration desktop;
    desktop.States[QStringLiteral(".tmpl")] = asOtherProgram;
    QStringList asked;
    // With .pwd switched off and templates in their default state, the callback accepts every
    // question.
    ApplyFileAssociationsAfterOptions(desktop, global, [&](const QString& text) {
        asked.append(text);
        return true;
    });
    EXPECT_EQ(asked, QStringList{GetText(QStringLiteral("Global"), QStringLiteral("msgChangeTMPLAssociationRequest"))});
    // Only the template question is asked. The switched-off .pwd association is removed even
    // though no state was set for it, and that removal comes before the template registration.
    EXPECT_EQ(desktop.Calls, (QStringList{QStringLiteral("remove .pwd"), QStringLiteral("register .tmpl")}));

    // Portable is set before the options object is built, so the new object is made for a portable
    // copy.
    FFolders.Portable = true;
    TGlobalOptions portable(FFolders);
    TFakeDesktopIntegration untouched;
    ApplyFileAssociationsAtStart(untouched, portable, [](const QString&) { return true; });
    ApplyFileAssociationsAfterOptions(untouched, portable, [](const QString&) { return true; });
    EXPECT_TRUE(untouched.Calls.isEmpty()) << "a portable copy leaves the desktop alone";
}

} // namespace
} // namespace kv
