#include "platform/pictures/tbitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QGlyphRun>
#include <QPainter>

#include "platform/base/exceptions.h"
#include "platform/base/font.h"
#include "platform/pictures/bmp.h"
#include "platform/pictures/large_image.h"

namespace {

QFont canvasFont()
{
    // Drawn without smoothing, so the pixels of a text are those of the font colour.
    QFont font = layoutFont();
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void storePixel(QImage& image, int x, int y, QRgb colour)
{
    uchar* line = image.scanLine(y);
    if (image.format() == QImage::Format_RGB888) {
        uchar* p = line + 3 * static_cast<qsizetype>(x);
        p[0] = uchar(qRed(colour));
        p[1] = uchar(qGreen(colour));
        p[2] = uchar(qBlue(colour));
    } else {
        reinterpret_cast<QRgb*>(line)[x] = colour;
    }
}

// A line's pixels lie on as many rows as it is long, each most likely out of the cache: every
// load is asked for at once, so the misses overlap rather than follow one another.
void prefetchPixels(const QImage& image, const std::vector<QPoint>& points)
{
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const int bytes = image.depth() / 8;
    for (const QPoint& p : points)
        prefetchLine(bits + qsizetype(p.y()) * stride + qsizetype(p.x()) * bytes);
}

// The pixels of a one-pixel line from `from` to `to` inside a width x height picture, by
// Bresenham, stopping before the end pixel: a line leaves its end point to the line that starts there.
void linePixels(QPoint from, QPoint to, int width, int height, std::vector<QPoint>& points)
{
    const int x = to.x(), y = to.y();
    const int dx = std::abs(x - from.x()), sx = from.x() < x ? 1 : -1;
    const int dy = -std::abs(y - from.y()), sy = from.y() < y ? 1 : -1;
    int err = dx + dy;
    int cx = from.x(), cy = from.y();
    points.clear();
    while (cx != x || cy != y) {
        if (cx >= 0 && cy >= 0 && cx < width && cy < height)
            points.emplace_back(cx, cy);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            cx += sx;
        }
        if (e2 <= dx) {
            err += dx;
            cy += sy;
        }
    }
}

bool holdsBytes(const QImage& image)
{
    return image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Grayscale8;
}

// The entry of `colour` in `table`: the first that holds it, else the first spare one, given the
// colour; -1 when there is none.
int placeColour(QList<QRgb>& table, std::bitset<256>& spare, QRgb colour)
{
    int at = int(table.indexOf(colour));
    if (at < 0) {
        if (spare.none())
            return -1;
        at = 0;
        while (!spare[std::size_t(at)])
            ++at;
        // Entries past the table read as black until given a colour; no pixel holds them.
        while (table.size() <= at)
            table.append(qRgb(0, 0, 0));
        table[at] = colour;
    }
    spare.reset(std::size_t(at));
    return at;
}

// Turns entries that repeat an earlier entry's colour into spare ones: their pixels take the
// earlier entry's byte, so every pixel reads as before. `held`: the entries the pixels hold.
void mergeRepeats(QImage& image, const QList<QRgb>& table, const std::bitset<256>& held, std::bitset<256>& spare)
{
    std::array<uchar, 256> map;
    bool repeats = false;
    for (int j = 0; j < 256; ++j) {
        map[j] = uchar(j);
        if (j >= table.size() || !held[std::size_t(j)])
            continue;
        for (int i = 0; i < j; ++i)
            if (held[std::size_t(i)] && table[i] == table[j]) {
                map[j] = uchar(i);
                spare.set(std::size_t(j));
                repeats = true;
                break;
            }
    }
    if (repeats)
        mapBytes(image, map);
}

// The characters of number texts, in the order of the glyph tables; -1 for any other.
constexpr char16_t numberCharacters[] = u"0123456789,.-";

int numberSlot(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    return u == u',' ? 10 : u == u'.' ? 11 : u == u'-' ? 12 : -1;
}

} // namespace

void TBitmap::setImage(const QImage& image)
{
    image_ = image;
    spareKnown_ = false;
    spareExact_ = false;
    byteColoursKnown_ = false;
}

const std::array<QRgb, 256>& TBitmap::byteColours()
{
    if (!byteColoursKnown_) {
        byteColours_ = byteColourTable(image_);
        byteColoursKnown_ = true;
    }
    return byteColours_;
}

