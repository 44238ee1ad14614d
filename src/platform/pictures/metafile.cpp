#include "platform/pictures/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include "platform/base/exceptions.h"
#include "platform/pictures/metafile_records.h"
#include "platform/pictures/picture_files.h"

namespace {

[[noreturn]] void notMetafile()
{
    throw EInvalidGraphic(QStringLiteral("Métafichier incorrect"));
}

// The platform draws with a black pen and a white brush until the file selects others: the two
// stock objects are selected ahead of the file's own records.
QByteArray withPlatformDefaults(const QByteArray& records)
{
    const auto le32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(records.constData() + at); };
    const quint32 headerSize = le32(4);
    QByteArray selections;
    for (const quint32 stockObject : {0x80000000u /* white brush */, 0x80000007u /* black pen */})
        for (const quint32 field : {37u /* select object */, 12u, stockObject})
            selections.append(reinterpret_cast<const char*>(&field), 4);
    QByteArray result = records.left(headerSize) + selections + records.mid(headerSize);
    qToLittleEndian<quint32>(le32(48) + quint32(selections.size()), result.data() + 48);
    qToLittleEndian<quint32>(le32(52) + 2, result.data() + 52);
    return result;
}

QByteArray emfToSvg(const QByteArray& records)
{
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = true;
    char* svg = nullptr;
    size_t length = 0;
    QByteArray copy = withPlatformDefaults(records);
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &svg, &length, &options);
    QByteArray result = ok && svg ? QByteArray(svg, qsizetype(length)) : QByteArray();
    std::free(svg);
    return result;
}

QByteArray wmfToSvg(const QByteArray& records)
{
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    // libwmf maps the fonts of a metafile onto the Ghostscript fonts (package gsfonts).
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return QByteArray();
    }
    QByteArray copy = records;
    QByteArray result;
    wmfD_Rect bbox;
    unsigned int width = 0, height = 0;
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), long(copy.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None && wmf_display_size(api, &width, &height, 72, 72) == wmf_E_None) {
        wmf_svg_t* device = WMF_SVG_GetData(api);
        device->out = wmf_stream_create(api, nullptr);
        device->Description = const_cast<char*>("");
        device->bbox = bbox;
        device->width = width;
        device->height = height;
        const bool played = wmf_play(api, 0, &bbox) == wmf_E_None;
        char* text = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, device->out, &text, &length);
        if (played && text)
            result = QByteArray(text, qsizetype(length));
        wmf_free(api, text);
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return result;
}

// Paints nothing: adds up the pixels each drawing call would cover on the picture, so a drawing that
// would paint the picture over too many times is refused before it is painted once. It also adds up
// the steps the painter's scan conversion would take over each outline. That conversion works in
// bands of a few dozen rows, fewer when the outline is dense, and walks every edge that crosses a band
// over all the rows the edge spans: a long slanting edge costs the square of its rows, whatever the
// pixels it covers.
class CoverageEngine : public QPaintEngine {
public:
    explicit CoverageEngine(const QRectF& picture) : QPaintEngine(AllFeatures), picture_(picture) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
    }
    void drawPath(const QPainterPath& path) override
    {
        cover(path.controlPointRect(), true);
        // A curve lies within its control points: the lines through them span every row it does.
        QList<QPolygonF> lines;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            if (element.isMoveTo() || lines.isEmpty())
                lines.append(QPolygonF());
            lines.last().append(transform_.map(QPointF(element)));
        }
        convert(lines, brush_.style() != Qt::NoBrush);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPolygonF polygon(count);
        std::copy(points, points + count, polygon.begin());
        cover(polygon.boundingRect(), true);
        convert({transform_.map(polygon)}, mode != PolylineMode && brush_.style() != Qt::NoBrush);
    }
    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { cover(target, false); }
    void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        cover(target, false);
    }
    void drawTiledPixmap(const QRectF& target, const QPixmap&, const QPointF&) override { cover(target, false); }
    void drawTextItem(const QPointF& at, const QTextItem& text) override
    {
        cover(QRectF(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent()), false);
    }
    double pixels() const { return pixels_; }
    double steps() const { return steps_; }

