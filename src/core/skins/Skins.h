#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// The option value that stands for the built-in pictures.
inline QString DefaultSkinFileName() {
    return QStringLiteral("Default.thm");
}

// The skins folder: "skins" under the resource folder `resources`, whatever its case.
QString SkinsFolderOf(const QString& resources);

// The entries an archive must hold, each with exactly this name, to be a skin.
const QStringList& RequiredSkinEntries();

// True when `archiveFileName` (a bare file name in `skinsFolder`) is an archive within the
// reader's caps that holds every required entry, names compared with regard to case.
bool IsValidSkin(const QString& skinsFolder, const QString& archiveFileName);

// The valid skins of the folder, each as its file name less ".zip", in the folder's listing order.
QStringList ListSkins(const QString& skinsFolder);

// The archive a `GraphicsFileName` names, or an empty text for the built-in pictures: "Default.thm",
// a name that is not a bare file name, or an archive that is no longer in the folder.
QString SkinArchivePath(const QString& skinsFolder, const QString& graphicsFileName);

// Resolves the option before pictures are loaded: a skin whose archive is gone becomes
// "Default.thm". True when the option changed and must be stored.
bool ResolveSkinFileName(const QString& skinsFolder, QString& graphicsFileName);

// Which image of a multi-image skin icon suits a display of `bitsPerPixel` and `planes`, on a
// desktop that does (or does not) show icons with an alpha channel: 0 for 256 colours or fewer,
// 1 for high colour, 2 for 32-bit colour with alpha.
int IconDepthClass(int bitsPerPixel, int planes, bool alphaIcons);

// The image a skin icon gives at `depthClass` when its file holds `imageCount` images.
inline int SkinIconImageIndex(int depthClass, int imageCount) {
    return imageCount <= 0 ? 0 : (depthClass < imageCount ? depthClass : imageCount - 1);
}

} // namespace kv
