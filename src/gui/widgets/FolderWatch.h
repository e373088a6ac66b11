#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace kv {

// Watches one folder (not its sub-folders) and calls back a while after the last change, so
// that a list of the folder's files is read again once a copy into it has finished. Besides
// names coming and going, a file written over in place (its size or modification time
// changes) counts: the folder's own notices do not report that, so each file is watched too.
// A folder that is missing at first is watched from the first Rewatch() after it appears.
class TFolderWatch : public QObject {
public:
    static constexpr int kDefaultDelayMs = 3000;

    TFolderWatch(QString folder, std::function<void()> changed, QObject* parent);

    void SetDelay(int ms);
    // Starts watching when the folder exists now and is not watched yet, and follows the files
    // it holds now.
    void Rewatch();

private:
    void FolderChanged();
    // Watches the folder's files as they are now (a replaced file drops out of the watch).
    void WatchFiles();

    QString FFolder;
    QFileSystemWatcher* FWatcher;
    QTimer* FTimer;
};

} // namespace kv
