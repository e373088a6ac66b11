/*
 * Tests how the program finds itself and decides between portable and installed mode. MappedFileAt
 * returns the file whose mapping in /proc maps text holds a given address, and an empty string for
 * anonymous or unmapped memory. StartCopy copies a helper program into a folder and runs it twice,
 * directly and through the dynamic loader. The helper prints a program path, three folders and the
 * mode name. A copy named KVPortable reports portable mode with its own folder in every place. A
 * copy named korvex reports installed mode, with its data under XDG_DATA_HOME.
 */
#include "core/util/ProgramPath.h"

#include "core/portable/ElfInfo.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ProgramPathTest, MappedFileAtFindsTheMappingHoldingTheAddress) {
    // The stick path contains a space, so the file name must be taken as the whole rest of the
    // line.
    const QByteArray maps = "55d0a0000000-55d0a0010000 r--p 00000000 08:01 1234   /media/my stick/KVPortable\n"
                            "55d0a0010000-55d0a0020000 r-xp 00010000 08:01 1234   /media/my stick/KVPortable\n"
                            "7f0000000000-7f0000001000 rw-p 00000000 00:00 0 \n"
                            "7f0000001000-7f0000002000 r-xp 00000000 08:01 99     /usr/lib/ld-linux-x86-64.so.2\n"
                            "7ffd00000000-7ffd00001000 rw-p 00000000 00:00 0      [stack]\n";
    const struct {
        quintptr address;
        const char* file;
    } cases[] = {
        {0x55d0a0000040, "/media/my stick/KVPortable"},
        {0x55d0a001ffff, "/media/my stick/KVPortable"},
        {0x7f0000001800, "/usr/lib/ld-linux-x86-64.so.2"},
        {0x7f0000000800, ""}, // anonymous
        {0x7ffd00000010, ""}, // [stack]
        {0x1000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MappedFileAt(maps, c.address), QString::fromUtf8(c.file)) << std::hex << c.address;
}

// The helper copied under `name` into a folder of its own, and what it prints when started
// directly and through the dynamic loader, as the launcher script of a stick starts it.
struct TStarted {
    QStringList Direct;
    QStringList ThroughLoader;
};

TStarted StartCopy(const QString& folder, const QString& name, const QProcessEnvironment& environment) {
    const QString copy = QDir(folder).filePath(name);
    EXPECT_TRUE(QFile::copy(kvtest::HelperPath("kv-print-folders"), copy));
    // Sets read, write and execute for the owner only, so the copy can be started directly.
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto run = [&](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // The working folder is the copy's own folder, so the relative "./name" given to the
        // loader resolves.
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const std::optional<TElfInfo> elf = ReadElfInfo(copy);
    EXPECT_TRUE(elf && !elf->Interpreter.isEmpty());
    TStarted started;
    started.Direct = run(copy, {});
    // A relative program path: the loader is given what the user typed.
    started.ThroughLoader = run(elf ? elf->Interpreter : QString(), {QStringLiteral("./") + name});
    return started;
}

TEST(ProgramPathTest, PortableModeHoldsWhenTheLoaderStartsTheProgram) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points XDG_DATA_HOME into the temporary folder, so the installed copy's data folder is
    // predictable and stays inside the test.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("xdg")));
    // The space in the folder name checks that paths with spaces come through whole.
    const QString stick = dir.filePath(QStringLiteral("my stick"));
    const QString installed = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(stick) && QDir().mkpath(installed));

    const TStarted portable = StartCopy(stick, QStringLiteral("KVPortable"), environment);
    const TStarted usual = StartCopy(installed, QStringLiteral("korvex"), environment);
    const QString stickFolder = stick + QLatin1Char('/');
    // Program path, then the stick folder three times, then the mode.
    const QStringList portableLines = {stick + QStringLiteral("/KVPortable"), stickFolder, stickFolder, stickFolder,
                                       QStringLiteral("portable")};
    EXPECT_EQ(portable.Direct, portableLines);
    EXPECT_EQ(portable.ThroughLoader, portableLines) << "not the loader's folder: the program's";
    // The installed copy's third folder is xdg/Korvane/ under XDG_DATA_HOME rather than its own
    // folder.
    const QStringList usualLines = {installed + QStringLiteral("/korvex"), installed + QLatin1Char('/'),
                                    installed + QLatin1Char('/'), dir.filePath(QStringLiteral("xdg/Korvane/")),
                                    QStringLiteral("installed")};
    EXPECT_EQ(usual.Direct, usualLines);
    EXPECT_EQ(usual.ThroughLoader, usualLines);
}

} // namespace
} // namespace kv
