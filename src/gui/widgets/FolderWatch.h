#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace kv {

// Watches one folder (not its sub-folders) and calls back a while after the last change, so
// that a list of the folder's files is read again once a copy into it has finished. A folder
// that is missing at first is watched from the first Rewatch() after it appears.
class TFolderWatch : public QObject {
public:
    static constexpr int kDefaultDelayMs = 3000;

    TFolderWatch(QString folder, std::function<void()> changed, QObject* parent);

    void SetDelay(int ms);
    // Starts watching when the folder exists now and is not watched yet.
    void Rewatch();

private:
    QString FFolder;
    QFileSystemWatcher* FWatcher;
    QTimer* FTimer;
};

} // namespace kv
