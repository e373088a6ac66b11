/*
 * Picks the file where the password generator keeps its categories. For a read-only account it may
 * instead write a private temporary copy of the settings file. The constructor makes the whole
 * choice once, and the destructor deletes only a copy this object created.
 */
#include "core/tools/PassGenSettingsFile.h"

#include "core/settings/IniFile.h"
#include "core/tools/PassGenCategories.h"

#include <QFile>

#include <cstdlib>

#include <unistd.h>

namespace kv {

TPassGenSettingsFile::TPassGenSettingsFile(const QString& settingsFile, bool readOnly, const QString& privateFolder)
    : FReadOnly(readOnly) {
    TIniFile ini;
    ini.Load(settingsFile);
    if (!readOnly || TPassGenTree::StoredSectionCount(ini) > 8) {
        FPath = settingsFile;
        return;
    }
    if (privateFolder.isEmpty())
        return;
    // mkstemps creates the file with O_EXCL and mode 0600.
    QByteArray name = QFile::encodeName(privateFolder);
    if (!name.endsWith('/'))
        name += '/';
    name += "~user_settings-XXXXXX.tmp";
    // The suffix length 4 keeps ".tmp" fixed while the six X characters are replaced by a unique
    // name.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return;
    const QByteArray bytes = ini.ToBytes();
    const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    ::close(fd);
    // A short write removes the partial copy and leaves Path() empty.
    if (!written) {
        ::unlink(name.constData());
        return;
    }
    FPath = QFile::decodeName(name);
    FTemporary = true;
}

TPassGenSettingsFile::~TPassGenSettingsFile() {
    if (FTemporary)
        QFile::remove(FPath);
}

} // namespace kv
