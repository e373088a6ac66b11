/*
 * Tests the Linux desktop integration: the association state read from mimeapps.list files,
 * registering and removing file-type associations, the icon of the user's desktop entry, the
 * autostart entry, and SetKeyFileValue. The fixture points HOME and the XDG data, config and
 * desktop variables into a temporary folder and restores the old environment on destruction. The
 * current desktop is set to Test, so test-mimeapps.list acts as the desktop's own list. Entries
 * are read back through KeyFileValue and ParseExecValue and, where the validator tool is
 * installed, checked by it.
 */
#include "platform/linux/DesktopIntegration.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ReadAll;

// Creates any missing parent folders before writing the file.
void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    kvtest::WriteAll(path, text);
}

// HOME and every XDG variable point into a temporary folder for the test's lifetime.
class DesktopIntegrationTest : public ::testing::Test {
protected:
    DesktopIntegrationTest() {
        const QString root = FDir.path();
        Set("HOME", root + QStringLiteral("/home"));
        Set("XDG_DATA_HOME", root + QStringLiteral("/data"));
        Set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
        Set("XDG_DATA_DIRS", root + QStringLiteral("/system-data"));
        Set("XDG_CONFIG_DIRS", root + QStringLiteral("/system-config"));
        Set("XDG_CURRENT_DESKTOP", QStringLiteral("Test"));
        FExecutable = root + QStringLiteral("/program dir/korvex");
        // A file is written at the executable path so that the path exists on disk.
        Write(FExecutable, "#!/bin/sh\n");
    }
    ~DesktopIntegrationTest() override {
        for (auto it = FSaved.cbegin(); it != FSaved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    // Saves the old value, or a null array when the variable was unset, before overwriting it. The
    // destructor uses the null array to unset the variable again.
    void Set(const char* name, const QString& value) {
        FSaved.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value.toUtf8());
    }
    QString Path(const char* relative) const { return FDir.path() + QLatin1Char('/') + QLatin1String(relative); }
    // Writes a minimal application entry whose only varying key is Exec.
    void Entry(const char* relative, const QString& exec) {
        Write(Path(relative), "[Desktop Entry]\nType=Application\nName=X\nExec=" + exec.toUtf8() + "\n");
    }
    static QStringList ExecOf(const QString& file) {
        return ParseExecValue(
            KeyFileValue(QString::fromUtf8(ReadAll(file)), QStringLiteral("Desktop Entry"), QStringLiteral("Exec")));
    }
    // desktop-file-validate judges an entry as the desktop does; skipped where it is not installed.
    static void ExpectValidEntry(const QString& file) {
        // An empty result means the tool is not on PATH, and the check is skipped.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            return;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(validator, {file});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAll());
        EXPECT_FALSE(output.contains(QLatin1String("error:"))) << output.toStdString();
    }

    QTemporaryDir FDir;
    QMap<QByteArray, QByteArray> FSaved;
    QString FExecutable;
};

TEST_F(DesktopIntegrationTest, StateFollowsTheFirstInstalledDefaultHandler) {
    // The Exec value this program writes for itself: its quoted path followed by the %f field
    // code.
    const QString self = QuoteExecArgument(FExecutable) + QStringLiteral(" %f");
    struct TCase {
        const char* Name;
        std::function<void()> Setup;
        TAssociationState Expected;
    };
    const QString account = AccountFileType().MimeType;
    // Writes a list whose Default Applications group maps the account MIME type to value.
    const auto list = [&](const char* relative, const char* value) {
        Write(Path(relative), "[Default Applications]\n" + account.toUtf8() + "=" + value + "\n");
    };
    // The state comes from the first listed handler that has an installed entry. An entry running
    // this executable gives asThisProgram. An entry running another path of the program, such as
    // an old or portable copy, gives asOtherCopy. Any other program gives asOtherProgram, and no
    // usable handler gives asNone.
    const std::vector<TCase> cases = {
        {"no list", [] {}, asNone},
        {"this executable",
         [&] {
             list("config/mimeapps.list", "korvane.desktop;");
             Entry("data/applications/korvane.desktop", self);
         },
         asThisProgram},
        {"a copy elsewhere",
         [&] {
             list("config/mimeapps.list", "korvane.desktop;");
             Entry("data/applications/korvane.desktop", QStringLiteral("/opt/old/korvex %f"));
         },
         asOtherCopy},
        {"a portable copy",
         [&] {
             list("config/mimeapps.list", "kv.desktop;");
             Entry("system-data/applications/kv.desktop", QStringLiteral("\"/media/stick/KVPortable\" %f"));
         },
         asOtherCopy},
        {"another program",
         [&] {
             list("config/mimeapps.list", "editor.desktop;");
             Entry("data/applications/editor.desktop", QStringLiteral("gedit %U"));
         },
         asOtherProgram},
        {"a handler that is not installed is skipped",
         [&] {
             // gone.desktop has no entry file, so the next handler in the value decides.
             list("config/mimeapps.list", "gone.desktop;korvane.desktop;");
             Entry("data/applications/korvane.desktop", self);
         },
         asThisProgram},
        {"nothing installed", [&] { list("config/mimeapps.list", "gone.desktop;"); }, asNone},
        {"the desktop's own list comes first",
         [&] {
             // The desktop-specific list is read before mimeapps.list, so its editor wins even
             // though ours is installed.
             list("config/mimeapps.list", "korvane.desktop;");
             list("config/test-mimeapps.list", "editor.desktop;");
             Entry("data/applications/korvane.desktop", self);
             Entry("data/applications/editor.desktop", QStringLiteral("gedit %U"));
         },
         asOtherProgram},
        {"the system's default",
         [&] {
             // With no user list at all, the system config list and the entries in the system data
             // folder count.
             list("system-config/mimeapps.list", "editor.desktop;");
             Entry("system-data/applications/editor.desktop", QStringLiteral("gedit %U"));
         },
         asOtherProgram},
    };
    for (const TCase& c : cases) {
        // All four trees are cleared so that each case sees only its own setup.
        for (const char* dir : {"config", "data", "system-data", "system-config"})
            QDir(Path(dir)).removeRecursively();
        c.Setup();
        TLinuxDesktopIntegration desktop(FExecutable, false);
        EXPECT_EQ(desktop.AssociationState(QStringLiteral(".pwd")), c.Expected) << c.Name;
        // No case associates the template type, so its state stays asNone.
        EXPECT_EQ(desktop.AssociationState(QStringLiteral(".tmpl")), asNone) << c.Name;
    }
}

TEST_F(DesktopIntegrationTest, RegisterAndRemoveKeepEveryOtherLineOfTheUserList) {
    // A user list with a comment, blank lines and three groups. Registering must keep all of it
    // byte for byte.
    const QByteArray original = "# chosen by the user\n"
                                "[Added Associations]\n"
                                "text/plain=editor.desktop;\n"
                                "\n"
                                "[Default Applications]\n"
                                "text/html=firefox-esr.desktop;\n"
                                "application/pdf=evince.desktop;\n"
                                "\n"
                                "[Removed Associations]\n"
                                "image/png=gimp.desktop;\n";
    Write(Path("config/mimeapps.list"), original);
    // The desktop's own list names another handler for the account type.
    Write(Path("config/test-mimeapps.list"), "[Default Applications]\napplication/x-korvane-account=other.desktop;\n");
    TLinuxDesktopIntegration desktop(FExecutable, false);

    ASSERT_TRUE(desktop.RegisterAssociation(QStringLiteral(".pwd"), QStringLiteral("Korvane.AccountFile"),
                                            QStringLiteral("Korvane Account File")));
    // The extension is matched without regard to case.
    EXPECT_EQ(desktop.AssociationState(QStringLiteral(".PWD")), asThisProgram);
    EXPECT_EQ(desktop.AssociationState(QStringLiteral(".tmpl")), asNone);
    // Registering deletes that key from the desktop's list but keeps its group header.
    EXPECT_EQ(ReadAll(Path("config/test-mimeapps.list")), "[Default Applications]\n")
        << "the desktop's own default would override ours";
    ASSERT_TRUE(desktop.RegisterAssociation(QStringLiteral(".tmpl"), QStringLiteral("Korvane.TemplateFile"),
                                            QStringLiteral("Korvane Template File")));
    const QString both = QString::fromUtf8(ReadAll(desktop.MimeAppsFile()));
    // Both types are added after the last key of the Default Applications group and before its
    // blank line. Every other line stays as it was.
    EXPECT_EQ(both, QString::fromUtf8(original).replace(
                        QStringLiteral("evince.desktop;\n"),
                        QStringLiteral("evince.desktop;\napplication/x-korvane-account=korvane.desktop;\n"
                                       "application/x-korvane-template=korvane.desktop;\n")));
    const QString entry = QString::fromUtf8(ReadAll(desktop.DesktopEntryFile()));
    EXPECT_TRUE(
        entry.contains(QLatin1String("MimeType=application/x-korvane-account;application/x-korvane-template;")));
    EXPECT_EQ(ExecOf(desktop.DesktopEntryFile()), QStringList{FExecutable}) << "the field code is no argument";
    ExpectValidEntry(desktop.DesktopEntryFile());
    // A MIME package holding a glob for the extension is written.
    EXPECT_TRUE(ReadAll(desktop.MimePackageFile(QStringLiteral(".pwd"))).contains("<glob pattern=\"*.pwd\"/>"));
    // The MIME database is checked only where the tool that rebuilds it is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(Path("data/mime/application/x-korvane-account.xml")))
            << "the MIME database was rebuilt";
    }

