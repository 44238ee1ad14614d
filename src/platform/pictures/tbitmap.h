#pragma once

#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRawFont>
#include <QRect>
#include <QString>

#include "platform/pictures/image_pixels.h"

class QPainter;
class TBitmap;

// The glyph of each character of number texts and its advance before each other one, as a
// canvas takes them from its font.
struct NumberGlyphs {
    QRawFont font;
    std::array<quint32, 13> index{};
    // The advance of glyph a when glyph b follows it: pair[a][b].
    std::array<std::array<qreal, 13>, 13> pair{};
};

// The pixels a drawing in the pen colour covers, from the pen position on the baseline; exact
// when the drawing paints these whole and nothing else (glyphs without anti-aliasing).
struct Coverage {
    bool exact = false;
    std::vector<QPoint> pixels;
};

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
    QColor penColor() const { return penColor_; }
    void setPenColor(const QColor& c) { penColor_ = c; }

    // Text with its top-left corner at (x, y), without anti-aliasing so drawn pixels are exact.
    void textOut(int x, int y, const QString& text);
    void moveTo(int x, int y) { penPos_ = QPoint(x, y); }
    // A one-pixel line from the pen position; the end pixel itself is not drawn.
    void lineTo(int x, int y);
    // Unscaled, cut at this bitmap's edges.
    void draw(int x, int y, const TBitmap& source);

    // Ask memory for the pixels textOut(x, y, text) and a line from `from` to `to` will draw, so a
    // drawing on pixels out of the cache waits for them once, in parallel, while other work goes on.
    void prefetchTextOut(int x, int y, const QString& text);
    void prefetchLine(QPoint from, QPoint to);

private:
    TBitmap& owner_;
    QColor fontColor_ = Qt::black;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QColor brushColor_ = Qt::white;
    QColor penColor_ = Qt::black;
    QPoint penPos_;
    // The points of the last line, kept so a line needs no new memory.
    std::vector<QPoint> linePoints_;
    // Made at the first text and kept, so later texts find its glyphs without a font lookup.
    std::optional<QFont> font_;
    // What the font gives a text, each taken at its first need: every measure lays the text out
    // again, and texts come back (a star's width is one of few values).
    struct TextMeasures {
        std::optional<int> advance;
        // The glyphs' boxes from the pen position on the baseline.
        std::optional<QRect> ink;
        // Of a text drawn through its layout.
        std::optional<Coverage> coverage;
    };
    QHash<QString, TextMeasures> measures_;
    // Each number glyph's coverage by its slot and the fraction of a pixel its pen position lies
    // past a whole one: a glyph covers the same pixels wherever a whole number of pixels takes it.
    std::map<std::pair<int, qreal>, Coverage> glyphCoverage_;
    // The pixels of the last text inside the bitmap and their colours, kept so a text needs no new memory.
    std::vector<QPoint> textPoints_;
    std::vector<QPoint> boxPoints_;
    std::vector<QRgb> textColours_;
    // Stores the text's pixels and, where no glyph covers it, the brush on the opaque box.
    void storeOnBox(const QRect& box);
    const QFont& font();
    TextMeasures& measuresOf(const QString& text);
    int advanceOf(const QString& text, const QFontMetrics& metrics, TextMeasures& measured);
    // Fills textPoints_ with the pixels the text covers with its pen position at `baseline`;
    // false when they are not exactly what drawing it paints.
    bool textPixels(const QString& text, const QFontMetrics& metrics, TextMeasures& measured, QPoint baseline);
    const Coverage& glyphCoverage(int slot, qreal fraction, const QFontMetrics& metrics);
    // The text's glyphs in `colour` with the pen position at `baseline`, as textOut draws them.
    void paintGlyphs(QPainter& painter, QPoint baseline, const QString& text, const QColor& colour);
    // The glyph of each character of number texts and its advance before each other one (kerning
    // is pairwise), taken once from the font: a text made of them alone is drawn from
    // these, pixel for pixel as a laid-out text.
    std::optional<NumberGlyphs> glyphs_;
    // The glyphs of the last text made of them and their pen positions from its start.
    QList<quint32> runIndexes_;
    QList<QPointF> runPositions_;
    QList<int> runSlots_;
    // Fills the two lists for `text`; false when a character of it is not one of the number glyphs.
    bool numberRun(const QFont& font, const QString& text);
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
    const QImage& image() const { return image_; }

    // Loads a BMP file; a 0-byte file gives an empty bitmap. On failure the bitmap keeps its content.
    void loadFromFile(const QString& path);

    TCanvas* canvas() { return &canvas_; }
    const TCanvas* canvas() const { return &canvas_; }

    // Paints with `paint` (image coordinates) inside `area`, on pixels of this bitmap's own: a
    // shared image is copied first. 32-bit and 24-bit pixels are painted as they are. 8-bit palette
    // and grey pixels keep their bytes (a grey image becomes a palette image of the 256 greys)
    // while every colour painted finds an entry: one that holds it, or one that no pixel holds; when
    // one does not, they turn into the 32-bit colours they read as. Any other format turns into 32
    // bits. When the memory for a copy runs out it raises EOutOfResources, the pixels as they were.
    void paint(const QRect& area, const std::function<void(QPainter&)>& paint);
    // Whether paint() keeps to its area: 8-bit palette and grey pixels are painted through a copy
    // of the area alone, any other picture whole.
    bool paintsInsideArea() const;
    // The given points inside the bitmap set to one opaque colour, on pixels kept the same way.
    void setPixels(const std::vector<QPoint>& points, QRgb colour);
    // Each point set to its own colour, colours[i] at points[i], in one drawing: 8-bit pixels stay
    // 8-bit only if every colour finds an entry. A point appears once or always in one colour.
    void setPixels(const std::vector<QPoint>& points, const std::vector<QRgb>& colours);
    // Asks memory for the pixels of an area (its first kilobyte a row) or of points inside the bitmap.
    void prefetch(const QRect& area) const;
    void prefetch(const std::vector<QPoint>& points) const;
    // Called after every drawing, so a picture showing this bitmap repaints.
    void setOnChange(std::function<void()> f) { onChange_ = std::move(f); }
    void changed()
    {
        if (onChange_)
            onChange_();
    }

