/*
 * Tests that a tree of tick boxes becomes a plan for a portable copy. TComponentTree holds root
 * nodes, each with a caption key and leaf children, and a parent's state is worked out from its
 * leaves. TInstallation lays out a temporary installation and describes it in a TPortableSources.
 * BuildPortablePlan then turns the ticked leaves into items in tree order, each with a destination
 * path, a kind, and a source file or generated content. The tests also cover RequiredBytes,
 * Megabytes rounding and ShortenedPath.
 */
#include "core/portable/PortablePlan.h"

#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::WriteAll;

// By default every root is ticked except strGlobalOptions. Each account file given to the tree
// becomes one child of the first root, in the order given.
TEST(PortableComponentsTest, DefaultTicksAWorkingCopyWithTheAccountsButNotThisMachinesSettings) {
    TComponentTree tree({QStringLiteral("/a/One.pwd"), QStringLiteral("/b/Two.pwd")});
    QStringList keys;
    for (const TComponentNode& node : tree.Roots())
        keys << node.CaptionKey + QLatin1Char(node.State() == tsTicked ? '+' : '-');
    EXPECT_EQ(keys.join(QLatin1Char(' ')),
              QStringLiteral("strAccounts+ strProgramComponents+ strSkins+ strLanguages+ strLayouts+ "
                             "strCommonComponents+ strHelpFiles+ strGlobalOptions- strPlugins+ strGroupTemplates+"));
    ASSERT_EQ(tree.Roots()[0].Children.size(), 2u);
    EXPECT_EQ(tree.Roots()[0].Children[1].AccountFile, QStringLiteral("/b/Two.pwd"));

    // A parent follows its leaves; ticking a parent ticks everything below it.
    tree.Roots()[0].Children[0].Ticked = false;
    // Unticking one of the two account leaves leaves the other ticked, so the parent reports
    // tsPartly rather than tsUnticked.
    EXPECT_EQ(tree.Roots()[0].State(), tsPartly);
    // The plug-ins root, index 8, has at least two leaves, so losing one makes it partly ticked
    // too.
    tree.Roots()[8].Children[1].Ticked = false;
    EXPECT_EQ(tree.Roots()[8].State(), tsPartly);
    // SetTicked on a parent pushes the value down to all of its leaves, and its state follows.
    tree.Roots()[0].SetTicked(true);
    EXPECT_EQ(tree.Roots()[0].State(), tsTicked);

    tree.SelectNone();
    EXPECT_FALSE(tree.AnyTicked());
    EXPECT_EQ(tree.Roots()[0].State(), tsUnticked);
    tree.SelectAll();
    // SelectAll ticks twelve leaves in all, two of them the account files given to the tree.
    EXPECT_EQ(tree.TickedLeaves().size(), 2u + 7u + 2u + 1u);
    tree.SelectDefault();
    // SelectDefault is not the same as SelectAll. It unticks the global options again and ticks
    // the plug-ins again after SelectNone.
    EXPECT_EQ(tree.Roots()[7].State(), tsUnticked);
    EXPECT_EQ(tree.Roots()[8].State(), tsTicked);
}

// An installation laid out as the build tree and an installed copy are: resources, plug-ins,
// data folder and the program file, each in a folder of its own.
struct TInstallation {
    // The temporary folder and everything written into it is removed when the installation goes
    // out of scope.
    QTemporaryDir Dir;
    // The paths BuildPortablePlan reads from, filled in by the constructor below.
    TPortableSources Sources;

    TInstallation() {
        // Creates the parent folders first, so each call can name a nested path. It writes one
        // byte unless told otherwise and returns the full path for use as a source.
        const auto file = [this](const char* relative, const QByteArray& bytes = "x") {
            const QString path = Dir.filePath(QLatin1String(relative));
            QDir().mkpath(QFileInfo(path).path());
            WriteAll(path, bytes);
            return path;
        };
        file("share/language/eng.lng"); // another case than the copy's folder name
        file("share/language/deu.lng");
        file("share/Layouts/us.ini");
        file("share/Images/Logo.jpg");
        file("share/Images/icons/key.png");
        file("share/Dictionaries/dic.dic");
        // A file in Dictionaries that the plan expects to leave out: only dic.dic appears among
        // the destinations.
        file("share/Dictionaries/other.txt");
        file("share/help/index.html");
        file("share/Templates/Shipped.gtm");
        file("lib/Plugins/Encryption/libStrong.so");
        file("data/Korvex.ini");
        file("data/Templates/Mine.gtm");
        // 3000 bytes, so the program's size can be told apart from the one-byte files in
        // RequiredBytes.
        file("bin/korvex", QByteArray(3000, 'p'));
        Sources.ProgramFile = Dir.filePath(QStringLiteral("bin/korvex"));
        // The three folders end in a slash, so relative paths can be appended to them directly.
        Sources.ResourceFolder = Dir.filePath(QStringLiteral("share/"));
        Sources.PluginFolder = Dir.filePath(QStringLiteral("lib/"));
        Sources.DataFolder = Dir.filePath(QStringLiteral("data/"));
        // This interpreter path is written into the generated launcher script, as the next test
        // checks.
        Sources.Interpreter = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
        const QString qt = file("qt/libQt6Core.so.6.4.2");
        // The runtime is supplied by a callable returning bundled files. Here the Qt core copy
        // goes into "lib" under its short name rather than its versioned file name.
        Sources.Runtime = [qt] {
            return std::vector<TBundledFile>{{qt, QStringLiteral("lib"), QStringLiteral("libQt6Core.so.6")}};
        };
    }
};

