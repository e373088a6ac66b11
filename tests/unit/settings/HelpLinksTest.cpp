/*
 * Checks the help and feedback addresses: mailto addresses built from a mailbox, a domain and a
 * subject with a product marker; the feedback and update addresses taken from the language texts;
 * version text padded to four numbers; the help topic for each options page; and the addresses of
 * local help pages. One test reads the installed pages and checks that each topic anchor appears
 * exactly once and that every link between pages leads to a page and anchor that exist. Another
 * builds a help folder by hand to show that the folder is found whatever its case and that a
 * missing page gives an empty address.
 */
#include "core/settings/HelpLinks.h"

#include "core/settings/Language.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(HelpLinksTest, FeedbackAddressIsASafeMailtoUrl) {
    struct Case {
        const char* mailbox;
        const char* domain;
        const char* subject;
        const char* product;
        const char* expected;
    };
    const Case cases[] = {
        {"feedback", "korvane.example.org", "Feedback on %1", "Korvane 0.1.0 (Linux edition)",
         "mailto:feedback@korvane.example.org?Subject=Feedback%20on%20Korvane%200.1.0%20%28Linux%20edition%29"},
        // Blanks in the address parts are dropped, wherever a translator left them.
        {" sup port ", "korvane. example .org", "%1", "K", "mailto:support@korvane.example.org?Subject=K"},
        // Characters that would end the subject or add a header stay inside it.
        {"a", "b.c", "x&body=y#z?%41 %1", "v", "mailto:a@b.c?Subject=x%26body%3Dy%23z%3F%2541%20v"},
        // Text outside ASCII is sent as percent-encoded UTF-8.
        {"feedback", "b.c", "Rückmeldung zu %1", "v", "mailto:feedback@b.c?Subject=R%C3%BCckmeldung%20zu%20v"},
        // Only "%1" carries the product; a later marker stays text.
        {"a", "b.c", "%1 %2", "v", "mailto:a@b.c?Subject=v%20%252"},
    };
    for (const Case& c : cases) {
        // The mailbox and domain are joined with '@' and the subject goes into a Subject query.
        // Blanks become %20, and '&', '=', '#', '?' and '%' are percent-encoded, so no text can
        // start a second parameter.
        const QUrl url = FeedbackMailto(QString::fromUtf8(c.mailbox), QString::fromUtf8(c.domain),
                                        QString::fromUtf8(c.subject), QString::fromUtf8(c.product));
        EXPECT_TRUE(url.isValid()) << c.expected;
        EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
    }
}

TEST(HelpLinksTest, LanguageTextsBuildTheFeedbackAndUpdateAddresses) {
    // Loads the shipped Language folder so the mailbox, domain and subject come from its texts;
    // true selects the error-report texts and false the feedback ones.
    SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
    EXPECT_EQ(FeedbackMailto(false, QStringLiteral("1.2.3")).toEncoded(),
              QByteArray("mailto:feedback@korvane.example.org?Subject=Feedback%20on%20Korvane%201.2.3%20%28Linux%20"
                         "edition%29"));
    EXPECT_EQ(FeedbackMailto(true, QStringLiteral("1.2.3")).toEncoded(),
              QByteArray("mailto:support@korvane.example.org?Subject=Error%20report%20for%20Korvane%201.2.3%20%28Linux%"
                         "20edition%29"));
    // The version given to the update address is padded to four numbers.
    EXPECT_EQ(UpdateCheckUrl(QStringLiteral("0.1.0")).toString(),
              QStringLiteral("https://korvane.example.org/update?version=0.1.0.0"));
    // Clears the language again so later tests do not see these texts.
    SetLanguage(nullptr);
}

TEST(HelpLinksTest, FileVersionHasFourNumbers) {
    // Missing numbers are filled with 0, while more than four parts, a non-digit, an empty part, a
    // minus sign or an empty string give all zeros.
    const std::pair<const char*, const char*> cases[] = {
        {"0.1.0", "0.1.0.0"},     {"2", "2.0.0.0"},   {"1.2.3.4", "1.2.3.4"}, {"", "0.0.0.0"},
        {"1.2.3.4.5", "0.0.0.0"}, {"1.x", "0.0.0.0"}, {"1..2", "0.0.0.0"},    {"-1.0", "0.0.0.0"},
    };
    for (const auto& [version, expected] : cases)
        EXPECT_EQ(FileVersionText(QString::fromLatin1(version)), QString::fromLatin1(expected)) << version;
    // Blanks around the base address are trimmed, and the padded version is appended directly
    // after it.
    EXPECT_EQ(UpdateCheckUrl(QStringLiteral(" https://u.example/?v= "), QStringLiteral("3.1")).toString(),
              QStringLiteral("https://u.example/?v=3.1.0.0"));
}

