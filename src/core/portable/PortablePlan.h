#pragma once

#include "core/portable/PortableComponents.h"
#include "core/portable/PortableRuntime.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace kv {

// How one file of the copy is treated.
enum TItemKind {
    ikFile,            // copied as it is
    ikOptional,        // a settings file: copied only when it exists
    ikAccount,         // an account file: may be moved
    ikAccountSettings, // an account's settings: optional, loses "Backup" and "FloatingPanel"; may be moved
};

// One file of the copy: from Source (or Content, for a file the wizard writes) to the copy's
// folder Folder ("" is the copy's root, "/"-separated) under the name Name.
struct TPortableItem {
    QString Source;
    QString Folder;
    QString Name;
    TItemKind Kind = ikFile;
    QByteArray Content; // written instead of copied when Generated
    bool Generated = false;
    bool Executable = false;
    QString Account; // ikAccount, ikAccountSettings: the account file it belongs to

    QString RelativePath() const { return Folder.isEmpty() ? Name : Folder + QLatin1Char('/') + Name; }
};

// Where the parts of the running installation are.
struct TPortableSources {
    QString ProgramFile;    // written as "KVPortable"
    QString ResourceFolder; // Language/, Layouts/, Images/, Dictionaries/, skins/, help/, Templates/
    QString PluginFolder;   // holds Plugins/
    QString DataFolder;     // Korvex.ini, the user's Templates/
    // The libraries and Qt plug-ins of the program (CollectRuntimeFiles); asked only when the
    // program is ticked.
    std::function<std::vector<TBundledFile>()> Runtime;
    // The program's dynamic loader, for the launcher script.
    QString Interpreter;
};

// The running installation's sources.
TPortableSources RunningSources(const QString& resourceFolder, const QString& pluginFolder, const QString& dataFolder);

struct TPortablePlan {
    std::vector<TPortableItem> Items;

    // What the copy needs on the destination, in bytes (files that are missing count 0).
    qint64 RequiredBytes() const;
};

// The files of the ticked nodes of `tree`, in tree order.
TPortablePlan BuildPortablePlan(const TComponentTree& tree, const TPortableSources& sources);

// The name of the program in a portable copy; a program so named runs in portable mode.
inline const QString kPortableProgramName = QStringLiteral("KVPortable");

// Bytes as whole megabytes, rounded up (what the wizard shows).
qint64 Megabytes(qint64 bytes);

// `path` shown in at most `length` characters: its end is kept, since the file name matters.
QString ShortenedPath(const QString& path, int length);

} // namespace kv