void TBitmap::loadFromFile(const QString& path)
{
    // Decoded in full before anything is replaced, so a failure keeps the previous content.
    setImage(readBmpFile(path));
}

QImage& TBitmap::ownImage()
{
    const QImage::Format format = image_.format();
    const bool drawable =
        format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_RGB888;
    if (!drawable || !image_.isDetached()) {
        QImage copy = largeDrawableCopy(image_);
        if (copy.isNull())
            throw EOutOfResources(outOfMemoryText());
        image_ = std::move(copy);
        byteColoursKnown_ = false;
    }
    return image_;
}

bool TBitmap::storeBytes(const std::vector<QRgb>& colours, const std::vector<ByteStore>& stores)
{
    if (stores.empty())
        return true;
    // The bytes are drawn on in a copy when they are shared or grey, taken only once every colour
    // has its entry; so the image stays as it was when one has none.
    QImage copy;
    ByteRange range;
    const bool copied = image_.format() != QImage::Format_Indexed8 || !image_.isDetached();
    if (copied) {
        copy = largeByteCopy(image_, range);
        if (copy.isNull())
            throw EOutOfResources(outOfMemoryText());
    } else if (!spareKnown_) {
        range = byteRange(image_);
    }
    QImage& bytes = copied ? copy : image_;
    QList<QRgb> table = bytes.colorTable();
    // The copy's table covers every byte already; a table of its own may end below the largest.
    while (table.size() <= range.largest)
        table.append(qRgb(0, 0, 0));
    std::bitset<256> spare = spare_;
    bool exact = spareExact_;
    if (!spareKnown_) {
        spare.reset();
        for (int i = 0; i < 256; ++i)
            spare[std::size_t(i)] = i < range.smallest || i > range.largest;
    }
    std::array<uchar, 256> index;
    std::bitset<256> taken;
    for (std::size_t c = 0; c < colours.size(); ++c) {
        int at = placeColour(table, spare, colours[c]);
        if (at < 0 && !exact) {
            // Entries inside the bytes' range may be held by no pixel, or repeat another's colour.
            const std::bitset<256> held = bytesHeld(bytes);
            spare = ~held & ~taken;
            mergeRepeats(bytes, table, held, spare);
            exact = true;
            at = placeColour(table, spare, colours[c]);
        }
        // Distinct colours take distinct entries, so at most 256 find one.
        if (at < 0)
            return false;
        taken.set(std::size_t(at));
        index[c] = uchar(at);
    }
    if (copied) {
        image_ = std::move(copy);
        byteColoursKnown_ = false;
    }
    if (table != image_.colorTable()) {
        image_.setColorTable(table);
        byteColoursKnown_ = false;
    }
    spare_ = spare;
    spareKnown_ = true;
    spareExact_ = exact;
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (const ByteStore& s : stores)
        bits[qsizetype(s.at.y()) * stride + s.at.x()] = index[std::size_t(s.colour)];
    return true;
}

bool TBitmap::paintBytes(const QRect& area, const std::function<void(QPainter&)>& paint)
{
    // The area as a 32-bit copy of the whole image would show it, painted the same way.
    const std::array<QRgb, 256>& colours = byteColours();
    QImage part(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = image_.constScanLine(area.top() + y) + area.left();
        QRgb* out = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            out[x] = colours[in[x]];
    }
    {
        QPainter painter(&part);
        painter.translate(-area.topLeft());
        paint(painter);
    }
    drawn_.clear();
    stores_.clear();
    int last = -1;
    for (int y = 0; y < area.height(); ++y) {
        const uchar* in = image_.constScanLine(area.top() + y) + area.left();
        const QRgb* painted = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < area.width(); ++x)
            if (painted[x] != colours[in[x]])
                stores_.push_back({QPoint(area.left() + x, area.top() + y), drawnPlace(painted[x], last)});
    }
    return storeBytes(drawn_, stores_);
}

bool TBitmap::paintsInsideArea() const
{
    return holdsBytes(image_);
}

