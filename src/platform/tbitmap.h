#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include "platform/image_pixels.h"

class TBitmap;

// The drawing surface of a bitmap. Its settings (font colour, brush, pen and pen position) belong
// to the bitmap and survive loading a new image into it.
class TCanvas {
public:
    enum class BrushStyle { Solid, Clear };

    explicit TCanvas(TBitmap& owner) : owner_(owner) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // red + 256 green + 65536 blue; -1 outside the bitmap.
    int pixel(int x, int y) const;

    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& c) { fontColor_ = c; }
    BrushStyle brushStyle() const { return brushStyle_; }
    void setBrushStyle(BrushStyle s) { brushStyle_ = s; }
    QColor brushColor() const { return brushColor_; }
    QColor penColor() const { return penColor_; }
    void setPenColor(const QColor& c) { penColor_ = c; }
    QPoint penPos() const { return penPos_; }

    // Text with its top-left corner at (x, y), without anti-aliasing so drawn pixels are exact.
    void textOut(int x, int y, const QString& text);
    void moveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // A one-pixel line from the pen position; the end pixel itself is not drawn.
    void lineTo(int x, int y);
    // Unscaled, cut at this bitmap's edges.
    void draw(int x, int y, const TBitmap& source);

private:
    TBitmap& owner_;
    QColor fontColor_ = Qt::black;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QColor brushColor_ = Qt::white;
    QColor penColor_ = Qt::black;
    QPoint penPos_;
    // Made at the first text and kept, so later texts find its glyphs without a font lookup.
    std::optional<QFont> font_;
};

// A bitmap: a QImage (implicitly shared, so copies share pixels until one is drawn on) and its canvas.
class TBitmap {
public:
    TBitmap() : canvas_(*this) {}
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    bool empty() const { return image_.isNull() || image_.width() == 0 || image_.height() == 0; }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // A direct read of the pixel buffer: red + 256 green + 65536 blue, -1 outside.
    int pixel(int x, int y) const { return ImagePixels(image_)(x, y); }

    // Takes the other's pixels, size and palette (shared until one is drawn on).
    void assign(const TBitmap& other) { setImage(other.image_); }
    void setImage(const QImage& image);
    void clear() { setImage(QImage()); }
    const QImage& image() const { return image_; }

    // Loads a BMP file; a 0-byte file gives an empty bitmap. On failure the bitmap keeps its content.
    void loadFromFile(const QString& path);

    TCanvas* canvas() { return &canvas_; }
    const TCanvas* canvas() const { return &canvas_; }

    // The image to draw on: detached from every copy, in a format a painter can draw on. When the
    // memory for that copy runs out it raises EOutOfResources and the bitmap stays as it was.
    QImage& imageForDrawing();
    // Called after every drawing, so a picture showing this bitmap repaints.
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }
    void changed()
    {
        if (onChange_)
            onChange_();
    }

private:
    QImage image_;
    TCanvas canvas_;
    std::function<void()> onChange_;
};

inline int TCanvas::pixel(int x, int y) const
{
    return owner_.pixel(x, y);
}