TEST(HelpLinksTest, OptionsPagesHaveTheirTopics) {
    // Pages map to 800 plus the page number, except page 12, which uses kHelpTopicHotKeys; pages 0
    // to 13 must all be listed in HelpTopics.
    EXPECT_EQ(OptionsPageHelpTopic(0), 800);
    EXPECT_EQ(OptionsPageHelpTopic(11), 811);
    EXPECT_EQ(OptionsPageHelpTopic(12), kHelpTopicHotKeys);
    EXPECT_EQ(OptionsPageHelpTopic(13), 813);
    const QList<int> topics = HelpTopics();
    EXPECT_TRUE(topics.contains(kHelpTopicLogon));
    EXPECT_TRUE(topics.contains(kHelpTopicGlobalOptions));
    for (int page = 0; page < 14; ++page)
        EXPECT_TRUE(topics.contains(OptionsPageHelpTopic(page))) << page;
}

// The installed help pages: every topic a dialog opens has its anchor on the page it is sent to.
TEST(HelpLinksTest, InstalledPagesHoldEveryTopicAnchor) {
    // The staged resource folder holds the installed help pages, which the test reads from disk.
    const QString resources = QStringLiteral(KORVANE_STAGE_DIR "/");
    for (const int topic : HelpTopics()) {
        const QUrl url = HelpUrl(resources, topic);
        ASSERT_TRUE(url.isLocalFile()) << topic;
        EXPECT_EQ(url.fragment(), QStringLiteral("topic-%1").arg(topic));
        const QByteArray page = kvtest::ReadAll(url.toLocalFile());
        // The anchor must appear exactly once, so a missing or duplicated id fails.
        EXPECT_EQ(page.count(QStringLiteral("id=\"topic-%1\"").arg(topic).toLatin1()), 1) << topic;
    }
    const QUrl contents = HelpUrl(resources, kHelpContents);
    EXPECT_EQ(QFileInfo(contents.toLocalFile()).fileName(), QStringLiteral("index.html"));
    EXPECT_FALSE(contents.hasFragment());
    // An unknown topic falls back to the contents page without a fragment.
    EXPECT_EQ(HelpUrl(resources, 4711), contents);

    // Pages carry no scripts, and every link between them leads to an existing page and anchor.
    const QDir help(resources + QStringLiteral("help"));
    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 3);
    for (const QString& name : pages) {
        const QString text = QString::fromUtf8(kvtest::ReadAll(help.filePath(name)));
        EXPECT_FALSE(text.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) << qPrintable(name);
        qsizetype at = 0;
        while ((at = text.indexOf(QStringLiteral("href=\""), at)) >= 0) {
            // Skips the six characters of href=" so that target starts at the link text and the
            // next search starts after it.
            at += 6;
            const QString target = text.mid(at, text.indexOf(QLatin1Char('"'), at) - at);
            const QString file = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            // A link with only a fragment points into the same page, and a file part is read
            // relative to the help folder; an empty read means a missing page.
            const QString targetText = file.isEmpty() ? text : QString::fromUtf8(kvtest::ReadAll(help.filePath(file)));
            EXPECT_FALSE(targetText.isEmpty()) << qPrintable(name + QStringLiteral(" -> ") + target);
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(targetText.contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                    << qPrintable(name + QStringLiteral(" -> ") + target);
            }
        }
    }
}

TEST(HelpLinksTest, HelpFolderIsFoundInAnyCaseAndMissingPagesGiveNoAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resources = dir.path() + QStringLiteral("/");
    // Without any help folder no address is built at all.
    EXPECT_TRUE(HelpUrl(resources, kHelpTopicLogon).isEmpty());
    ASSERT_TRUE(QDir(resources).mkdir(QStringLiteral("Help")));
    kvtest::WriteAll(resources + QStringLiteral("Help/Logon.html"), "<h1 id=\"topic-319\">Log on</h1>");
    const QUrl url = HelpUrl(resources, kHelpTopicLogon);
    // The folder is named "Help" here, so the lookup does not depend on the case of the folder
    // name.
    EXPECT_EQ(url.toLocalFile(), resources + QStringLiteral("Help/Logon.html"));
    EXPECT_EQ(url.fragment(), QStringLiteral("topic-319"));
    // Only the Logon page exists, so the contents page is missing and its address is empty.
    EXPECT_TRUE(HelpUrl(resources, kHelpContents).isEmpty());
}

} // namespace
} // namespace kv
