/*
 * Gives the GUI its icons and bitmaps from the current skin archive, and falls back to the
 * built-in picture of the same name. One process-wide state holds the skin source, the last
 * archive read and the loaded tree icons. Each load first resolves the archive through
 * ResolvedSkin. It then reads the ".ico" or ".bmp" entry case-insensitively and scales the image.
 * Buttons marked by SetSkinPicture keep their picture name in properties, so BroadcastApplySkin
 * can reload them, rebuild the tree icons and then send the apply-skin event to each top-level
 * window.
 */
#include "gui/skins/SkinLoader.h"

#include "core/skins/SkinArchive.h"
#include "core/skins/Skins.h"
#include "gui/widgets/BuiltInPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace kv {

namespace {

// TreeIcons being empty means "not loaded yet"; HasSource tells a set source from none, since a
// default TSkinSource has no FileName function.
struct TSkinState {
    TSkinSource Source;
    bool HasSource = false;
    // The archive last read, kept while its file is unchanged.
    QString CachedPath;
    QDateTime CachedModified;
    // Starts at -1 so that no real file size matches before the first read.
    qint64 CachedSize = -1;
    std::optional<TSkinArchive> Cached;
    QList<QIcon> TreeIcons;
};

// A function-local static, built on first use and shared by every caller in the process.
TSkinState& State() {
    static TSkinState state;
    return state;
}

// The open skin's archive, or nothing for the built-in pictures. A skin whose archive has gone
// becomes "Default.thm" and the account options are stored.
const TSkinArchive* ResolvedSkin() {
    TSkinState& state = State();
    if (!state.HasSource || !state.Source.FileName)
        return nullptr;
    QString fileName = state.Source.FileName();
    // When ResolveSkinFileName returns true, the name it leaves in fileName is stored through
    // StoreFileName, and this call uses the built-in pictures.
    if (ResolveSkinFileName(state.Source.SkinsFolder, fileName)) {
        if (state.Source.StoreFileName)
            state.Source.StoreFileName(fileName);
        return nullptr;
    }
    const QString path = SkinArchivePath(state.Source.SkinsFolder, fileName);
    if (path.isEmpty())
        return nullptr;
    const QFileInfo info(path);
    // Re-reads when the path, modification time or size differs; a skin replaced under the same
    // name with a new size is read again. A failed read leaves Cached empty but records the file,
    // so it is not retried until the file changes.
    if (path != state.CachedPath || info.lastModified() != state.CachedModified || info.size() != state.CachedSize) {
        state.Cached = TSkinArchive::FromFile(path);
        state.CachedPath = path;
        state.CachedModified = info.lastModified();
        state.CachedSize = info.size();
    }
    return state.Cached ? &*state.Cached : nullptr;
}

QImage IconImageOf(const QByteArray& iconFile, int depthClass) {
    QBuffer buffer;
    buffer.setData(iconFile);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    // Index 0 is read directly because the reader starts at the first image; a failed jump returns
    // a null image, which makes the caller fall back to the built-in icon.
    const int index = SkinIconImageIndex(depthClass, reader.imageCount());
    if (index > 0 && !reader.jumpToImage(index))
        return {};
    return reader.read();
}

// A bitmap without an alpha channel is transparent where it has the colour of its bottom-left pixel.
QImage TransparentBitmap(QImage image) {
    if (image.isNull() || image.hasAlphaChannel())
        return image;
    // The key is the bottom-left pixel (x 0, y height-1). Only the RGB bits are compared, so a
    // pixel of the same colour but a different alpha also matches.
    const QRgb key = image.pixel(0, image.height() - 1);
    // ARGB32 is needed so that each scanline holds one QRgb per pixel, with alpha; writing 0 makes
    // a pixel fully transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                line[x] = 0;
    }
    return image;
}

// An invalid size, the default QSize(), keeps the image's own size. Scaling keeps the aspect
// ratio, so a 32x16 image asked for at 16x16 becomes 16x8.
QPixmap Scaled(const QImage& image, QSize size) {
    if (!size.isValid() || image.size() == size)
        return QPixmap::fromImage(image);
    return QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// A missing entry, no archive, or an image that cannot be read all give BuiltInIcon(name), which
// does not receive `size`.
QIcon SkinIconOf(const TSkinArchive* skin, const QString& name, QSize size, int depthClass) {
    if (skin) {
        const std::optional<QByteArray> file = skin->ReadEntryNoCase(name + QStringLiteral(".ico"));
        if (file) {
            const QImage image = IconImageOf(*file, depthClass);
            if (!image.isNull())
                return QIcon(Scaled(image, size));
        }
    }
    return BuiltInIcon(name);
}

} // namespace

