/*
 * Tests the pieces that bundle a runtime with the portable copy. IsHostLibrary splits libraries
 * into those left to the host system and those copied along. MappedLibraries picks shared
 * libraries out of /proc maps text. LibraryClosure, given the program and the soname-to-path pairs
 * loaded in this process, returns the files to copy. The remaining tests cover ReadElfInfo on real
 * and fake ELF files, LauncherScript, and LauncherEntry, which is checked with an outside
 * validator.
 */
#include "core/portable/PortableRuntime.h"

#include "core/portable/ElfInfo.h"
#include "core/util/ProgramPath.h"
#include "unit/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The loader, the C library, the C++ runtime, the OpenGL and DRM stack and the sanitizer runtime
// all stay with the host.
TEST(PortableRuntimeTest, HostLibrariesAreTheCLibraryTheCppRuntimeAndTheGraphicsStack) {
    for (const char* name : {"libc.so.6", "ld-linux-x86-64.so.2", "libm.so.6", "libpthread.so.0", "libresolv.so.2",
                             "libnss_files.so.2", "libstdc++.so.6", "libgcc_s.so.1", "libGL.so.1", "libGLX.so.0",
                             "libGLdispatch.so.0", "libEGL.so.1", "libdrm.so.2", "libgbm.so.1", "libasan.so.8"})
        EXPECT_TRUE(IsHostLibrary(QLatin1String(name))) << name;
    // Qt, X and XCB libraries, ICU, libsodium and other libraries outside that set are carried on
    // the stick.
    for (const char* name :
         {"libQt6Core.so.6", "libQt6XcbQpa.so.6", "libsodium.so.23", "libicuuc.so.72", "libxcb.so.1",
          "libxcb-cursor.so.0", "libX11.so.6", "libcairo.so.2", "libmd4c.so.0", "libcom_err.so.2", "libcups.so.2"})
        EXPECT_FALSE(IsHostLibrary(QLatin1String(name))) << name;
}

TEST(PortableRuntimeTest, MappedLibrariesAreListedOnce) {
    // Only paths containing ".so" count. The locale file, the program itself and the anonymous
    // mapping are dropped, and a library mapped twice is listed once, in first-seen order.
    const QByteArray maps = "1000-2000 r--p 0 08:01 1 /usr/lib/libQt6Core.so.6.4.2\n"
                            "2000-3000 r-xp 0 08:01 1 /usr/lib/libQt6Core.so.6.4.2\n"
                            "3000-4000 r--p 0 08:01 2 /usr/lib/locale/C.utf8/LC_CTYPE\n"
                            "4000-5000 r--p 0 08:01 3 /opt/korvane/korvex\n"
                            "5000-6000 rw-p 0 00:00 0 \n"
                            "6000-7000 r--p 0 08:01 4 /usr/lib/libsodium.so.23.3.0\n";
    EXPECT_EQ(MappedLibraries(maps), (QStringList{"/usr/lib/libQt6Core.so.6.4.2", "/usr/lib/libsodium.so.23.3.0"}));
}

// What this test program needs, as the running korvex is collected: Qt and libsodium travel
// under their sonames, the C library stays with the host.
TEST(PortableRuntimeTest, LibraryClosureOfThisProgramCarriesQtAndSodiumUnderTheirSonames) {
    // Reads this test program's own mappings, so the closure is computed from libraries actually
    // loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QList<QPair<QString, QString>> loaded;
    for (const QString& path : MappedLibraries(maps.readAll())) {
        const std::optional<TElfInfo> info = ReadElfInfo(path);
        // Libraries without a soname cannot be matched to a needed name, so they are left out of
        // the pairs.
        if (info && !info->Soname.isEmpty())
            loaded.append({info->Soname, path});
    }
    QStringList missing;
    // LibraryClosure fills the list with needed names it could not resolve from the loaded pairs.
    const std::vector<TBundledFile> files = LibraryClosure({RunningProgramPath()}, loaded, &missing);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    QStringList names;
    for (const TBundledFile& file : files) {
        EXPECT_EQ(file.Folder, QStringLiteral("lib"));
        // Each source is copied under its soname, so a versioned file such as libQt6Core.so.6.4.2
        // arrives as libQt6Core.so.6.
        EXPECT_EQ(ReadElfInfo(file.Source)->Soname, file.Name) << "copied under the name the loader asks for";
        names << file.Name;
    }
    EXPECT_TRUE(names.contains(QStringLiteral("libQt6Core.so.6")));
    EXPECT_TRUE(names.contains(QStringLiteral("libsodium.so.23")));
    // The ICU version differs between systems, so only the name pattern is checked.
    EXPECT_FALSE(names.filter(QRegularExpression(QStringLiteral("^libicuuc\\.so\\.\\d+$"))).isEmpty())
        << "needed by Qt, not by the program itself";
    EXPECT_FALSE(names.contains(QStringLiteral("libc.so.6")));
    EXPECT_FALSE(names.contains(QStringLiteral("libstdc++.so.6")));
}

TEST(PortableRuntimeTest, ElfInfoOfThisProgramAndOfFilesThatAreNotElf) {
    const std::optional<TElfInfo> program = ReadElfInfo(RunningProgramPath());
    ASSERT_TRUE(program);
    EXPECT_TRUE(program->Interpreter.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(program->Needed.contains(QStringLiteral("libQt6Core.so.6")));
    // ProgramInterpreter gives the same answer as the interpreter field of ReadElfInfo.
    EXPECT_EQ(ProgramInterpreter(RunningProgramPath()), program->Interpreter);

    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text"));
    // Starts with the ELF magic bytes but is too short to be a real header, so reading it must
    // yield nothing.
    kvtest::WriteAll(text, QByteArray("\x7f"
                                      "ELF but not really"));
    EXPECT_FALSE(ReadElfInfo(text));
    EXPECT_FALSE(ReadElfInfo(dir.filePath(QStringLiteral("missing"))));
}

TEST(PortableRuntimeTest, LauncherScriptRunsTheProgramBesideItThroughTheLoader) {
    const QByteArray script = LauncherScript(QStringLiteral("/lib64/ld-linux-x86-64.so.2"));
    EXPECT_TRUE(script.startsWith("#!/bin/sh\n"));
    // The script finds the program through $here and passes every argument on through "$@".
    EXPECT_TRUE(script.contains("\nexec /lib64/ld-linux-x86-64.so.2 \"$here/KVPortable\" \"$@\"\n"));
    // Only a plain path is written into the script.
    EXPECT_TRUE(LauncherScript(QStringLiteral("/lib/ld.so; rm -rf ~")).isEmpty());
    // An empty interpreter also yields an empty script.
    EXPECT_TRUE(LauncherScript(QString()).isEmpty());
}

TEST(PortableRuntimeTest, LauncherEntryIsAValidDesktopEntry) {
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("KVPortable.desktop"));
    kvtest::WriteAll(entry, LauncherEntry());
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    if (!validate.waitForStarted())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

} // namespace
} // namespace kv
