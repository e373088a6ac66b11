/*
 * Checks the built-in picture set. Every name that skins, forms, the main toolbar or the tree can
 * ask for must give a non-null icon and bitmap at 16 and 32 pixels that covers a fair part of its
 * square. Lookups ignore case and a "z_" prefix. InkOf counts visible and coloured pixels, so
 * tests can compare pictures by these counts rather than pixel by pixel. The greying test uses
 * these counts to require that each "_DISABLED" picture has no coloured pixel yet the same number
 * of visible pixels as its normal form. Unknown or path-like names must give null results, and the
 * tree model's icon for each kind must equal the bitmap of its name.
 */
#include "gui/widgets/BuiltInPictures.h"

#include "gui/tree/TreeModel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kv {
namespace {

// The pictures a skin must hold, without their extensions: each has a built-in fallback.
const char* const kSkinPictures[] = {"FRMEDITRECORD_SPDATTACHFILE",
                                     "FRMEDITRECORD_SPDDELETEATTACHMENT",
                                     "FRMEDITRECORD_SPDBROWSE",
                                     "FRMEDITRECORD_SPDGENERATEPASSWORD",
                                     "FRMEDITRECORD_SPDGETURL",
                                     "FRMEDITRECORD_SPDINSERTMACRO",
                                     "FRMMAIN_LVWMAIN_ARROW",
                                     "FRMMAIN_TBRMAIN_BTNADD",
                                     "FRMMAIN_TBRMAIN_BTNAUTOFILL",
                                     "FRMMAIN_TBRMAIN_BTNCOPY",
                                     "FRMMAIN_TBRMAIN_BTNDELETE",
                                     "FRMMAIN_TBRMAIN_BTNEDIT",
                                     "FRMMAIN_TBRMAIN_BTNLOGOFF",
                                     "FRMMAIN_TBRMAIN_BTNPASSGEN",
                                     "FRMMAIN_TBRMAIN_BTNLOCK",
                                     "FRMMAIN_TBRMAIN_BTNSEARCH",
                                     "FRMMAIN_TBRMAIN_BTNADD_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNAUTOFILL_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNCOPY_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNDELETE_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNEDIT_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNLOGOFF_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNPASSGEN_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNLOCK_DISABLED",
                                     "FRMMAIN_TBRMAIN_BTNSEARCH_DISABLED",
                                     "FRMMAIN_TVWMAIN_EXPIREDRECORD",
                                     "FRMMAIN_TVWMAIN_BOOKMARKEDRECORD",
                                     "FRMMAIN_TVWMAIN_FOLDER",
                                     "FRMMAIN_TVWMAIN_GROUP",
                                     "FRMMAIN_TVWMAIN_RECORD",
                                     "FRMPASSGEN_TOOL_COPY",
                                     "FRMPASSGEN_TOOL_DELETE",
                                     "FRMPASSGEN_TOOL_NEWFOLDER",
                                     "FRMPASSGEN_TOOL_SAVE",
                                     "FRMPASSGEN_TOOL_SAVEFOLDERRECORD",
                                     "FRMPASSGEN_TOOL_SAVEROOTRECORD"};

// Pictures outside the skin's required list that forms ask for by these spellings.
const char* const kOptionalPictures[] = {
    "frmMain_tvwMain_Recycle",      "FRMMAIN_DUMMY_LEFTBAR",    "FRMMAIN_DUMMY_LEFTBAR_BOTTOMFILLER",
    "FRMMAIN_DUMMY_LEFTBAR_BOTTOM", "FRMMAIN_DUMMY_BACKGROUND", "FRMMAIN_DUMMY_AUTOFILL",
    "FRMMAIN_DUMMY_EDIT",           "FRMMAIN_DUMMY_ADD",        "FRMMAIN_DUMMY_DELETE",
    "FRMMAIN_DUMMY_SWITCHMODE",     "FRMMAIN_DUMMY_OPTIONS",    "FRMMAIN_DUMMY_LOGOFF",
    "frmLogin_VirtualKeyboard",     "frmLogin_Biometric",       "FRMLOGIN_BIOMETRIC"};

// Two pixel counts per picture, so pictures can be compared by how much they cover and whether
// they carry colour.
struct TInk {
    int Visible = 0;  // pixels not fully transparent
    int Coloured = 0; // visible pixels whose channels differ clearly
};

// Converting to ARGB32 first gives every pixel an alpha channel, so qAlpha reads the same way
// whatever format the pixmap arrived in; both counts are made in one pass over every pixel.
TInk InkOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    TInk ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0)
                ++ink.Visible;
            // A pixel is coloured when its largest and smallest channels differ by more than 24:
            // (200, 180, 150) differs by 50 and counts, while the grey (120, 118, 125) differs by
            // 7 and does not; a fully transparent pixel never counts.
            if (qAlpha(pixel) > 0 && std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
                                             std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >
                                         24)
                ++ink.Coloured;
        }
    return ink;
}

