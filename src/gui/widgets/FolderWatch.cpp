/*
 * Holds a watcher on one folder and on each file in it, and turns bursts of change notices into
 * one call of the callback. Every notice restarts a single-shot timer, so the callback runs only
 * once the folder has stayed quiet for the delay.
 */
#include "gui/widgets/FolderWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace kv {

TFolderWatch::TFolderWatch(QString folder, std::function<void()> changed, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)), FWatcher(new QFileSystemWatcher(this)), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    FTimer->setInterval(kDefaultDelayMs);
    // The callback runs from the timer alone, never straight from a notice.
    connect(FTimer, &QTimer::timeout, this, std::move(changed));
    // Every change starts the wait again.
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TFolderWatch::FolderChanged);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &TFolderWatch::FolderChanged);
    Rewatch();
}

void TFolderWatch::SetDelay(int ms) {
    FTimer->setInterval(ms);
}

void TFolderWatch::Rewatch() {
    // Checking the watched list avoids adding the folder twice; a folder that is still missing is
    // left for a later call.
    if (FWatcher->directories().isEmpty() && QFileInfo(FFolder).isDir())
        FWatcher->addPath(FFolder);
    WatchFiles();
}

void TFolderWatch::FolderChanged() {
    WatchFiles();
    FTimer->start();
}

void TFolderWatch::WatchFiles() {
    if (FWatcher->directories().isEmpty())
        return;
    const QStringList watched = FWatcher->files();
    QStringList added;
    for (const QFileInfo& file : QDir(FFolder).entryInfoList(QDir::Files | QDir::Hidden))
        if (!watched.contains(file.absoluteFilePath()))
            added.append(file.absoluteFilePath());
    if (!added.isEmpty())
        FWatcher->addPaths(added);
}

} // namespace kv
