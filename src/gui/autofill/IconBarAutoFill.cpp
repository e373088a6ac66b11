/*
 * Writes the add-on's two hand-off files and tracks the one pending run they stand for. Prepare
 * first discards any earlier run, writes both files owner-only into the given folder, and starts
 * the single-shot expiry timer. TakePending hands the run over once and then discards it, as the
 * timeout and the destructor also do. A non-empty FFolder marks that files may exist, so Discard
 * wipes and removes them only then.
 */
#include "gui/autofill/IconBarAutoFill.h"

#include "core/util/SecureMemory.h"

#include <QDir>
#include <QFile>

namespace kv {
namespace {

bool WritePrivateFile(const QString& path, const QString& text) {
    // An older file at the path is removed first, since the NewOnly open below would fail on it.
    QFile::remove(path);
    QFile file(path);
    // Created for the owner alone; NewOnly refuses whatever appeared at the path meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // The UTF-8 copy is wiped whether or not the write succeeded.
    WipeBytes(bytes);
    return written;
}

// Overwrites the file's bytes before it goes, so the values do not linger on the disk.
void WipeAndRemove(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) {
        const QByteArray zeros(file.size(), '\0');
        file.write(zeros);
        file.flush();
        file.close();
    }
    QFile::remove(path);
}

} // namespace

const QString TIconBarAutoFill::kLabelFile = QStringLiteral("KVDummyTmp.tmp");
const QString TIconBarAutoFill::kRequestFile = QStringLiteral("KVDummyFFTmp.tmp");

TIconBarAutoFill::TIconBarAutoFill(QObject* parent) : QObject(parent) {
    FExpiry.setSingleShot(true);
    connect(&FExpiry, &QTimer::timeout, this, [this] { Discard(); });
}

TIconBarAutoFill::~TIconBarAutoFill() {
    Discard();
}

bool TIconBarAutoFill::Prepare(const QString& folder, TNodeId record, const TDummyAutoFillRequest& request) {
    // Any earlier run and its files go first, so at most one run is pending at a time.
    Discard();
    if (folder.isEmpty())
        return false;
    FFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    if (!WritePrivateFile(FFolder + kLabelFile, request.Label) ||
        !WritePrivateFile(FFolder + kRequestFile, request.Page)) {
        // FFolder is already set here, so Discard also removes the first file when only the second
        // one failed.
        Discard();
        return false;
    }
    FPending = TPending{record, request.RunScript};
    FExpiry.start(kUnusedLifetimeMs);
    return true;
}

std::optional<TIconBarAutoFill::TPending> TIconBarAutoFill::TakePending() {
    // Copied before Discard resets FPending, so a second call returns nothing.
    std::optional<TPending> pending = FPending;
    Discard();
    return pending;
}

void TIconBarAutoFill::Discard() {
    FExpiry.stop();
    FPending.reset();
    if (FFolder.isEmpty())
        return;
    WipeAndRemove(FFolder + kLabelFile);
    WipeAndRemove(FFolder + kRequestFile);
    FFolder.clear();
}

} // namespace kv