// The names come from the built-in list plus all four name arrays, so a name found in several
// lists is checked once per list.
TEST(BuiltInPicturesTest, EveryNameRendersAtListSizes) {
    QStringList names = BuiltInPictureNames();
    for (const char* name : kSkinPictures)
        names << QLatin1String(name);
    for (const char* name : kOptionalPictures)
        names << QLatin1String(name);
    for (const char* name : kMainToolbarPictures)
        names << QLatin1String(name);
    for (const char* name : kTreePictures)
        names << QLatin1String(name);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QIcon icon = BuiltInIcon(name);
        // ASSERT_FALSE returns from the whole test, so the first null icon ends the loop over all
        // remaining names.
        ASSERT_FALSE(icon.isNull());
        for (const int size : {16, 32}) {
            const QPixmap fromIcon = icon.pixmap(size, size);
            const QPixmap bitmap = BuiltInBitmap(name, QSize(size, size));
            // Both sizes must match exactly: QIcon::pixmap may hand back a smaller pixmap than
            // asked for, and that would fail here.
            EXPECT_EQ(fromIcon.size(), QSize(size, size));
            EXPECT_EQ(bitmap.size(), QSize(size, size));
            // A picture covers a fair part of its square, not a stray pixel or two.
            EXPECT_GT(InkOf(fromIcon.toImage()).Visible, size * size / 8);
            // The bitmap call and the icon must draw the same amount of ink at each size.
            EXPECT_EQ(InkOf(bitmap.toImage()).Visible, InkOf(fromIcon.toImage()).Visible);
        }
        // The overload without a size must also find the picture.
        EXPECT_FALSE(BuiltInBitmap(name).isNull());
        // Any case and the "Z_" prefix of the built-in icons name the same picture.
        EXPECT_EQ(BuiltInBitmap(QStringLiteral("z_") + name.toLower(), QSize(32, 32)).toImage(),
                  BuiltInBitmap(name, QSize(32, 32)).toImage());
    }
    // Checks that this disabled toolbar name is listed by BuiltInPictureNames itself, not only
    // added through the arrays above.
    EXPECT_TRUE(BuiltInPictureNames().contains(QStringLiteral("FRMMAIN_TBRMAIN_BTNLOCK_DISABLED")));
}

// For each main-toolbar picture, its "_DISABLED" form at 32 pixels must be grey with the same
// coverage.
TEST(BuiltInPicturesTest, DisabledPicturesAreGreyed) {
    for (const char* name : kMainToolbarPictures) {
        SCOPED_TRACE(name);
        const QString normal = QLatin1String(name);
        // The normal picture needs at least one coloured pixel; otherwise a zero count on the
        // disabled one would prove nothing.
        EXPECT_GT(InkOf(BuiltInBitmap(normal, QSize(32, 32)).toImage()).Coloured, 0);
        const QImage disabled = BuiltInBitmap(normal + QStringLiteral("_DISABLED"), QSize(32, 32)).toImage();
        EXPECT_EQ(InkOf(disabled).Coloured, 0);
        // Greying keeps the shape: the same count of visible pixels as the normal picture.
        EXPECT_EQ(InkOf(disabled).Visible, InkOf(BuiltInBitmap(normal, QSize(32, 32)).toImage()).Visible);
        // The icon's disabled mode, as a toolbar paints a disabled button, is the same grey picture.
        EXPECT_EQ(BuiltInIcon(normal).pixmap(32, 32, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32),
                  disabled.convertToFormat(QImage::Format_ARGB32));
    }
}