void SetSkinSource(TSkinSource source) {
    TSkinState& state = State();
    state.Source = std::move(source);
    state.HasSource = true;
    // Clearing the tree icons makes the next TreeIcons call load them from the new source; the
    // archive cache stays and is checked against the path at the next resolve.
    state.TreeIcons.clear();
}

void ClearSkinSource(const void* owner) {
    TSkinState& state = State();
    // With a null owner the source is cleared unconditionally; with another owner's pointer
    // nothing changes.
    if (owner && state.Source.Owner != owner)
        return;
    state.Source = {};
    state.HasSource = false;
    state.Cached.reset();
    state.CachedPath.clear();
    state.TreeIcons.clear();
}

int IconDepthClass() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt draws every icon with its alpha channel on a Linux desktop.
    return kv::IconDepthClass(screen ? screen->depth() : 32, 1, true);
}

QList<QIcon> LoadSkinIcons(const QStringList& names, QSize size) {
    // Resolved once for the whole list, so every icon of one call comes from the same archive.
    const TSkinArchive* skin = ResolvedSkin();
    const int depthClass = IconDepthClass();
    QList<QIcon> icons;
    icons.reserve(names.size());
    for (const QString& name : names)
        icons.append(SkinIconOf(skin, name, size, depthClass));
    return icons;
}

QIcon LoadSkinIcon(const QString& name, QSize size) {
    return SkinIconOf(ResolvedSkin(), name, size, IconDepthClass());
}

QPixmap LoadSkinBitmap(const QString& name, QSize size) {
    if (const TSkinArchive* skin = ResolvedSkin()) {
        const std::optional<QByteArray> file = skin->ReadEntryNoCase(name + QStringLiteral(".bmp"));
        if (file) {
            const QImage image = TransparentBitmap(QImage::fromData(*file, "BMP"));
            if (!image.isNull())
                return Scaled(image, size);
        }
    }
    return BuiltInBitmap(name, size);
}

namespace {

const char* const kPictureProperty = "kvSkinPicture";
const char* const kPictureSizeProperty = "kvSkinPictureSize";

} // namespace

void SetSkinPicture(QAbstractButton* button, const QString& picture, QSize size) {
    // The properties let LoadButtonPictures find this button again and redraw it at the same size.
    button->setProperty(kPictureProperty, picture);
    button->setProperty(kPictureSizeProperty, size);
    button->setIcon(QIcon(LoadSkinBitmap(picture, size)));
    button->setIconSize(size);
}

void LoadButtonPictures(QWidget* root) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        const QString picture = button->property(kPictureProperty).toString();
        // Buttons without the property give an empty name and are left untouched; findChildren
        // searches all descendants, not only direct children.
        if (!picture.isEmpty())
            button->setIcon(QIcon(LoadSkinBitmap(picture, button->property(kPictureSizeProperty).toSize())));
    }
}

const QList<QIcon>& TreeIcons() {
    TSkinState& state = State();
    // Loaded lazily; the returned reference stays valid, but its contents are replaced after a
    // source change or a broadcast.
    if (state.TreeIcons.isEmpty()) {
        QStringList names;
        for (const char* name : kTreePictures)
            names.append(QLatin1String(name));
        state.TreeIcons = LoadSkinIcons(names, QSize(16, 16));
    }
    return state.TreeIcons;
}

QEvent::Type ApplySkinEventType() {
    // Registered on the first call only, so every caller gets the same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void BroadcastApplySkin() {
    // Rebuilding the tree icons before any window receives the event lets handlers that call
    // TreeIcons see the new pictures.
    State().TreeIcons.clear();
    TreeIcons();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        LoadButtonPictures(window);
        QEvent event(ApplySkinEventType());
        QCoreApplication::sendEvent(window, &event);
        window->update();
        // Each child widget is also asked to repaint, not just the window.
        for (QWidget* child : window->findChildren<QWidget*>())
            child->update();
    }
}

} // namespace kv