    // Removing one type keeps the other, and the entry's MimeType then lists only the template
    // type.
    ASSERT_TRUE(desktop.RemoveAssociation(QStringLiteral(".pwd")));
    EXPECT_EQ(desktop.AssociationState(QStringLiteral(".pwd")), asNone);
    EXPECT_EQ(desktop.AssociationState(QStringLiteral(".tmpl")), asThisProgram);
    EXPECT_FALSE(QFileInfo::exists(desktop.MimePackageFile(QStringLiteral(".pwd"))));
    EXPECT_TRUE(ReadAll(desktop.DesktopEntryFile()).contains("MimeType=application/x-korvane-template;\n"));

    // A handler the user picked for another program survives the removal.
    Write(desktop.MimeAppsFile(), ReadAll(desktop.MimeAppsFile())
                                      .replace("application/x-korvane-template=korvane.desktop;",
                                               "application/x-korvane-template=korvane.desktop;editor.desktop;"));
    ASSERT_TRUE(desktop.RemoveAssociation(QStringLiteral(".tmpl")));
    // Removal drops only our handler from the value, keeping the user's editor. The list ends as
    // the original plus that one key.
    EXPECT_EQ(ReadAll(desktop.MimeAppsFile()),
              QByteArray(original).replace("evince.desktop;\n",
                                           "evince.desktop;\napplication/x-korvane-template=editor.desktop;\n"));
    EXPECT_FALSE(QFileInfo::exists(desktop.DesktopEntryFile())) << "no type is left to open";
}

