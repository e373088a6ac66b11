#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace kvbench {

// A private home for the runs of korvex a benchmark starts, so no copy of the user's is met:
// home, data, config and runtime folders of its own, the Qt platform given, and the program's
// trace of its moments on.
struct TBenchHome {
    QTemporaryDir Dir;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();

    explicit TBenchHome(const QString& qtPlatform) {
        for (const char* folder : {"home", "data", "config", "runtime"})
            QDir().mkpath(Dir.filePath(QLatin1String(folder)));
        chmod(QFile::encodeName(Dir.filePath(QStringLiteral("runtime"))).constData(), 0700);
        Environment.insert(QStringLiteral("HOME"), Dir.filePath(QStringLiteral("home")));
        Environment.insert(QStringLiteral("XDG_DATA_HOME"), Dir.filePath(QStringLiteral("data")));
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Dir.filePath(QStringLiteral("config")));
        Environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Dir.filePath(QStringLiteral("runtime")));
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qtPlatform);
        Environment.insert(QStringLiteral("KORVANE_TRACE"), QStringLiteral("1"));
        QDir().mkpath(Accounts());
    }
    // The data folder's account folder, where "-login NAME" looks.
    QString Accounts() const { return Dir.filePath(QStringLiteral("data/Korvane/Accounts")); }
};

} // namespace kvbench
