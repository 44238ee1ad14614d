#include "platform/metafile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include "platform/exceptions.h"
#include "platform/picture_files.h"

namespace {

[[noreturn]] void notMetafile()
{
    throw EInvalidGraphic(QStringLiteral("Métafichier incorrect"));
}

quint32 littleEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// libwmf sizes its record buffer from the header's largest record before reading any: a header
// claiming a record larger than the file itself would have it ask for gigabytes.
bool plausibleWmfHeader(const QByteArray& data)
{
    const qsizetype header = littleEndian(data, 0, 4) == 0x9AC6CDD7u ? 22 : 0;
    if (data.size() < header + 18)
        return false;
    const quint32 headerWords = littleEndian(data, header + 2, 2);
    const quint64 largestRecordBytes = quint64(littleEndian(data, header + 12, 4)) * 2;
    return headerWords == 9 && largestRecordBytes <= quint64(data.size());
}

// The converter trusts the offsets inside the records: a header whose description lies outside it,
// or a record that runs past the file, would have it read beyond the data.
bool plausibleEmf(const QByteArray& data)
{
    // The smallest enhanced metafile is its header record with the " EMF" signature at offset 40.
    if (data.size() < 88 || std::memcmp(data.constData() + 40, " EMF", 4) != 0 || littleEndian(data, 0, 4) != 1)
        return false;
    const quint64 headerSize = littleEndian(data, 4, 4);
    if (headerSize < 88 || headerSize > quint64(data.size()))
        return false;
    const quint64 descriptionChars = littleEndian(data, 64, 4), descriptionAt = littleEndian(data, 68, 4);
    if (descriptionChars > 0 && (descriptionAt < 88 || descriptionAt + 2 * descriptionChars > headerSize))
        return false;
    for (quint64 at = 0; at + 8 <= quint64(data.size());) {
        const quint64 size = littleEndian(data, qsizetype(at + 4), 4);
        if (size < 8 || size % 4 != 0 || at + size > quint64(data.size()))
            return false;
        at += size;
    }
    return true;
}

QByteArray emfToSvg(const QByteArray& data)
{
    if (!plausibleEmf(data))
        notMetafile();
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = true;
    char* svg = nullptr;
    size_t length = 0;
    QByteArray copy = data;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &svg, &length, &options);
    QByteArray result = ok && svg ? QByteArray(svg, qsizetype(length)) : QByteArray();
    std::free(svg);
    return result;
}

QByteArray wmfToSvg(const QByteArray& data)
{
    if (data.size() < 4 || !plausibleWmfHeader(data))
        notMetafile();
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
    QByteArray copy = data;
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

} // namespace

QImage renderMetafile(const QByteArray& data, bool enhanced, const QSize& fitInto)
{
    const QByteArray svg = enhanced ? emfToSvg(data) : wmfToSvg(data);
    if (svg.isEmpty())
        notMetafile();
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        notMetafile();
    QSizeF size = renderer.viewBoxF().size();
    if (size.isEmpty())
        size = renderer.defaultSize();
    if (!(size.width() >= 1 && size.height() >= 1))
        notMetafile();
    // A header may claim any extent; beyond the cap every extent is refused alike.
    const auto whole = [](double extent) { return qint64(std::min(extent, 1e9)); };
    refuseOversizedPicture(whole(size.width()), whole(size.height()));
    if (fitInto.isValid())
        size.scale(QSizeF(fitInto), Qt::KeepAspectRatio);
    QImage image(QSize(std::max(1, int(size.width())), std::max(1, int(size.height()))), QImage::Format_RGB32);
    if (image.isNull())
        throw EOutOfResources(outOfMemoryText());
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}
