/*
 * Turns skin picture names into SVG resources and draws them. SourceOf maps a name to
 * ":/pictures/<name>.svg" when that file exists, noting whether the greyed picture was asked for.
 * Render draws the SVG at the size requested, greys it if asked, and keeps the pixmap in
 * QPixmapCache under path, size and grey state. BuiltInIcon wraps the source in an icon engine
 * that renders again at each size and screen density. BuiltInBitmap renders a single pixmap.
 */
#include "gui/widgets/BuiltInPictures.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace kv {

namespace {

// The names as the skins spell them; the resource files are the lower-case names + ".svg".
const QStringList& PictureNames() {
    // Built once on first use; BuiltInPictureNames returns a copy.
    static const QStringList names = {
        // the dialogs' button bitmaps
        QStringLiteral("FRMEDITRECORD_SPDATTACHFILE"),
        QStringLiteral("FRMEDITRECORD_SPDDELETEATTACHMENT"),
        QStringLiteral("FRMEDITRECORD_SPDBROWSE"),
        QStringLiteral("FRMEDITRECORD_SPDGENERATEPASSWORD"),
        QStringLiteral("FRMEDITRECORD_SPDGETURL"),
        QStringLiteral("FRMEDITRECORD_SPDINSERTMACRO"),
        QStringLiteral("FRMPASSGEN_TOOL_COPY"),
        QStringLiteral("FRMPASSGEN_TOOL_DELETE"),
        QStringLiteral("FRMPASSGEN_TOOL_NEWFOLDER"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVE"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVEFOLDERRECORD"),
        QStringLiteral("FRMPASSGEN_TOOL_SAVEROOTRECORD"),
        QStringLiteral("frmLogin_VirtualKeyboard"),
        QStringLiteral("frmLogin_Biometric"),
        // the main window's tree, field list and toolbar icons
        QStringLiteral("FRMMAIN_TVWMAIN_GROUP"),
        QStringLiteral("FRMMAIN_TVWMAIN_FOLDER"),
        QStringLiteral("FRMMAIN_TVWMAIN_RECORD"),
        QStringLiteral("FRMMAIN_TVWMAIN_EXPIREDRECORD"),
        QStringLiteral("FRMMAIN_TVWMAIN_BOOKMARKEDRECORD"),
        QStringLiteral("FRMMAIN_LVWMAIN_ARROW"),
        QStringLiteral("frmMain_tvwMain_Recycle"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNADD"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNEDIT"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNDELETE"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNCOPY"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNAUTOFILL"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNPASSGEN"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNSEARCH"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOCK"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOGOFF"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNADD_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNEDIT_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNDELETE_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNCOPY_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNAUTOFILL_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNPASSGEN_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNSEARCH_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOCK_DISABLED"),
        QStringLiteral("FRMMAIN_TBRMAIN_BTNLOGOFF_DISABLED"),
        // the icon-bar mode: wallpapers and button pictures
        QStringLiteral("FRMMAIN_DUMMY_LEFTBAR"),
        QStringLiteral("FRMMAIN_DUMMY_LEFTBAR_BOTTOMFILLER"),
        QStringLiteral("FRMMAIN_DUMMY_LEFTBAR_BOTTOM"),
        QStringLiteral("FRMMAIN_DUMMY_BACKGROUND"),
        QStringLiteral("FRMMAIN_DUMMY_AUTOFILL"),
        QStringLiteral("FRMMAIN_DUMMY_EDIT"),
        QStringLiteral("FRMMAIN_DUMMY_ADD"),
        QStringLiteral("FRMMAIN_DUMMY_DELETE"),
        QStringLiteral("FRMMAIN_DUMMY_SWITCHMODE"),
        QStringLiteral("FRMMAIN_DUMMY_OPTIONS"),
        QStringLiteral("FRMMAIN_DUMMY_LOGOFF"),
    };
    return names;
}

struct TPictureSource {
    QString Path;
    // Set when the name ends in "_disabled".
    bool Greyed = false;
};

// The resource file of a picture name, or an empty path when the program has none.
TPictureSource SourceOf(QString name) {
    // The "z_" prefix is removed before the suffix is checked. For example,
    // "FRMMAIN_TBRMAIN_BTNADD_DISABLED" becomes "frmmain_tbrmain_btnadd", greyed, with the path
    // ":/pictures/frmmain_tbrmain_btnadd.svg".
    name = name.toLower();
    if (name.startsWith(QLatin1String("z_")))
        name.remove(0, 2);
    TPictureSource source;
    const QLatin1String disabled("_disabled");
    if (name.endsWith(disabled)) {
        name.chop(disabled.size());
        source.Greyed = true;
    }
    // A name containing '/' or '.' cannot point to another folder or extension. A name that is
    // empty after stripping, such as "_disabled", has no source either.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('.')))
        return {};
    source.Path = QStringLiteral(":/pictures/") + name + QStringLiteral(".svg");
    if (!QFile::exists(source.Path))
        return {};
    return source;
}

// Greys a picture the way disabled controls look on any theme: grey levels moved towards the
// middle and partly transparent, so it stays visible on light and dark backgrounds; no pixel
// that was visible disappears.
void Grey(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Alpha drops to about three fifths, rounded, and never to zero for a visible pixel:
            // 255 becomes 153 and 1 stays 1. The grey level runs from 96 for black to 181 for
            // white, and fully transparent pixels stay transparent.
            const int alpha = (qAlpha(pixel) * 3 + 4) / 5;
            // Premultiplied: the grey level is taken from the unpremultiplied colour.
            const int grey = qAlpha(pixel) == 0 ? 0 : 96 + qGray(qUnpremultiply(pixel)) / 3;
            line[x] = qPremultiply(qRgba(grey, grey, grey, alpha));
        }
    }
}

