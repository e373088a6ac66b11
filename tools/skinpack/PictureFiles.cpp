/*
 * Writes icon (.ico) and bitmap (.bmp) files from QImages into byte arrays, with every multi-byte
 * field in little-endian order through PutU16 and PutU32. WriteIconFile builds each entry's data
 * with IconEntryData first, so its directory can give each entry's size and offset. An 8-bit entry
 * maps each pixel to the nearest colour of a fixed 256-colour palette, while 24- and 32-bit
 * entries store blue, green, red (and alpha) bytes. WriteBitmapFile writes one 32-bit image with a
 * 124-byte header that declares channel masks and sRGB.
 */
#include "PictureFiles.h"

#include <QColor>
#include <QtEndian>

#include <vector>

namespace kv {

namespace {

// The bytes are little-endian whatever the host's byte order.
void PutU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void PutU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A palette of 6 x 6 x 6 colour levels and 40 greys: good enough for the 256-colour image.
std::vector<QRgb> IconPalette() {
    std::vector<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i)
        palette.push_back(qRgb(i * 255 / 39, i * 255 / 39, i * 255 / 39));
    return palette;
}

// Uses squared RGB distance and ignores alpha; on a tie the lower index is kept. Example:
// (100,100,100) is 12 away both from cube entry 86 (102,102,102) and from grey 15 (98,98,98), so
// 86 wins.
int NearestColour(const std::vector<QRgb>& palette, QRgb colour) {
    int best = 0;
    // Larger than any possible distance, which is at most 3*255*255 = 195075.
    int bestDistance = 1 << 30;
    for (int i = 0; i < int(palette.size()); ++i) {
        const int dr = qRed(palette[i]) - qRed(colour), dg = qGreen(palette[i]) - qGreen(colour),
                  db = qBlue(palette[i]) - qBlue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// The image data of one icon entry: a bitmap header whose height counts the colour rows and the
// mask rows, the palette, the colour rows bottom-up, then the 1-bit mask rows (1 = transparent),
// each row padded to four bytes.
QByteArray IconEntryData(const TIconImage& entry) {
    // ARGB32 makes sure pixel() returns an alpha value for the mask, whatever the source format.
    const QImage image = entry.Image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height(), bits = entry.BitCount;
    const std::vector<QRgb> palette = bits == 8 ? IconPalette() : std::vector<QRgb>();
    // Each row is rounded up to whole 32-bit words. With w=16 and 24 bits, a colour row is 48
    // bytes and a mask row is 4.
    const int colourStride = ((w * bits + 31) / 32) * 4;
    const int maskStride = ((w + 31) / 32) * 4;

    QByteArray out;
    PutU32(out, 40);
    PutU32(out, quint32(w));
    // The height counts the colour rows and the mask rows together, hence twice the image height.
    PutU32(out, quint32(h * 2));
    PutU16(out, 1);
    PutU16(out, quint16(bits));
    PutU32(out, 0); // no compression
    // The size of the pixel data: h rows of colour plus h rows of mask.
    PutU32(out, quint32((colourStride + maskStride) * h));
    PutU32(out, 0);
    PutU32(out, 0);
    // Colours in use: all 256 for an 8-bit entry. For deeper entries, no palette follows.
    PutU32(out, bits == 8 ? 256 : 0);
    PutU32(out, 0);
    // Palette entries are stored blue, green, red, then a zero byte. Black fills only any slots
    // past the palette.
    for (int i = 0; i < 256 && bits == 8; ++i) {
        const QRgb c = i < int(palette.size()) ? palette[size_t(i)] : qRgb(0, 0, 0);
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    // Rows are written bottom-up to match the positive height in the header.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            if (bits == 8) {
                row.append(char(NearestColour(palette, p)));
            } else {
                row.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
                if (bits == 32)
                    row.append(char(qAlpha(p)));
            }
        }
        // Zero padding up to the stride. At 32 bits the row already ends on a word, so nothing is
        // added.
        row.append(QByteArray(colourStride - row.size(), '\0'));
        out.append(row);
    }
    // A pixel with alpha below 128 sets its mask bit, first pixel in the top bit. Example: x=9
    // sets bit 0x40 of byte 1.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(image.pixel(x, y)) < 128)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

} // namespace

// The 6-byte header and one 16-byte directory record per image come before all image data, so the
// first image starts at 6+16*n. With two images that is 38.
QByteArray WriteIconFile(const QList<TIconImage>& images) {
    QByteArray out;
    PutU16(out, 0); // reserved
    PutU16(out, 1); // an icon, not a cursor
    PutU16(out, quint16(images.size()));
    QList<QByteArray> data;
    for (const TIconImage& image : images)
        data.append(IconEntryData(image));
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QImage& image = images[i].Image;
        // A width or height of 256 is written as 0.
        out.append(char(image.width() >= 256 ? 0 : image.width()));
        out.append(char(image.height() >= 256 ? 0 : image.height()));
        out.append(char(0)); // palette size: 0 also for 256 colours
        out.append(char(0));
        // The directory repeats each entry's plane count and bit depth. Size and offset point into
        // the data appended after the directory.
        PutU16(out, 1);
        PutU16(out, quint16(images[i].BitCount));
        PutU32(out, quint32(data[i].size()));
        PutU32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray& entry : data)
        out.append(entry);
    return out;
}

// The pixels start after the 14-byte file header and the 124-byte info header, at 138. Each pixel
// takes 4 bytes, so rows need no padding.
QByteArray WriteBitmapFile(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const quint32 headerSize = 124; // version 5
    const quint32 pixelOffset = 14 + headerSize;
    const quint32 pixelBytes = quint32(w * h * 4);

    QByteArray out;
    out.append("BM", 2);
    PutU32(out, pixelOffset + pixelBytes);
    PutU32(out, 0);
    PutU32(out, pixelOffset);
    PutU32(out, headerSize);
    PutU32(out, quint32(w));
    // A positive height means bottom-up rows, which is the order of the pixel loop below.
    PutU32(out, quint32(h));
    PutU16(out, 1);
    PutU16(out, 32);
    // The four masks that follow give the channel positions and match the blue, green, red, alpha
    // byte order of the pixels.
    PutU32(out, 3); // bit fields
    PutU32(out, pixelBytes);
    PutU32(out, 2835); // 72 dots per inch
    PutU32(out, 2835);
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0x00FF0000);               // red
    PutU32(out, 0x0000FF00);               // green
    PutU32(out, 0x000000FF);               // blue
    PutU32(out, 0xFF000000);               // alpha
    PutU32(out, 0x73524742);               // "sRGB"
    out.append(QByteArray(36 + 12, '\0')); // end points and gamma, unused for sRGB
    PutU32(out, 4);                        // intent: pictures
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);
    // Bottom-up rows, each pixel as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p))).append(char(qAlpha(p)));
        }
    return out;
}

} // namespace kv