private:
    void cover(const QRectF& drawn, bool stroked)
    {
        QRectF onPicture = transform_.mapRect(drawn);
        if (stroked && pen_.style() != Qt::NoPen) {
            const double half = penWidth() / 2 + 1;
            onPicture.adjust(-half, -half, half, half);
        }
        // An extent that is not a number covers the whole picture.
        const QRectF covered = std::isfinite(onPicture.width() + onPicture.height() + onPicture.x() + onPicture.y())
                                   ? onPicture.intersected(picture_)
                                   : picture_;
        pixels_ += covered.width() * covered.height();
    }
    // The pen's width on the picture, one pixel at least.
    double penWidth() const
    {
        const double scale = std::sqrt(std::abs(transform_.determinant()));
        return std::max(1.0, pen_.widthF() * (pen_.isCosmetic() ? 1.0 : scale));
    }
    // The outline the painter fills for the filled shape and for the pen's stroke around the lines.
    void convert(const QList<QPolygonF>& lines, bool filled)
    {
        Outline outline(picture_);
        if (filled)
            for (const QPolygonF& polygon : lines)
                for (qsizetype i = 0; i < polygon.size(); ++i)
                    outline.edge(polygon[i], polygon[(i + 1) % polygon.size()], 0);
        if (filled)
            steps_ += outline.steps();
        if (pen_.style() == Qt::NoPen)
            return;
        const double width = penWidth();
        if (width <= 1) {
            // A pen of one pixel draws its lines pixel by pixel, those inside the picture.
            const double longest = picture_.width() + picture_.height();
            for (const QPolygonF& polygon : lines)
                for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
                    const QPointF along = polygon[i + 1] - polygon[i];
                    const double pixels = std::max(std::abs(along.x()), std::abs(along.y()));
                    steps_ += std::isfinite(pixels) ? std::min(pixels, longest) + 1 : longest;
                }
            return;
        }
        // Each line's stroke has an edge along either side, as tall as the line and the pen, and a
        // join or cap of a few short edges at its end.
        Outline stroke(picture_);
        for (const QPolygonF& polygon : lines)
            for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
                stroke.edge(polygon[i], polygon[i + 1], width);
                stroke.edge(polygon[i], polygon[i + 1], width);
                stroke.join(polygon[i + 1], width);
            }
        steps_ += stroke.steps();
    }
    // The scan conversion's steps over one outline: the rows each edge spans, for every band it
    // crosses, every edge looked at once a band, and a step for each pixel the outline crosses.
    class Outline {
    public:
        explicit Outline(const QRectF& picture) : picture_(picture) {}
        void edge(QPointF from, QPointF to, double width)
        {
            ++edges_;
            const double top = std::min(from.y(), to.y()) - width / 2, bottom = std::max(from.y(), to.y()) + width / 2;
            const double rows = bottom - top + 1;
            if (!std::isfinite(rows + from.x() + to.x())) {
                // A point that is not a number spans the whole picture.
                add(picture_.top(), picture_.bottom(), picture_.height(), picture_.width(), true);
                return;
            }
            // An upright edge is walked within the band only.
            add(top, bottom, rows, std::min(std::abs(to.x() - from.x()) + width, picture_.width()), from.x() != to.x());
        }
        void join(QPointF at, double width)
        {
            constexpr int pieces = 8;
            for (int i = 0; i < pieces; ++i)
                edge(at, QPointF(at.x() + width / 2, at.y() + width / 2), 0);
        }
        double steps() const
        {
            if (!(lowest_ > highest_))
                return double(edges_);
            // The bands are as few as the pixels crossed allow, of one row at the least.
            const double rows = std::max(1.0, lowest_ - highest_);
            const double bands = std::clamp(std::max(rows / bandRows, crossed_ / bandCells), 1.0, rows);
            return tallness_ * bands / rows + spanned_ + crossed_ + bands * edges_;
        }

    private:
        // An edge outside the picture's rows is looked at and passed over.
        void add(double top, double bottom, double rows, double columns, bool slanting)
        {
            if (!(bottom >= picture_.top() && top <= picture_.bottom()))
                return;
            highest_ = std::min(highest_, std::max(top, picture_.top()));
            lowest_ = std::max(lowest_, std::min(bottom, picture_.bottom()));
            if (slanting)
                tallness_ += rows * rows;
            spanned_ += rows;
            crossed_ += rows + columns;
        }
        static constexpr double bandRows = 42, bandCells = 340;
        QRectF picture_;
        double highest_ = std::numeric_limits<double>::infinity(), lowest_ = -highest_;
        double tallness_ = 0, spanned_ = 0, crossed_ = 0, edges_ = 0;
    };
    QRectF picture_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    double pixels_ = 0, steps_ = 0;
};