// Empty, prefix-only, unknown, suffix-only, relative-path and file-extension spellings must all
// miss, so lookup accepts bare picture names only.
TEST(BuiltInPicturesTest, UnknownNamesGiveNothing) {
    for (const char* name : {"", "Z_", "frmMain_tbrMain_btnNothing", "_DISABLED", "../pictures/frmmain_tvwmain_group",
                             "frmmain_tvwmain_group.svg", "frmMain_tvwMain_Group.ico"}) {
        EXPECT_TRUE(BuiltInIcon(QLatin1String(name)).isNull()) << name;
        EXPECT_TRUE(BuiltInBitmap(QLatin1String(name), QSize(16, 16)).isNull()) << name;
    }
}

// Maps each tree icon kind to the picture name it must show, the trash kind included with its
// mixed-case optional name.
TEST(BuiltInPicturesTest, TreeShowsTheBuiltInPictures) {
    const std::pair<TKVTreeModel::TIconKind, const char*> kinds[] = {
        {TKVTreeModel::ikGroup, "frmMain_tvwMain_Group"},
        {TKVTreeModel::ikFolder, "frmMain_tvwMain_Folder"},
        {TKVTreeModel::ikRecord, "frmMain_tvwMain_Record"},
        {TKVTreeModel::ikExpired, "frmMain_tvwMain_ExpiredRecord"},
        {TKVTreeModel::ikBookmarked, "frmMain_tvwMain_BookmarkedRecord"},
        {TKVTreeModel::ikTrash, "frmMain_tvwMain_Recycle"},
    };
    // The 16-pixel images must be equal pixel for pixel, not just similar in ink.
    for (const auto& [kind, name] : kinds)
        EXPECT_EQ(TKVTreeModel::Icon(kind).pixmap(16, 16).toImage(),
                  BuiltInBitmap(QLatin1String(name), QSize(16, 16)).toImage())
            << name;
}

// Not a check: a sheet of every picture at 16 and 32 pixels on a light and a dark background,
// for a person to look at.
//   korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*PictureSheet*'
// writes /tmp/korvane-pictures.png (KV_SCREENSHOT names another file).
TEST(BuiltInPicturesTest, DISABLED_SavePictureSheet) {
    const QStringList names = BuiltInPictureNames();
    const int rowHeight = 40;
    // The sheet is 520 pixels wide: a light column at 0–99, a dark column at 100–199 and a white
    // text area at 200–519, with one 40-pixel row per name.
    QImage sheet(2 * 100 + 320, rowHeight * int(names.size()), QImage::Format_ARGB32);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, 100, sheet.height(), QColor(0xf5, 0xf5, 0xf5));
    painter.fillRect(200, 0, 320, sheet.height(), Qt::white);
    painter.fillRect(100, 0, 100, sheet.height(), QColor(0x23, 0x27, 0x2e));
    // The three fills do not overlap, so their order does not matter; each row is then drawn on
    // top of them.
    for (int row = 0; row < names.size(); ++row) {
        const QIcon icon = BuiltInIcon(names[row]);
        for (const int column : {0, 100}) {
            // A 16-pixel icon at offset 12 and a 32-pixel icon at offset 4 both sit vertically
            // centred in the 40-pixel row (12+16+12 and 4+32+4).
            painter.drawPixmap(column + 8, row * rowHeight + 12, icon.pixmap(16, 16));
            painter.drawPixmap(column + 40, row * rowHeight + 4, icon.pixmap(32, 32));
        }
        painter.drawText(210, row * rowHeight + 25, names[row]);
    }
    // Ending the painter before saving ensures that all painting has reached the image.
    painter.end();
    // KV_SCREENSHOT overrides the output path only when the variable is set.
    const QString path = qEnvironmentVariableIsSet("KV_SCREENSHOT") ? qEnvironmentVariable("KV_SCREENSHOT")
                                                                    : QStringLiteral("/tmp/korvane-pictures.png");
    EXPECT_TRUE(sheet.save(path));
}

} // namespace
} // namespace kv
