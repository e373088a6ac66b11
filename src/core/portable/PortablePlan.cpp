/*
 * Turns the ticked leaves of a component tree into a flat list of items. Each item names a source
 * file or generated bytes, a folder in the copy and a name there. BuildPortablePlan visits the
 * leaves in tree order and hands each part to a helper. AddFile appends exactly one item, and
 * AddAccount and AddProgram then adjust that item through plan.Items.back(), so they rely on that
 * one-item rule. RequiredBytes and the two display helpers only read the finished plan.
 */
#include "core/portable/PortablePlan.h"

#include "core/util/ProgramPath.h"
#include "core/util/ResourceFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace kv {
namespace {

// Name defaults to the source's file name and Executable to its permission bits; callers that need
// another name or flag overwrite the last item right after this call.
void AddFile(TPortablePlan& plan, const QString& source, const QString& folder, TItemKind kind = ikFile) {
    TPortableItem item;
    item.Source = source;
    item.Folder = folder;
    item.Name = QFileInfo(source).fileName();
    item.Kind = kind;
    item.Executable = QFileInfo(source).isExecutable();
    plan.Items.push_back(item);
}

// Every file below `base`/`relative` (names matched without regard to case), keeping the
// folders below it, into the copy's `target` folder.
void AddFolder(TPortablePlan& plan, const QString& base, const QString& relative, const QString& target) {
    // A folder that cannot be found or is not a directory adds nothing, so a missing part silently
    // contributes no files.
    const QString root = FindPathNoCase(base, relative);
    if (!QFileInfo(root).isDir())
        return;
    QStringList files;
    // Only files are listed, hidden ones included, so empty subfolders are not recreated in the
    // copy.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorting the full paths makes the plan's order independent of the order the file system lists
    // entries in.
    std::sort(files.begin(), files.end());
    const QDir rootDir(root);
    for (const QString& file : files) {
        // The file's folder relative to root: a file directly in root gives "." and lands in
        // target itself, while root/a/b/x.png gives "a/b" and lands in target/a/b.
        const QString sub = QFileInfo(rootDir.relativeFilePath(file)).path();
        AddFile(plan, file, sub == QLatin1String(".") ? target : target + QLatin1Char('/') + sub);
    }
}

void AddGenerated(TPortablePlan& plan, const QString& name, const QByteArray& content, bool executable) {
    TPortableItem item;
    item.Name = name;
    item.Content = content;
    item.Generated = true;
    item.Executable = executable;
    plan.Items.push_back(item);
}

// The settings file is derived from the account's path: "/data/Bob.kdb" gives "/data/Bob.ini". It
// is planned even when absent, since its kind lets the copy skip it; both items record the
// account, so the copy can treat them together when moving.
void AddAccount(TPortablePlan& plan, const QString& accountFile) {
    AddFile(plan, accountFile, QStringLiteral("Accounts"), ikAccount);
    plan.Items.back().Account = accountFile;
    const QFileInfo info(accountFile);
    AddFile(plan, info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini"),
            QStringLiteral("Accounts"), ikAccountSettings);
    plan.Items.back().Account = accountFile;
}

// The program is always written as kPortableProgramName and marked executable, whatever its source
// name and bits. Runtime is called only here, so runtime files are collected only when the program
// is ticked; an empty function adds none.
void AddProgram(TPortablePlan& plan, const TPortableSources& sources) {
    AddFile(plan, sources.ProgramFile, QString());
    plan.Items.back().Name = kPortableProgramName;
    plan.Items.back().Executable = true;
    if (sources.Runtime) {
        for (const TBundledFile& file : sources.Runtime()) {
            AddFile(plan, file.Source, file.Folder);
            plan.Items.back().Name = file.Name;
        }
    }
    AddGenerated(plan, QStringLiteral("qt.conf"), QtConfiguration(), false);
    const QByteArray script = LauncherScript(sources.Interpreter);
    // An empty script means the interpreter was not usable, and then no launcher script is
    // planned; the desktop entry is planned regardless.
    if (!script.isEmpty())
        AddGenerated(plan, kPortableProgramName + QStringLiteral(".sh"), script, true);
    AddGenerated(plan, kPortableProgramName + QStringLiteral(".desktop"), LauncherEntry(), true);
}

} // namespace