void TBitmap::paint(const QRect& area, const std::function<void(QPainter&)>& paint)
{
    if (holdsBytes(image_)) {
        const QRect inside = area & image_.rect();
        if (inside.isEmpty())
            return;
        if (paintBytes(inside, paint))
            return;
    }
    QPainter painter(&ownImage());
    paint(painter);
}

void TBitmap::prefetch(const QRect& area) const
{
    const QRect inside = area & image_.rect();
    if (inside.isEmpty())
        return;
    const int bytes = image_.depth() / 8;
    if (bytes == 0)
        return;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        prefetchSpan(image_.constScanLine(y), qsizetype(inside.left()) * bytes,
                     qsizetype(inside.right()) * bytes + bytes - 1);
}

void TBitmap::prefetch(const std::vector<QPoint>& points) const
{
    prefetchPixels(image_, points);
}

int TBitmap::drawnPlace(QRgb colour, int& last)
{
    if (last < 0 || drawn_[std::size_t(last)] != colour) {
        const auto found = std::find(drawn_.begin(), drawn_.end(), colour);
        last = int(found - drawn_.begin());
        if (found == drawn_.end())
            drawn_.push_back(colour);
    }
    return last;
}

template <class ColourOf> void TBitmap::storePixels(const std::vector<QPoint>& points, ColourOf colourOf)
{
    if (points.empty())
        return;
    prefetchPixels(image_, points);
    if (holdsBytes(image_)) {
        // A pixel that already reads as its colour keeps its byte.
        const std::array<QRgb, 256>& colours = byteColours();
        stores_.clear();
        drawn_.clear();
        int last = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QRgb c = colourOf(i);
            const QRgb opaque = qRgb(qRed(c), qGreen(c), qBlue(c));
            const QPoint& p = points[i];
            if (colours[image_.constScanLine(p.y())[p.x()]] != opaque)
                stores_.push_back({p, drawnPlace(opaque, last)});
        }
        if (storeBytes(drawn_, stores_))
            return;
    }
    QImage& image = ownImage();
    for (std::size_t i = 0; i < points.size(); ++i)
        storePixel(image, points[i].x(), points[i].y(), colourOf(i));
}

void TBitmap::setPixels(const std::vector<QPoint>& points, QRgb colour)
{
    storePixels(points, [colour](std::size_t) { return colour; });
}

void TBitmap::setPixels(const std::vector<QPoint>& points, const std::vector<QRgb>& colours)
{
    storePixels(points, [&colours](std::size_t i) { return colours[i]; });
}

void TCanvas::textOut(int x, int y, const QString& text)
{
    if (owner_.empty())
        return;
    const QFontMetrics metrics(font());
    const bool solid = brushStyle_ == BrushStyle::Solid;
    TextMeasures& measured = measuresOf(text);
    // Only the measures the drawing uses are taken: the opaque box needs the advance.
    const QRect box = solid ? QRect(x, y, advanceOf(text, metrics, measured), metrics.height()) : QRect();
    const QPoint baseline(x, y + metrics.ascent());
    // Glyphs without anti-aliasing cover whole pixels in the pen colour: in opaque colours the
    // text is those pixels, stored as a line's are, without a painter.
    if (fontColor_.alpha() == 255 && (!solid || brushColor_.alpha() == 255) &&
        textPixels(text, metrics, measured, baseline)) {
        if (solid)
            storeOnBox(box);
        else
            owner_.setPixels(textPoints_, fontColor_.rgb());
        owner_.changed();
        return;
    }
    // An 8-bit picture is painted inside the area given, every pixel the glyphs may reach; any
    // other picture is painted whole.
    QRect area;
    if (owner_.paintsInsideArea()) {
        if (!measured.ink)
            measured.ink = metrics.boundingRect(text);
        // Rounded outward by a pixel.
        const QRect ink = measured.ink->translated(baseline).adjusted(-1, -1, 1, 1);
        area = solid ? ink | box : ink;
    }
    owner_.paint(area, [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (solid)
            painter.fillRect(box, brushColor_);
        paintGlyphs(painter, baseline, text, fontColor_);
    });
    owner_.changed();
}