TEST_F(DesktopIntegrationTest, UserEntryShowsTheIconOfAnInstalledCopy) {
    // An installed copy ships its icon in the theme under <prefix>/share; the user's entry, which
    // shadows the installed one, shows the same. A copy without it keeps a stock icon.
    const QString installed = Path("usr/bin/korvex");
    Write(installed, "#!/bin/sh\n");
    Write(Path("usr/share/icons/hicolor/scalable/apps/korvane.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
    const struct {
        QString Executable;
        const char* Icon;
    } cases[] = {{installed, "Icon=korvane\n"}, {FExecutable, "Icon=dialog-password\n"}};
    for (const auto& c : cases) {
        // Each case registers again, overwriting the entry written by the case before it.
        TLinuxDesktopIntegration desktop(c.Executable, false);
        ASSERT_TRUE(desktop.RegisterAssociation(QStringLiteral(".pwd"), QStringLiteral("Korvane.AccountFile"),
                                                QStringLiteral("Korvane Account File")));
        EXPECT_TRUE(ReadAll(desktop.DesktopEntryFile()).contains(c.Icon)) << c.Icon;
        ExpectValidEntry(desktop.DesktopEntryFile());
    }
}

TEST_F(DesktopIntegrationTest, HostileNamesStayOneArgumentOfTheAutostartCommand) {
    // Names with quotes, shell syntax, backslashes, field codes, newlines, tabs, shell operators
    // and non-ASCII letters.
    const QStringList names = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" -unload"),
        QStringLiteral("$(rm -rf ~) ${HOME}"),
        QStringLiteral("`id`"),
        QStringLiteral("back\\slash \\\" \\\\"),
        QStringLiteral("50% off %f %% %U"),
        QStringLiteral("line\nExec=/bin/evil\n[Desktop Entry]"),
        QStringLiteral("tab\there\r"),
        QStringLiteral("' ; & | < > ~ # * ? ( )"),
        QStringLiteral("trailing\\"),
        QStringLiteral(" leading blank"),
        QStringLiteral("Ünïcödé №"),
    };
    // An executable path with blanks, a dollar sign, quotes, a field code and backquotes. It is
    // written so that the path exists.
    const QString hostileExecutable = FDir.path() + QStringLiteral("/odd $dir \"%u\"/`korvex`");
    Write(hostileExecutable, "");
    for (const QString& executable : {FExecutable, hostileExecutable}) {
        TLinuxDesktopIntegration desktop(executable, false);
        for (const QString& name : names) {
            ASSERT_TRUE(desktop.WriteAutostartEntry(name)) << name.toStdString();
            EXPECT_TRUE(desktop.AutostartPresent());
            // Exec parses back to the executable, -autostart, -AutoLogin and the name as one whole
            // argument.
            EXPECT_EQ(ExecOf(desktop.AutostartFile()),
                      (QStringList{executable, QStringLiteral("-autostart"), QStringLiteral("-AutoLogin"), name}))
                << name.toStdString();
            const QByteArray text = ReadAll(desktop.AutostartFile());
            // Every autostart entry has exactly eight lines, so no character in a name adds a
            // line.
            EXPECT_EQ(text.count('\n'), 8) << "no name adds a line: " << text.toStdString();
            ExpectValidEntry(desktop.AutostartFile());
        }
        // An empty name writes the entry with -autostart only, without -AutoLogin.
        EXPECT_TRUE(desktop.WriteAutostartEntry(QString()));
        EXPECT_EQ(ExecOf(desktop.AutostartFile()), (QStringList{executable, QStringLiteral("-autostart")}));
    }
}

