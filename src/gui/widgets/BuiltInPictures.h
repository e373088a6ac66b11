#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

namespace kv {

// The program's own pictures, which every form uses unless a skin replaces them. Names are the
// picture names the skins use ("frmMain_tbrMain_btnAdd"), compared without regard to case; the
// "Z_" prefix under which the built-in icons are known is accepted and ignored. A name ending
// in "_DISABLED" gives the greyed form of the picture without that suffix.

// The main window's toolbar pictures, in image-index order.
inline constexpr std::array<const char*, 9> kMainToolbarPictures = {
    "frmMain_tbrMain_btnAdd",    "frmMain_tbrMain_btnEdit",     "frmMain_tbrMain_btnDelete",
    "frmMain_tbrMain_btnCopy",   "frmMain_tbrMain_btnAutoFill", "frmMain_tbrMain_btnPassgen",
    "frmMain_tbrMain_btnSearch", "frmMain_tbrMain_btnLock",     "frmMain_tbrMain_btnLogoff"};

// The tree's and the field list's pictures, in image-index order: group 0, folder 1, record 2,
// expired record 3, bookmarked record 4, the field list's arrow 5, trash 6.
inline constexpr std::array<const char*, 7> kTreePictures = {
    "frmMain_tvwMain_Group",         "frmMain_tvwMain_Folder",           "frmMain_tvwMain_Record",
    "frmMain_tvwMain_ExpiredRecord", "frmMain_tvwMain_BookmarkedRecord", "frmMain_lvwMain_Arrow",
    "frmMain_tvwMain_Recycle"};

// Every name that has a built-in picture, the "_DISABLED" toolbar forms included.
QStringList BuiltInPictureNames();

// The picture as an icon that renders sharply at any size; its disabled mode is greyed. A null
// icon for a name without a built-in picture.
QIcon BuiltInIcon(const QString& name);

// The picture drawn on a transparent pixmap of `size` (its natural size when `size` is not
// valid). A null pixmap for a name without a built-in picture.
QPixmap BuiltInBitmap(const QString& name, QSize size = QSize());

} // namespace kv
