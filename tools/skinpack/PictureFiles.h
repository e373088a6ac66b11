#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace kv {

// Writers of the two picture formats a skin archive carries, for the skin packer and for tests
// that build skins of their own.

// One image of an icon file and the colour depth it is stored at: 8 (a 256-colour palette),
// 24 (true colour) or 32 (true colour with alpha). Below 32 bits transparency is the icon's
// mask: a pixel is transparent when its alpha is below one half.
struct TIconImage {
    QImage Image;
    int BitCount = 32;
};

// A standard icon file holding `images` in this directory order.
QByteArray WriteIconFile(const QList<TIconImage>& images);

// A 32-bit bitmap file that keeps the image's alpha channel (a version 5 header with an alpha mask).
QByteArray WriteBitmapFile(const QImage& image);

} // namespace kv