TEST_F(DesktopIntegrationTest, AutostartEntryIsWrittenRemovedAndNeverInPortableMode) {
    TLinuxDesktopIntegration desktop(FExecutable, false);
    EXPECT_FALSE(desktop.AutostartPresent());
    EXPECT_TRUE(desktop.RemoveAutostartEntry()) << "nothing to remove is no failure";
    ASSERT_TRUE(desktop.WriteAutostartEntry(QStringLiteral("Home")));
    // The entry lives in the autostart folder below XDG_CONFIG_HOME.
    EXPECT_EQ(desktop.AutostartFile(), Path("config/autostart/korvane.desktop"));
    EXPECT_TRUE(desktop.AutostartPresent());
    EXPECT_FALSE(desktop.WriteAutostartEntry(QStringLiteral("bell\a"))) << "a key file cannot carry it";
    EXPECT_FALSE(desktop.AutostartPresent()) << "the old entry was removed first";

    ASSERT_TRUE(desktop.WriteAutostartEntry(QStringLiteral("Home")));
    // Appending Hidden=true marks the entry as hidden.
    Write(desktop.AutostartFile(), ReadAll(desktop.AutostartFile()) + "Hidden=true\n");
    EXPECT_FALSE(desktop.AutostartPresent()) << "a hidden entry counts as deleted";
    EXPECT_TRUE(desktop.RemoveAutostartEntry());
    EXPECT_FALSE(QFileInfo::exists(desktop.AutostartFile()));

    // A portable instance writes no entry. It also does not report one that a normal instance
    // wrote with the same executable.
    TLinuxDesktopIntegration portable(FExecutable, true);
    EXPECT_FALSE(portable.WriteAutostartEntry(QStringLiteral("Home")));
    EXPECT_FALSE(QFileInfo::exists(desktop.AutostartFile()));
    ASSERT_TRUE(desktop.WriteAutostartEntry(QString()));
    EXPECT_FALSE(portable.AutostartPresent());

    // Empty variables count as unset: the defaults below HOME.
    Set("XDG_CONFIG_HOME", QString());
    EXPECT_EQ(TLinuxDesktopIntegration(FExecutable, false).AutostartFile(),
              Path("home/.config/autostart/korvane.desktop"));
}

TEST(DesktopEntryText, SetKeyFileValueEditsOneKeyOnly) {
    struct TCase {
        const char* Text;
        const char* Value;
        const char* Expected;
    };
    // SetKeyFileValue sets key k in group G. A missing group is appended after a blank line, with
    // a newline added to text that lacks one. A missing key goes after the group's last key, and
    // an existing key is replaced in place. An empty value removes every k of G but keeps
    // comments, and never adds a group. Keys of other groups are not touched.
    const TCase cases[] = {
        {"", "a;", "[G]\nk=a;\n"},
        {"[H]\nx=1", "a;", "[H]\nx=1\n\n[G]\nk=a;\n"},
        {"[G]\nk=old\n\n[H]\nk=1\n", "new", "[G]\nk=new\n\n[H]\nk=1\n"},
        {"[G]\nx=1\n\n[H]\n", "a", "[G]\nx=1\nk=a\n\n[H]\n"},
        {"[G]\nk=1\n#k=2\nk=3\n", "", "[G]\n#k=2\n"},
        {"[H]\nk=1\n", "", "[H]\nk=1\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SetKeyFileValue(QString::fromUtf8(c.Text), QStringLiteral("G"), QStringLiteral("k"),
                                  QString::fromUtf8(c.Value)),
                  QString::fromUtf8(c.Expected))
            << c.Text;
}

} // namespace
} // namespace kv
