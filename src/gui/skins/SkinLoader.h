#pragma once

#include <QEvent>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QWidget;

namespace kv {

// Gives every form its pictures: from the open account's skin when it holds the picture, else
// the built-in picture of the same name, so a skin never leaves a picture empty.

// Where the skin comes from: the skins folder and the account option that names the skin
// ("Default.thm" for the built-in pictures). `StoreFileName` sets the option and stores the
// account options; it is called when the named archive has gone.
struct TSkinSource {
    QString SkinsFolder;
    std::function<QString()> FileName;
    std::function<void(const QString&)> StoreFileName;
    // Who set it (its functions refer to it); it clears the source before it goes.
    const void* Owner = nullptr;
};

// The process's skin source: the main window sets it at log-on. Without one every picture is
// built-in.
void SetSkinSource(TSkinSource source);
// Drops the source; with `owner`, only the source that owner set.
void ClearSkinSource(const void* owner = nullptr);

// Which image of a multi-image skin icon suits the primary screen (0, 1 or 2).
int IconDepthClass();

// One icon per name, in order, so a name's position is its image index; each drawn at `size`.
QList<QIcon> LoadSkinIcons(const QStringList& names, QSize size);
QIcon LoadSkinIcon(const QString& name, QSize size);
// The skin's bitmap of that name, else the built-in one; transparent. At `size` when it is
// valid, else the picture's own size.
QPixmap LoadSkinBitmap(const QString& name, QSize size = QSize());

// Marks `button` to show the skin's bitmap `picture` at `size` and sets it now; every apply-skin
// sets it again.
void SetSkinPicture(QAbstractButton* button, const QString& picture, QSize size = QSize(16, 16));
// Sets again the pictures of the marked buttons under `root`.
void LoadButtonPictures(QWidget* root);

// The tree's pictures shared by every view of the tree (group, folder, record, expired record,
// bookmarked record, the field list's arrow, trash), loaded again by every apply-skin.
const QList<QIcon>& TreeIcons();

// The apply-skin message: forms that show skin pictures load them again when it arrives.
QEvent::Type ApplySkinEventType();
// Loads the shared pictures and the marked buttons' pictures again, then sends the message to
// every top-level window, one after the other, and repaints them.
void BroadcastApplySkin();

} // namespace kv
