/*
 * Checks the about box: its caption and labels in English and German, and that ShowAboutBox keeps
 * at most one box open, which CloseAboutBox or the OK button closes. The fixture loads the staged
 * language files before each test. Its destructor closes any open box, runs posted deletions and
 * clears the language, so no window or language setting carries over into the next test. A
 * disabled test saves a picture of the box for a person to look at.
 */
#include "gui/main/AboutBox.h"

#include "core/settings/Language.h"
#include "gui/main/HelpCommands.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kv {
namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    AboutBoxTest() { SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/"))); }
    ~AboutBoxTest() override {
        CloseAboutBox();
        // Deletions posted by the close run now, before the language is cleared, instead of during
        // some later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetLanguage(nullptr);
    }

    // Only visible boxes are counted, so a closed box still waiting for deletion is not counted.
    static int OpenBoxes() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmAbout*>(widget) && widget->isVisible())
                ++count;
        return count;
    }
};

TEST_F(AboutBoxTest, ShowsTheProgramInTheUsersLanguage) {
    for (const char* file : {"eng.lng", "deu.lng"}) {
        Language()->SetCurrentLanguage(QLatin1String(file));
        TfrmAbout box;
        const QString caption = box.windowTitle();
        // Each pass compares against the text of the language set on that pass, so both files are
        // checked.
        EXPECT_EQ(caption, GetText(QStringLiteral("frmAbout"), QStringLiteral("strFormCaption")));
        EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblVersionText"))->text(),
                  QStringLiteral("Version ") + ProgramVersion());
        EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("lblEditionText"))->text(),
                  GetText(QStringLiteral("frmAbout"), QStringLiteral("strEdition")));
        EXPECT_TRUE(
            box.findChild<QLabel*>(QStringLiteral("lblLicense"))->text().contains(QStringLiteral("GPL-3.0-or-later")));
        EXPECT_TRUE(box.findChild<QLabel*>(QStringLiteral("lblSiteText"))
                        ->text()
                        .contains(QStringLiteral("https://korvane.example.org/")));
    }
    // After the loop German is still current, so the shared lookup gives the German caption.
    EXPECT_EQ(GetText(QStringLiteral("frmAbout"), QStringLiteral("strFormCaption")), QStringLiteral("Über Korvane"));
}

TEST_F(AboutBoxTest, OneBoxAtATimeAndTheTrayCanCloseIt) {
    ShowAboutBox(nullptr);
    TfrmAbout* first = OpenAboutBox();
    ASSERT_NE(first, nullptr);
    // A second request while a box is open must return the same window and must not open another.
    ShowAboutBox(nullptr);
    EXPECT_EQ(OpenAboutBox(), first);
    EXPECT_EQ(OpenBoxes(), 1);

    CloseAboutBox();
    // The close only posts a deletion; running posted deletions lets OpenAboutBox report no box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenAboutBox(), nullptr);
    EXPECT_EQ(OpenBoxes(), 0);
    CloseAboutBox(); // nothing open: nothing happens

    // OK closes it too, and the next call opens a new one.
    ShowAboutBox(nullptr);
    ASSERT_NE(OpenAboutBox(), nullptr);
    QTest::mouseClick(OpenAboutBox()->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // The OK click likewise only posts the deletion, which is run here before checking.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenAboutBox(), nullptr);
}

// Not a check: saves a picture of the about box for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*AboutBox*Screenshot*'
// writes /tmp/korvane-about.png (KV_SCREENSHOT names another file).
TEST_F(AboutBoxTest, DISABLED_SaveScreenshot) {
    TfrmAbout box;
    box.show();
    QApplication::processEvents();
    // KV_SCREENSHOT, when set, names the output file; otherwise a fixed temporary path is used.
    const QString path = qEnvironmentVariableIsSet("KV_SCREENSHOT") ? qEnvironmentVariable("KV_SCREENSHOT")
                                                                    : QStringLiteral("/tmp/korvane-about.png");
    EXPECT_TRUE(box.grab().save(path));
}

} // namespace
} // namespace kv