void TCanvas::storeOnBox(const QRect& box)
{
    // The box's pixels that no glyph covers take the brush colour, in the same drawing as the
    // glyphs, so an 8-bit picture either finds entries for both or turns 32-bit before either.
    // The box comes first, as it is painted first.
    const QRect filled = box & owner_.image().rect();
    std::vector<bool> covered(std::size_t(std::max(0, filled.width() * filled.height())), false);
    const auto place = [&](QPoint p) {
        return std::size_t((p.y() - filled.top()) * filled.width() + (p.x() - filled.left()));
    };
    for (const QPoint& p : textPoints_)
        if (filled.contains(p))
            covered[place(p)] = true;
    boxPoints_.clear();
    for (int py = filled.top(); py <= filled.bottom(); ++py)
        for (int px = filled.left(); px <= filled.right(); ++px)
            if (!covered[place(QPoint(px, py))])
                boxPoints_.emplace_back(px, py);
    textColours_.assign(boxPoints_.size(), brushColor_.rgb());
    textColours_.resize(boxPoints_.size() + textPoints_.size(), fontColor_.rgb());
    boxPoints_.insert(boxPoints_.end(), textPoints_.begin(), textPoints_.end());
    owner_.setPixels(boxPoints_, textColours_);
}

void TCanvas::paintGlyphs(QPainter& painter, QPoint baseline, const QString& text, const QColor& colour)
{
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(colour);
    // A number text needs no layout of its own: its glyphs stand at the sums of their advances.
    if (numberRun(font(), text)) {
        QGlyphRun run;
        run.setRawFont(glyphs_->font);
        run.setGlyphIndexes(runIndexes_);
        run.setPositions(runPositions_);
        painter.drawGlyphRun(baseline, run);
    } else {
        painter.setFont(font());
        painter.drawText(baseline, text);
    }
}

namespace {

// What `paint` covers in black on white inside `frame` (pen position at 0, 0), with a margin of two
// pixels: a pixel of another colour is an edge of anti-aliasing, and one on the outer ring may
// have more beyond it; either leaves the coverage inexact.
template <class Paint> Coverage paintedCoverage(QRect frame, Paint&& paint)
{
    Coverage coverage;
    frame.adjust(-2, -2, 2, 2);
    QImage scratch(frame.size(), QImage::Format_RGB32);
    if (scratch.isNull())
        return coverage;
    scratch.fill(Qt::white);
    {
        QPainter painter(&scratch);
        paint(painter, -frame.topLeft());
    }
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    bool exact = true;
    for (int y = 0; y < scratch.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            const QRgb p = line[x] | 0xff000000u;
            if (p == white)
                continue;
            const bool ring = x == 0 || y == 0 || x == scratch.width() - 1 || y == scratch.height() - 1;
            exact = exact && p == black && !ring;
            coverage.pixels.emplace_back(x + frame.left(), y + frame.top());
        }
    }
    coverage.exact = exact;
    if (!exact)
        coverage.pixels.clear();
    return coverage;
}

} // namespace

bool TCanvas::textPixels(const QString& text, const QFontMetrics& metrics, TextMeasures& measured, QPoint baseline)
{
    textPoints_.clear();
    const QRect inside = owner_.image().rect();
    const auto add = [&](const Coverage& coverage, QPoint at) {
        for (const QPoint& p : coverage.pixels)
            if (inside.contains(p + at))
                textPoints_.push_back(p + at);
        return coverage.exact;
    };
    if (numberRun(font(), text)) {
        for (qsizetype i = 0; i < runSlots_.size(); ++i) {
            const qreal pen = runPositions_[i].x();
            const qreal whole = std::floor(pen);
            if (!add(glyphCoverage(runSlots_[i], pen - whole, metrics), baseline + QPoint(int(whole), 0)))
                return false;
        }
        return true;
    }
    if (!measured.coverage) {
        if (!measured.ink)
            measured.ink = metrics.boundingRect(text);
        measured.coverage = paintedCoverage(
            *measured.ink, [&](QPainter& painter, QPoint at) { paintGlyphs(painter, at, text, Qt::black); });
    }
    return add(*measured.coverage, baseline);
}

