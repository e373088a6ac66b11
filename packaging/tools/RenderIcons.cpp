// Renders SVG icons into the PNG sizes of the hicolor theme, so the package carries pictures
// for desktops that do not draw SVG themselves.
//
//   korvane-render-icons OUTDIR SIZE[,SIZE...] PICTURE.svg...
//
// writes OUTDIR/<size>x<size>/<picture>.png for every size and picture.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

int Fail(const QString& text) {
    std::fprintf(stderr, "korvane-render-icons: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // No display is needed to paint into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 4)
        return Fail(QStringLiteral("usage: korvane-render-icons OUTDIR SIZE[,SIZE...] PICTURE.svg..."));
    const QString outFolder = arguments[1];
    QList<int> sizes;
    for (const QString& text : arguments[2].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0 || size > 1024)
            return Fail(QStringLiteral("bad size \"%1\"").arg(text));
        sizes << size;
    }
    for (const QString& picture : arguments.mid(3)) {
        QSvgRenderer renderer(picture);
        if (!renderer.isValid())
            return Fail(QStringLiteral("cannot read \"%1\"").arg(picture));
        for (const int size : sizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                renderer.render(&painter, QRectF(0, 0, size, size));
            }
            const QString folder = QStringLiteral("%1/%2x%2").arg(outFolder).arg(size);
            const QString file =
                folder + QLatin1Char('/') + QFileInfo(picture).completeBaseName() + QStringLiteral(".png");
            if (!QDir().mkpath(folder) || !image.save(file, "PNG"))
                return Fail(QStringLiteral("cannot write \"%1\"").arg(file));
        }
    }
    return 0;
}
