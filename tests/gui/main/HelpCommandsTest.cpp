/*
 * Checks the help commands against a fake desktop. ShowHelp should turn a topic number into a file
 * URL of an installed help page, with the topic as the fragment, and should open nothing when no
 * pages exist. The help menu commands should open a fixed sequence of addresses built from the
 * program version. The update check should retry a refused address once, while feedback mail
 * should not retry. TRefusingPlatform drives the retry cases by counting refusals down, and the
 * fixture installs a language for each test and clears it afterwards.
 */
#include "gui/main/HelpCommands.h"

#include "core/settings/Language.h"
#include "platform/fake/FakePlatform.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

// A desktop whose handler refuses the first `failures` addresses.
class TRefusingPlatform : public TFakePlatform {
public:
    // FFailures counts how many further opens will be refused.
    explicit TRefusingPlatform(int failures) : FFailures(failures) {}
    bool OpenUrl(const QUrl& url) override {
        TFakePlatform::OpenUrl(url);
        // The URL is recorded before deciding, so refused attempts still appear in OpenedUrls. The
        // post-decrement gives this order with failures 1: the first call sees 1 and returns
        // false, the second sees 0 and returns true. From then on the counter goes negative and
        // every call succeeds.
        return FFailures-- <= 0;
    }

private:
    int FFailures;
};

class HelpCommandsTest : public ::testing::Test {
protected:
    // The staged language files become the process-wide language, and Resources points at the
    // stage folder where the help pages are installed.
    HelpCommandsTest() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language/")));
        FFolders.Resources = QStringLiteral(KORVANE_STAGE_DIR "/");
    }
    // Clears the process-wide language so that later tests start without one.
    ~HelpCommandsTest() override { SetLanguage(nullptr); }

    TFolders FFolders;
};

TEST_F(HelpCommandsTest, HelpOpensTheInstalledPageAtTheTopic) {
    struct Case {
        int topic;
        const char* page;
        const char* anchor;
    };
    // Topic 0 is expected to give the index page with an empty fragment. Any other topic gives its
    // page plus "topic-" and the number, so 319 gives logon.html with fragment topic-319.
    const Case cases[] = {{0, "index.html", ""}, {319, "logon.html", "topic-319"}, {814, "options.html", "topic-814"}};
    for (const Case& c : cases) {
        // A fresh platform per case means exactly one opened URL is expected each time.
        TFakePlatform platform;
        ASSERT_TRUE(ShowHelp(FFolders, platform, c.topic)) << c.topic;
        ASSERT_EQ(platform.OpenedUrls.size(), 1);
        const QUrl url = platform.OpenedUrls.front();
        EXPECT_EQ(url.scheme(), QStringLiteral("file"));
        EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), QLatin1String(c.page));
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isFile());
        EXPECT_EQ(url.fragment(), QLatin1String(c.anchor));
    }

    // An empty temporary folder used as Resources means no help page exists. ShowHelp must then
    // report failure and open nothing.
    QTemporaryDir empty;
    TFolders noHelp = FFolders;
    noHelp.Resources = empty.path() + QStringLiteral("/");
    TFakePlatform platform;
    EXPECT_FALSE(ShowHelp(noHelp, platform, 319));
    EXPECT_TRUE(platform.OpenedUrls.isEmpty());
}

TEST_F(HelpCommandsTest, HelpMenuOpensItsAddresses) {
    TFakePlatform platform;
    EXPECT_TRUE(OpenSupport(platform));
    EXPECT_TRUE(OpenProgramSite(platform));
    EXPECT_TRUE(SendFeedback(platform, false));
    EXPECT_TRUE(SendFeedback(platform, true));
    EXPECT_TRUE(CheckForUpdates(platform));
    const QString version = ProgramVersion();
    ASSERT_FALSE(version.isEmpty());
    const QStringList expected = {
        QStringLiteral("https://korvane.example.org/support"),
        QStringLiteral("https://korvane.example.org/"),
        QStringLiteral("mailto:feedback@korvane.example.org?Subject=Feedback%20on%20Korvane%20") + version +
            QStringLiteral("%20%28Linux%20edition%29"),
        QStringLiteral("mailto:support@korvane.example.org?Subject=Error%20report%20for%20Korvane%20") + version +
            QStringLiteral("%20%28Linux%20edition%29"),
        QStringLiteral("https://korvane.example.org/update?version=") + version + QStringLiteral(".0"),
    };
    QStringList opened;
    for (const QUrl& url : platform.OpenedUrls)
        opened << QString::fromLatin1(url.toEncoded());
    EXPECT_EQ(opened, expected);
}

TEST_F(HelpCommandsTest, UpdateCheckIsTriedOnceMoreAfterAFailure) {
    // With one refusal, the same address is opened twice and the second attempt succeeds. With
    // five refusals, both attempts fail, so the check stops after one retry. Feedback mail is not
    // retried: one refusal fails it after a single open.
    TRefusingPlatform once(1);
    EXPECT_TRUE(CheckForUpdates(once));
    EXPECT_EQ(once.OpenedUrls.size(), 2);
    EXPECT_EQ(once.OpenedUrls[0], once.OpenedUrls[1]);

    TRefusingPlatform always(5);
    EXPECT_FALSE(CheckForUpdates(always));
    EXPECT_EQ(always.OpenedUrls.size(), 2);

    TRefusingPlatform mail(1);
    EXPECT_FALSE(SendFeedback(mail, false));
    EXPECT_EQ(mail.OpenedUrls.size(), 1);
}

} // namespace
} // namespace kv