const Coverage& TCanvas::glyphCoverage(int slot, qreal fraction, const QFontMetrics& metrics)
{
    const auto [at, added] = glyphCoverage_.try_emplace({slot, fraction});
    if (added) {
        // Wide enough for any glyph of the font's height.
        const int h = metrics.height();
        const QRect frame(-h, -metrics.ascent(), 3 * h, h);
        at->second = paintedCoverage(frame, [&](QPainter& painter, QPoint baseline) {
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setPen(Qt::black);
            QGlyphRun run;
            run.setRawFont(glyphs_->font);
            run.setGlyphIndexes({glyphs_->index[std::size_t(slot)]});
            run.setPositions({QPointF(fraction, 0)});
            painter.drawGlyphRun(baseline, run);
        });
    }
    return at->second;
}

const QFont& TCanvas::font()
{
    if (!font_)
        font_ = canvasFont();
    return *font_;
}

int TCanvas::advanceOf(const QString& text, const QFontMetrics& metrics, TextMeasures& measured)
{
    if (!measured.advance)
        measured.advance = metrics.horizontalAdvance(text);
    return *measured.advance;
}

TCanvas::TextMeasures& TCanvas::measuresOf(const QString& text)
{
    if (measures_.size() >= 256 && !measures_.contains(text))
        measures_.clear();
    return measures_[text];
}

bool TCanvas::numberRun(const QFont& font, const QString& text)
{
    if (!glyphs_) {
        NumberGlyphs& g = glyphs_.emplace();
        g.font = QRawFont::fromFont(font);
        const QString all = QString::fromUtf16(numberCharacters);
        int count = int(g.index.size());
        // A character the font lacks leaves its texts to the layout.
        if (!g.font.isValid() ||
            !g.font.glyphIndexesForChars(all.constData(), int(all.size()), g.index.data(), &count) ||
            count != int(all.size()) || std::find(g.index.begin(), g.index.end(), 0u) != g.index.end()) {
            g.font = QRawFont();
        } else {
            for (std::size_t i = 0; i < g.index.size(); ++i)
                for (std::size_t j = 0; j < g.index.size(); ++j) {
                    const quint32 two[] = {g.index[i], g.index[j]};
                    QPointF kerned[2];
                    g.font.advancesForGlyphIndexes(two, kerned, 2, QRawFont::KernedAdvances);
                    g.pair[i][j] = kerned[0].x();
                }
        }
    }
    if (!glyphs_->font.isValid())
        return false;
    runIndexes_.resize(text.size());
    runPositions_.resize(text.size());
    runSlots_.resize(text.size());
    qreal pen = 0;
    int previous = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int slot = numberSlot(text[i]);
        if (slot < 0)
            return false;
        if (previous >= 0)
            pen += glyphs_->pair[std::size_t(previous)][std::size_t(slot)];
        runIndexes_[i] = glyphs_->index[std::size_t(slot)];
        runSlots_[i] = slot;
        runPositions_[i] = QPointF(pen, 0);
        previous = slot;
    }
    return true;
}

void TCanvas::lineTo(int x, int y)
{
    const QPoint from = penPos_;
    penPos_ = QPoint(x, y);
    if (owner_.empty())
        return;
    linePixels(from, penPos_, owner_.width(), owner_.height(), linePoints_);
    owner_.setPixels(linePoints_, penColor_.rgb());
    owner_.changed();
}

void TCanvas::prefetchTextOut(int x, int y, const QString& text)
{
    if (owner_.empty())
        return;
    const QFontMetrics metrics(font());
    // A number text reaches no further than a glyph's width, at most the font's height, past its
    // last pen position: found without laying the text out, as a star's text is new each time.
    const int width = text.isEmpty()            ? 0
                      : numberRun(font(), text) ? int(std::ceil(runPositions_.back().x())) + metrics.height()
                                                : advanceOf(text, metrics, measuresOf(text));
    // Glyphs may reach a pixel past their box.
    owner_.prefetch(QRect(x, y, width, metrics.height()).adjusted(-1, -1, 1, 1));
}

void TCanvas::prefetchLine(QPoint from, QPoint to)
{
    if (owner_.empty())
        return;
    linePixels(from, to, owner_.width(), owner_.height(), linePoints_);
    owner_.prefetch(linePoints_);
}

void TCanvas::draw(int x, int y, const TBitmap& source)
{
    if (owner_.empty() || source.empty())
        return;
    const QImage& image = source.image();
    owner_.paint(QRect(QPoint(x, y), image.size()), [&](QPainter& painter) { painter.drawImage(QPoint(x, y), image); });
    owner_.changed();
}