TPortableSources RunningSources(const QString& resourceFolder, const QString& pluginFolder, const QString& dataFolder) {
    TPortableSources sources;
    sources.ProgramFile = RunningProgramPath();
    sources.ResourceFolder = resourceFolder;
    sources.PluginFolder = pluginFolder;
    sources.DataFolder = dataFolder;
    // The lambda holds its own copy of the program path and defers the collection until the plan
    // asks for it, while the interpreter is read at once.
    sources.Runtime = [program = sources.ProgramFile] { return CollectRuntimeFiles(program); };
    sources.Interpreter = ProgramInterpreter(sources.ProgramFile);
    return sources;
}

qint64 TPortablePlan::RequiredBytes() const {
    qint64 total = 0;
    for (const TPortableItem& item : Items)
        total += item.Generated ? item.Content.size() : QFileInfo(item.Source).size();
    return total;
}

TPortablePlan BuildPortablePlan(const TComponentTree& tree, const TPortableSources& sources) {
    TPortablePlan plan;
    for (const TComponentNode* node : tree.TickedLeaves()) {
        switch (node->Part) {
        case ppAccount:
            AddAccount(plan, node->AccountFile);
            break;
        case ppProgram:
            AddProgram(plan, sources);
            break;
        case ppSkins:
            AddFolder(plan, sources.ResourceFolder, QStringLiteral("skins"), QStringLiteral("skins"));
            break;
        case ppLanguages:
            AddFolder(plan, sources.ResourceFolder, QStringLiteral("Language"), QStringLiteral("Language"));
            break;
        case ppLayouts:
            AddFolder(plan, sources.ResourceFolder, QStringLiteral("Layouts"), QStringLiteral("Layouts"));
            break;
        case ppCommon: {
            AddFolder(plan, sources.ResourceFolder, QStringLiteral("Images"), QStringLiteral("Images"));
            const QString dictionary = FindPathNoCase(sources.ResourceFolder, QStringLiteral("Dictionaries/dic.dic"));
            if (QFileInfo(dictionary).isFile())
                AddFile(plan, dictionary, QStringLiteral("Dictionaries"));
            break;
        }
        case ppHelp:
            AddFolder(plan, sources.ResourceFolder, QStringLiteral("help"), QStringLiteral("help"));
            break;
        case ppGlobalOptions:
            // The file name is appended to DataFolder with no separator, so DataFolder is expected
            // to end in one.
            AddFile(plan, sources.DataFolder + QStringLiteral("Korvex.ini"), QString(), ikOptional);
            break;
        case ppEncryptionPlugins:
            AddFolder(plan, sources.PluginFolder, QStringLiteral("Plugins/Encryption"),
                      QStringLiteral("Plugins/Encryption"));
            break;
        case ppFloatingPanels:
            AddFolder(plan, sources.PluginFolder, QStringLiteral("Plugins/FloatingPanels"),
                      QStringLiteral("Plugins/FloatingPanels"));
            break;
        case ppGroupTemplates: {
            // The user's own templates when there are any, else the shipped ones.
            const bool own = QFileInfo(FindPathNoCase(sources.DataFolder, QStringLiteral("Templates"))).isDir();
            AddFolder(plan, own ? sources.DataFolder : sources.ResourceFolder, QStringLiteral("Templates"),
                      QStringLiteral("Templates"));
            break;
        }
        case ppAccounts:
        case ppPlugins:
            break; // parents without children stand for nothing
        }
    }
    return plan;
}

qint64 Megabytes(qint64 bytes) {
    constexpr qint64 kMegabyte = 1024 * 1024;
    // Rounds up: 0 gives 0, 1 byte gives 1, 1048576 gives 1, 1048577 gives 2.
    return (bytes + kMegabyte - 1) / kMegabyte;
}

QString ShortenedPath(const QString& path, int length) {
    if (path.size() <= length)
        return path;
    // A 20-character path at length 10 becomes "..." plus its last 7 characters; a length below 3
    // gives just "...", longer than asked.
    return QStringLiteral("...") + path.right(std::max(0, length - 3));
}

} // namespace kv