QPixmap Render(const TPictureSource& source, QSize size, bool greyed) {
    // The key holds the size as requested, so a request with no size is cached under its own key
    // even though it renders at the SVG's default size.
    const QString cacheKey = QStringLiteral("kv-picture:%1:%2x%3:%4")
                                 .arg(source.Path)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(greyed ? 1 : 0);
    QPixmap cached;
    if (QPixmapCache::find(cacheKey, &cached))
        return cached;
    QSvgRenderer renderer(source.Path);
    // A file that does not parse gives a null pixmap, and nothing is cached.
    if (!renderer.isValid())
        return {};
    if (!size.isValid() || size.isEmpty())
        size = renderer.defaultSize();
    // Grey reads scan lines as QRgb, which this premultiplied ARGB32 format matches.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter ends with its scope, before the pixels are greyed and the image is
        // converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    if (greyed)
        Grey(image);
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, pixmap);
    return pixmap;
}

// Draws the vector picture at whatever size a view asks for, so 16 and 32 pixel lists and
// high-density screens all get a sharp picture; the disabled mode is the greyed picture.
class TPictureEngine : public QIconEngine {
public:
    explicit TPictureEngine(TPictureSource source) : FSource(std::move(source)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The logical size is scaled to device pixels. A 16x16 rectangle at ratio 2 renders 32x32,
        // and the ratio set on the pixmap draws it back into 16x16 logical units.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // A picture whose name asked for the greyed version stays greyed in every mode.
        return Render(FSource, size, FSource.Greyed || mode == QIcon::Disabled);
    }

    // A vector picture fits any size exactly.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new TPictureEngine(FSource); }
    QString key() const override { return QStringLiteral("KorvanePicture"); }
    // An engine only exists for a source whose file was found.
    bool isNull() override { return false; }

private:
    TPictureSource FSource;
};

} // namespace

QStringList BuiltInPictureNames() {
    return PictureNames();
}

QIcon BuiltInIcon(const QString& name) {
    TPictureSource source = SourceOf(name);
    // An unknown name gives a null icon.
    if (source.Path.isEmpty())
        return {};
    return QIcon(new TPictureEngine(std::move(source)));
}

QPixmap BuiltInBitmap(const QString& name, QSize size) {
    const TPictureSource source = SourceOf(name);
    if (source.Path.isEmpty())
        return {};
    // An invalid or empty size renders the SVG at its default size.
    return Render(source, size, source.Greyed);
}

} // namespace kv
