/*
 * Converts between QImage and the core's ImageView: ViewOf maps Qt formats onto view formats
 * without copying where it can, and ToQImage copies a view pixel by pixel into a new QImage.
 */
#include "imaging/qt_image.h"

#include <QtEndian>

namespace tallyon::app {

namespace {

// 32-bit formats are stored as 0xAARRGGBB words, so their byte order in memory
// depends on the machine.
PixelFormat WordFormat()
{
    // RGB32 pixel 0xFFRRGGBB lies in memory as bytes BB GG RR FF on a little-endian machine, hence
    // Bgra32; big-endian gives Rgba32.
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PixelFormat::Bgra32 : PixelFormat::Rgba32;
}

} // namespace

ImageView ViewOf(QImage& image)
{
    if (image.isNull())
        return {};
    PixelFormat format = PixelFormat::Rgb24;
    switch (image.format()) {
    case QImage::Format_Grayscale8: format = PixelFormat::Grey8; break;
    case QImage::Format_RGB888: format = PixelFormat::Rgb24; break;
    case QImage::Format_BGR888: format = PixelFormat::Bgr24; break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: format = WordFormat(); break;
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888: format = PixelFormat::Rgba32; break;
    default:
        // The converted picture replaces the caller's image, so the view points into the new
        // pixels.
        image = image.convertToFormat(QImage::Format_RGB32);
        format = WordFormat();
        break;
    }
    const QImage& pixels = image; // constBits: no detach
    return ImageView(pixels.constBits(), pixels.width(), pixels.height(), format, pixels.bytesPerLine());
}

QImage ToQImage(const ImageView& view)
{
    if (view.isNull())
        return {};
    const bool grey = view.format() == PixelFormat::Grey8;
    // Every format other than Grey8 becomes RGB888, and only the r, g and b of each colour are
    // written.
    QImage image(view.width(), view.height(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int y = 0; y < view.height(); ++y) {
        // Each row is taken through scanLine because QImage pads rows to 4 bytes: a 5-pixel RGB888
        // row holds 15 bytes but occupies 16.
        uchar* out = image.scanLine(y);
        for (int x = 0; x < view.width(); ++x) {
            if (grey) {
                out[x] = view.grey(x, y);
            } else {
                const Rgb c = view.colour(x, y);
                out[3 * x] = c.r;
                out[3 * x + 1] = c.g;
                out[3 * x + 2] = c.b;
            }
        }
    }
    return image;
}

} // namespace tallyon::app
