// Packs a folder of SVG pictures (lower-case picture names, as the built-in pictures) into a skin
// archive: icons as icon files of three images (256 colours, true colour, true colour with alpha),
// the toolbar's disabled icons as greyed one-image files, and bitmaps as 32-bit bitmap files.
//
//   korvane-skinpack PICTURES_DIR ARCHIVE.zip

#include "PictureFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <zip.h>

#include <cstdio>
#include <list>

using namespace kv;

namespace {

enum TKind { kIcon, kDisabledIcon, kBitmap };

struct TEntry {
    const char* Name; // the entry's name in the archive
    TKind Kind;
    int Size; // pixels; 0 = the picture's own size
};

// Required entries keep the exact case a skin is checked with; optional ones are found in any
// case, and some are written in mixed case on purpose.
const TEntry kEntries[] = {
    {"FRMMAIN_TBRMAIN_BTNADD.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNEDIT.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNDELETE.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNCOPY.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNAUTOFILL.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNPASSGEN.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNSEARCH.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNLOCK.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNLOGOFF.ico", kIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNADD_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNEDIT_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNDELETE_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNCOPY_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNAUTOFILL_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNPASSGEN_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNSEARCH_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNLOCK_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TBRMAIN_BTNLOGOFF_DISABLED.ico", kDisabledIcon, 32},
    {"FRMMAIN_TVWMAIN_GROUP.ico", kIcon, 16},
    {"FRMMAIN_TVWMAIN_FOLDER.ico", kIcon, 16},
    {"FRMMAIN_TVWMAIN_RECORD.ico", kIcon, 16},
    {"FRMMAIN_TVWMAIN_EXPIREDRECORD.ico", kIcon, 16},
    {"FRMMAIN_TVWMAIN_BOOKMARKEDRECORD.ico", kIcon, 16},
    {"FRMMAIN_LVWMAIN_ARROW.ico", kIcon, 16},
    {"frmMain_tvwMain_Recycle.ico", kIcon, 16},
    {"frmLogin_Biometric.ico", kIcon, 16},
    {"FRMEDITRECORD_SPDATTACHFILE.bmp", kBitmap, 16},
    {"FRMEDITRECORD_SPDDELETEATTACHMENT.bmp", kBitmap, 16},
    {"FRMEDITRECORD_SPDBROWSE.bmp", kBitmap, 16},
    {"FRMEDITRECORD_SPDGENERATEPASSWORD.bmp", kBitmap, 16},
    {"FRMEDITRECORD_SPDGETURL.bmp", kBitmap, 16},
    {"FRMEDITRECORD_SPDINSERTMACRO.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_COPY.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_DELETE.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_NEWFOLDER.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_SAVE.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_SAVEFOLDERRECORD.bmp", kBitmap, 16},
    {"FRMPASSGEN_TOOL_SAVEROOTRECORD.bmp", kBitmap, 16},
    {"frmLogin_VirtualKeyboard.bmp", kBitmap, 16},
    {"frmLogin_Biometric.bmp", kBitmap, 16},
    {"FRMMAIN_DUMMY_LEFTBAR.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_LEFTBAR_BOTTOMFILLER.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_LEFTBAR_BOTTOM.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_BACKGROUND.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_AUTOFILL.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_EDIT.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_ADD.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_DELETE.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_SWITCHMODE.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_OPTIONS.bmp", kBitmap, 0},
    {"FRMMAIN_DUMMY_LOGOFF.bmp", kBitmap, 0},
};

QImage Render(const QString& svgPath, int size) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return {};
    const QSize pixels = size > 0 ? QSize(size, size) : renderer.defaultSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The greyed, lighter form the toolbar shows for a command that is not available.
QImage Greyed(const QImage& image) {
    QImage result = image;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = result.pixel(x, y);
            const int grey = 128 + qGray(p) / 2;
            result.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(p)));
        }
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // Pictures are drawn into images only: no display and no application object are needed.
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvane-skinpack PICTURES_DIR ARCHIVE.zip\n");
        return 2;
    }
    const QDir pictures(QString::fromLocal8Bit(argv[1]));
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString temporary = output + QStringLiteral(".part");
    QFile::remove(temporary);

    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        std::fprintf(stderr, "korvane-skinpack: cannot create %s\n", argv[2]);
        return 1;
    }
    std::list<QByteArray> kept; // libzip reads the data when the archive is closed
    for (const TEntry& entry : kEntries) {
        const QString name = QString::fromLatin1(entry.Name);
        QString base = name.left(name.lastIndexOf(QLatin1Char('.'))).toLower();
        if (entry.Kind == kDisabledIcon)
            base.chop(int(sizeof("_disabled") - 1));
        const QImage image = Render(pictures.filePath(base + QStringLiteral(".svg")), entry.Size);
        if (image.isNull()) {
            std::fprintf(stderr, "korvane-skinpack: no picture %s.svg in %s\n", qPrintable(base), argv[1]);
            zip_discard(archive);
            return 1;
        }
        QByteArray data;
        switch (entry.Kind) {
        case kIcon:
            data = WriteIconFile({{image, 8}, {image, 24}, {image, 32}});
            break;
        case kDisabledIcon:
            data = WriteIconFile({{Greyed(image), 8}});
            break;
        case kBitmap:
            data = WriteBitmapFile(image);
            break;
        }
        kept.push_back(data);
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.Name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            std::fprintf(stderr, "korvane-skinpack: cannot add %s\n", entry.Name);
            zip_discard(archive);
            return 1;
        }
        // A fixed time keeps the archive the same from build to build.
        zip_file_set_mtime(archive, zip_uint64_t(index), 1767225600, 0);
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "korvane-skinpack: cannot write %s\n", argv[2]);
        zip_discard(archive);
        return 1;
    }
    QFile::remove(output);
    return QFile::rename(temporary, output) ? 0 : 1;
}
