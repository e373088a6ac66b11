/*
 * Cuts a square from the banner's left edge, its side equal to the banner's height: a 400×64
 * banner gives 64×64.
 */
#include "gui/widgets/ProgramIcon.h"

#include <QDir>
#include <QPixmap>

namespace kv {

QIcon ProgramIcon(const QString& resourceFolder) {
    const QPixmap banner(QDir(resourceFolder).filePath(QStringLiteral("Images/Logo.jpg")));
    if (banner.isNull() || banner.height() <= 0)
        return QIcon();
    return QIcon(banner.copy(0, 0, banner.height(), banner.height()));
}

} // namespace kv
