#include "gui/widgets/FolderWatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace kv {

TFolderWatch::TFolderWatch(QString folder, std::function<void()> changed, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)), FWatcher(new QFileSystemWatcher(this)), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    FTimer->setInterval(kDefaultDelayMs);
    connect(FTimer, &QTimer::timeout, this, std::move(changed));
    // Every change starts the wait again.
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FTimer, qOverload<>(&QTimer::start));
    Rewatch();
}

void TFolderWatch::SetDelay(int ms) {
    FTimer->setInterval(ms);
}

void TFolderWatch::Rewatch() {
    if (FWatcher->directories().isEmpty() && QFileInfo(FFolder).isDir())
        FWatcher->addPath(FFolder);
}

} // namespace kv