// A picture of the given size, as far as a painter can tell, that is never allocated.
class CoverageDevice : public QPaintDevice {
public:
    explicit CoverageDevice(const QSize& size) : size_(size), engine_(QRectF(QPointF(0, 0), QSizeF(size))) {}
    ~CoverageDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    double pixels() const { return engine_.pixels(); }
    double steps() const { return engine_.steps(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // As a picture of the program's own: 32 bits a pixel, 96 dots an inch.
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return int(size_.width() * 25.4 / 96);
        case PdmHeightMM:
            return int(size_.height() * 25.4 / 96);
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 96;
        }
    }

private:
    QSize size_;
    mutable CoverageEngine engine_;
};

} // namespace

QImage renderMetafile(const QByteArray& data, bool enhanced, const QSize& fitInto)
{
    // The preview keeps to smaller limits and shows nothing for a file over them.
    const bool preview = fitInto.isValid();
    const MetafileCheck check = enhanced ? checkEnhancedMetafile(data, preview ? previewLimits : openingLimits)
                                         : checkWindowsMetafile(data, preview ? previewLimits : openingLimits);
    if (!check.tooComplex.isEmpty()) {
        if (preview)
            return QImage();
        throw EInvalidGraphic(check.tooComplex);
    }
    if (check.records.isEmpty())
        notMetafile();
    const QByteArray svg = enhanced ? emfToSvg(check.records) : wmfToSvg(check.records);
    if (svg.isEmpty())
        notMetafile();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        notMetafile();
    QRectF drawn = renderer.viewBoxF();
    if (drawn.isEmpty())
        drawn = QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize()));
    QSizeF size = drawn.size();
    if (!(size.width() >= 1 && size.height() >= 1))
        notMetafile();
    // A header may claim any extent; beyond the cap every extent is refused alike.
    const auto whole = [](double extent) { return qint64(std::min(extent, 1e9)); };
    refuseOversizedPicture(whole(size.width()), whole(size.height()));
    // Beyond 2^24 units a single-precision coordinate no longer tells one unit from the next, and the
    // painter can take minutes over one line there: no real drawing lies so far out.
    constexpr double farthest = 1 << 24;
    if (!(std::abs(drawn.left()) <= farthest && std::abs(drawn.top()) <= farthest && size.width() <= farthest &&
          size.height() <= farthest))
        throw EInvalidGraphic(
            tooComplexMetafile(QStringLiteral("son dessin s’étend au-delà de %1 unités").arg(1 << 24)));
    if (fitInto.isValid())
        size.scale(QSizeF(fitInto), Qt::KeepAspectRatio);
    const QSize pixels(std::max(1, int(size.width())), std::max(1, int(size.height())));
    // The drawing's own rectangle onto the whole picture, whatever size the document claims beside it:
    // a claimed size of nothing would map the drawing at an endless scale.
    renderer.setViewBox(drawn);
    const QRectF target(QPointF(0, 0), QSizeF(pixels));
    const MetafileLimits& limits = preview ? previewLimits : openingLimits;
    CoverageDevice coverage(pixels);
    {
        QPainter measuring(&coverage);
        renderer.render(&measuring, target);
    }
    if (coverage.pixels() > double(limits.paintedPixels)) {
        if (preview)
            return QImage();
        throw EInvalidGraphic(tooComplexMetafile(
            QStringLiteral("son dessin peint plus de %1 mégapixels").arg(limits.paintedPixels / 1'000'000)));
    }
    if (coverage.steps() > double(limits.scanSteps)) {
        if (preview)
            return QImage();
        throw EInvalidGraphic(tooComplexMetafile(
            QStringLiteral("son tracé demande plus de %1 millions de pas").arg(limits.scanSteps / 1'000'000)));
    }
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfResources(outOfMemoryText());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, target);
    painter.end();
    return image;
}
