/*
 * Finds the skins folder, tells which ZIP archives in it are skins, maps the stored graphics
 * option to an archive path and picks which image of a skin icon fits the display. An archive is a
 * skin when TSkinArchive opens it within its caps and it holds every required entry under exactly
 * that name. ListSkins applies that test to each "*.zip" file, while SkinArchivePath and
 * ResolveSkinFileName only check that the named file still exists. "Default.thm" in any case, and
 * any name that is not bare, stand for the built-in pictures.
 */
#include "core/skins/Skins.h"

#include "core/skins/SkinArchive.h"
#include "core/util/ResourceFolder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// A bare archive name: no folder part, no way out of the skins folder.
bool IsBareFileName(const QString& name) {
    // Refuses the empty name, any name with a "/" separator, the two dot names and embedded NUL
    // characters, all of which QDir::filePath would otherwise join into a path that is not a plain
    // file in the folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QChar(0));
}

} // namespace

QString SkinsFolderOf(const QString& resources) {
    QString folder = FindPathNoCase(resources, QStringLiteral("skins"));
    // Whatever FindPathNoCase returns, the result ends in exactly one added "/" when it lacks one.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

const QStringList& RequiredSkinEntries() {
    // A function-local static is built once, on the first call; C++ makes that initialisation
    // thread-safe.
    static const QStringList entries = {
        QStringLiteral("FRMEDITRECORD_SPDATTACHFILE.bmp"),
        QStringLiteral("FRMEDITRECORD_SPDDELETEATTACHMENT.bmp"),
        QStringLiteral("FRMEDITRECORD_SPDBROWSE.bmp"),
        QStringLiteral("FRMEDITRECORD_SPDGENERATEPASSWORD.bmp"),
        QStringLiteral("FRMEDITRECORD_SPDGETURL.bmp"),
        QStringLiteral("FRMEDITRECORD_SPDINSERTMACRO.bmp"),
        QStringLiteral("FRMMAIN_LVWMAIN_ARROW.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNADD.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNAUTOFILL.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNCOPY.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNDELETE.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNEDIT.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOGOFF.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNPASSGEN.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOCK.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNSEARCH.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNADD_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNAUTOFILL_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNCOPY_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNDELETE_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNEDIT_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOGOFF_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNPASSGEN_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOCK_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNSEARCH_DISABLED.ico"),
        QStringLiteral("FRMMAIN_TVWMAIN_EXPIREDRECORD.ico"),
        QStringLiteral("FRMMAIN_TVWMAIN_BOOKMARKEDRECORD.ico"),
        QStringLiteral("FRMMAIN_TVWMAIN_FOLDER.ico"),
        QStringLiteral("FRMMAIN_TVWMAIN_GROUP.ico"),
        QStringLiteral("FRMMAIN_TVWMAIN_RECORD.ico"),
        QStringLiteral("FRMPASSGEN_TOOL_COPY.bmp"),
        QStringLiteral("FRMPASSGEN_TOOL_DELETE.bmp"),
        QStringLiteral("FRMPASSGEN_TOOL_NEWFOLDER.bmp"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVE.bmp"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVEFOLDERRECORD.bmp"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVEROOTRECORD.bmp"),
    };
    return entries;
}

bool IsValidSkin(const QString& skinsFolder, const QString& archiveFileName) {
    if (!IsBareFileName(archiveFileName))
        return false;
    // Opening reads the whole archive into memory, at most the archive cap of 16 MiB.
    const std::optional<TSkinArchive> archive = TSkinArchive::FromFile(QDir(skinsFolder).filePath(archiveFileName));
    if (!archive)
        return false;
    // Each name must match with regard to case. An archive whose entry differs from a required
    // name only in case is no skin.
    for (const QString& entry : RequiredSkinEntries())
        if (!archive->HasEntryExactly(entry))
            return false;
    return true;
}

QStringList ListSkins(const QString& skinsFolder) {
    QStringList skins;
    const QDir folder(skinsFolder);
    // Unsorted keeps the folder's own listing order.
    const QStringList files = folder.entryList(QDir::Files | QDir::Readable, QDir::Unsorted);
    for (const QString& file : files) {
        // The ".zip" test ignores case, so "Blue.ZIP" is listed as "Blue"; left() removes those
        // four suffix characters.
        if (!file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) || !IsValidSkin(skinsFolder, file))
            continue;
        skins.append(file.left(file.size() - 4));
    }
    return skins;
}

QString SkinArchivePath(const QString& skinsFolder, const QString& graphicsFileName) {
    // The default name, in any case, and a name that is not bare both give an empty text, which
    // means the built-in pictures.
    if (graphicsFileName.compare(DefaultSkinFileName(), Qt::CaseInsensitive) == 0 || !IsBareFileName(graphicsFileName))
        return {};
    const QString path = QDir(skinsFolder).filePath(graphicsFileName);
    // A name that now points at a folder or at nothing also maps to the built-in pictures.
    return QFileInfo(path).isFile() ? path : QString();
}

bool ResolveSkinFileName(const QString& skinsFolder, QString& graphicsFileName) {
    // The option is left alone, with false, when it already is the default or its archive file
    // still exists; "default.THM" stays as written.
    if (graphicsFileName.compare(DefaultSkinFileName(), Qt::CaseInsensitive) == 0 ||
        !SkinArchivePath(skinsFolder, graphicsFileName).isEmpty())
        return false;
    graphicsFileName = DefaultSkinFileName();
    return true;
}

int IconDepthClass(int bitsPerPixel, int planes, bool alphaIcons) {
    // 2^(bits per pixel) colours raised to the number of planes; only "fewer than 3" matters,
    // which holds just for one bit on one plane (or no bits at all).
    const double colours = std::pow(std::pow(2.0, std::max(0, bitsPerPixel)), std::max(0, planes));
    // Negative inputs were clamped to 0 above, which gives 1 colour and class 0.
    if (colours < 3)
        return 0;
    // Examples: 1 bit on 1 plane gives 2 colours and class 0; 8 bits give 0; 16 bits give 1; 32
    // bits give 2 with alpha icons and 1 without.
    if (bitsPerPixel >= 32 && alphaIcons)
        return 2;
    if (bitsPerPixel > 8)
        return 1;
    return 0;
}

} // namespace kv