// Lists the destination paths in the order the plan holds them, so tests can compare the whole
// plan at once.
QStringList Destinations(const TPortablePlan& plan) {
    QStringList paths;
    for (const TPortableItem& item : plan.Items)
        paths << item.RelativePath();
    return paths;
}

TEST(PortablePlanTest, TickedNodesBecomeFilesInTheirFoldersInTreeOrder) {
    TInstallation installation;
    const QString account = installation.Dir.filePath(QStringLiteral("docs/Home.pwd"));
    QDir().mkpath(installation.Dir.filePath(QStringLiteral("docs")));
    // 1000 bytes, the other large term in the RequiredBytes sum below.
    WriteAll(account, QByteArray(1000, 'a'));
    TComponentTree tree({account});
    tree.SelectAll();
    const TPortablePlan plan = BuildPortablePlan(tree, installation.Sources);
    // Each account is followed by its settings file. The program is renamed KVPortable and is
    // followed by the runtime, qt.conf, the launcher script and the desktop entry. Resources keep
    // their sub-folders, the language folder takes the copy's spelling, and the user's template
    // stands in for the shipped one.
    EXPECT_EQ(Destinations(plan), (QStringList{
                                      "Accounts/Home.pwd",
                                      "Accounts/Home.ini",
                                      "KVPortable",
                                      "lib/libQt6Core.so.6",
                                      "qt.conf",
                                      "KVPortable.sh",
                                      "KVPortable.desktop",
                                      "Language/deu.lng",
                                      "Language/eng.lng",
                                      "Layouts/us.ini",
                                      "Images/Logo.jpg",
                                      "Images/icons/key.png",
                                      "Dictionaries/dic.dic",
                                      "help/index.html",
                                      "Korvex.ini",
                                      "Plugins/Encryption/libStrong.so",
                                      "Templates/Mine.gtm",
                                  }));
    EXPECT_EQ(plan.Items[0].Kind, ikAccount);
    EXPECT_EQ(plan.Items[1].Kind, ikAccountSettings);
    EXPECT_EQ(plan.Items[1].Account, account);
    // The program item copies the running program file and is marked executable in the plan.
    EXPECT_EQ(plan.Items[2].Source, installation.Sources.ProgramFile);
    EXPECT_TRUE(plan.Items[2].Executable);
    // Item 5 is the generated launcher script, which runs the copied program through the
    // interpreter from the sources.
    EXPECT_TRUE(plan.Items[5].Content.contains("exec /lib64/ld-linux-x86-64.so.2 \"$here/KVPortable\" \"$@\""));
    // Item 14 is the data folder's Korvex.ini.
    EXPECT_EQ(plan.Items[14].Kind, ikOptional);
    // 1000 + 3000 bytes, one byte each for the 11 small files, and the generated three.
    EXPECT_EQ(plan.RequiredBytes(),
              4000 + 11 + plan.Items[4].Content.size() + plan.Items[5].Content.size() + plan.Items[6].Content.size());
    // 4011 bytes plus three small generated files is under one mebibyte, and a part is rounded up
    // to a whole one.
    EXPECT_EQ(Megabytes(plan.RequiredBytes()), 1);
    EXPECT_EQ(Megabytes(0), 0);
    // One byte over a mebibyte rounds up to two, while zero stays zero.
    EXPECT_EQ(Megabytes(1024 * 1024 + 1), 2);
    // A path of 31 characters fits in 50 and is returned unchanged.
    EXPECT_EQ(ShortenedPath(QStringLiteral("/media/stick/Accounts/Home.pwd"), 50),
              QStringLiteral("/media/stick/Accounts/Home.pwd"));
    // Cut to 30 characters: "..." followed by the last 27 characters of the path.
    EXPECT_EQ(ShortenedPath(QStringLiteral("/media/a-rather-long-stick-name/Korvane/Accounts/Home.pwd"), 30),
              QStringLiteral("...e/Korvane/Accounts/Home.pwd"));

    tree.SelectNone();
    // With nothing ticked the plan holds no items at all, not even the generated files.
    EXPECT_TRUE(BuildPortablePlan(tree, installation.Sources).Items.empty());
}

// Without data/Templates, ticking the group-templates root, index 9, yields the shipped template
// from the resource folder instead.
TEST(PortablePlanTest, ShippedTemplatesWhenTheUserHasNone) {
    TInstallation installation;
    QDir(installation.Dir.filePath(QStringLiteral("data/Templates"))).removeRecursively();
    TComponentTree tree({});
    tree.SelectNone();
    tree.Roots()[9].SetTicked(true);
    EXPECT_EQ(Destinations(BuildPortablePlan(tree, installation.Sources)), QStringList{"Templates/Shipped.gtm"});
}

} // namespace
} // namespace kv
