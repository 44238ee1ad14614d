/*
 * Builds the images that picture tests compare against, drawing expected annotations on a separate
 * TBitmap, and checks the start-up logo pixel by pixel, returning the first difference as text.
 */
#include <gtest/gtest.h>

#include "support/fixtures.h"

#include "platform/pictures/image_pixels.h"
#include "platform/pictures/tbitmap.h"

QImage uniformImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage annotatedImage(const QImage& image, AnnotationCanvas style, const QString& text, QPoint corner, QPoint start)
{
    TBitmap expected;
    expected.setImage(image.convertToFormat(QImage::Format_RGB32));
    TCanvas* canvas = expected.canvas();
    if (style == AnnotationCanvas::Legend) {
        canvas->setFontColor(Qt::white);
        canvas->setBrushStyle(TCanvas::BrushStyle::Clear);
    }
    canvas->textOut(corner.x(), corner.y(), text);
    // The line comes after the text, so it lies on top where the two meet at the corner.
    canvas->moveTo(start.x(), start.y());
    canvas->setPenColor(Qt::yellow);
    canvas->lineTo(corner.x(), corner.y());
    return expected.image();
}

QString tempPath(QTemporaryDir& dir, const QString& name)
{
    return dir.filePath(name);
}

std::string logoMismatch(const TBitmap* logo)
{
    if (!logo)
        return "no bitmap";
    const QImage source(QStringLiteral(":/zorvik"), "BMP");
    // A missing resource gives a null image of size 0 x 0, which must be caught before its pixels
    // are read.
    if (source.size() != QSize(46, 45))
        return "the logo resource is not there";
    if (logo->width() != 45 || logo->height() != 45)
        return "drawn " + std::to_string(logo->width()) + " x " + std::to_string(logo->height());
    // The source is 46 pixels wide, so its last column, x = 45, is left out.
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 45; ++x)
            if (logo->pixel(x, y) != colorValue(source.pixel(x, y)))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}