private:
    // A changed pixel of an 8-bit image and the drawn colour it takes, by its place in a list.
    struct ByteStore {
        QPoint at;
        int colour;
    };

    // The image with pixels of its own, copied when shared, in a format that can be drawn on.
    QImage& ownImage();
    // Paints an area of an 8-bit image through a 32-bit copy of the area, then stores each changed
    // pixel as a byte; false, the image untouched, when a colour finds no entry.
    bool paintBytes(const QRect& area, const std::function<void(QPainter&)>& paint);
    // Stores `colours` at the pixels `stores` names, in an 8-bit palette image of pixels of its
    // own (a copy when they are shared or grey); false, the image as it was, when a colour finds
    // no entry.
    bool storeBytes(const std::vector<QRgb>& colours, const std::vector<ByteStore>& stores);
    // The 32-bit colour each byte of an 8-bit image reads as, made once per colour table.
    const std::array<QRgb, 256>& byteColours();
    // The place of `colour` in drawn_, added when new; `last`, the place found before, is tried
    // first, since a drawing's runs are of few colours.
    int drawnPlace(QRgb colour, int& last);
    // setPixels with the colour of point i given by colourOf(i).
    template <class ColourOf> void storePixels(const std::vector<QPoint>& points, ColourOf colourOf);

    QImage image_;
    // For an 8-bit palette image of pixels of its own: entries that no pixel holds and no drawing
    // has taken, so a drawn colour may have one. Exact when the pixels were scanned for them,
    // else the entries outside the range of the bytes.
    std::bitset<256> spare_;
    bool spareKnown_ = false;
    bool spareExact_ = false;
    std::array<QRgb, 256> byteColours_{};
    bool byteColoursKnown_ = false;
    // The colours and the stores of the last 8-bit drawing, kept so a drawing needs no new memory.
    std::vector<QRgb> drawn_;
    std::vector<ByteStore> stores_;
    TCanvas canvas_;
    std::function<void()> onChange_;
};

inline int TCanvas::pixel(int x, int y) const
{
    return owner_.pixel(x, y);
}
