#include "platform/pictures/icon.h"

#include <cstdlib>
#include <utility>

#include <QtEndian>

#include "platform/base/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace {

// The size the first image of an icon file claims: its directory gives at most 256 x 256, the image
// itself, a PNG or a bitmap whose height counts the mask too, may claim any size.
std::pair<qint64, qint64> iconClaimedSize(const QByteArray& data)
{
    const auto inside = [&](qint64 at, qint64 bytes) { return at >= 0 && at + bytes <= data.size(); };
    if (!inside(6, 16))
        return {0, 0};
    const qint64 image = qFromLittleEndian<quint32>(data.constData() + 6 + 12);
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    if (inside(image, 24) && data.mid(image, 8) == png)
        return {qFromBigEndian<quint32>(data.constData() + image + 16),
                qFromBigEndian<quint32>(data.constData() + image + 20)};
    if (inside(image, 12))
        return {std::abs(qint64(qFromLittleEndian<qint32>(data.constData() + image + 4))),
                std::abs(qint64(qFromLittleEndian<qint32>(data.constData() + image + 8))) / 2};
    return {0, 0};
}

} // namespace

QImage decodeIcon(const QByteArray& data)
{
    const auto [width, height] = iconClaimedSize(data);
    refuseOversizedPicture(width, height);
    const QImage image = readWithQt(data, "ico");
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Icône incorrecte"));
    return image;
}

QImage iconPreview(const QByteArray& data, const QSize& box)
{
    const auto [width, height] = iconClaimedSize(data);
    if (morePixelsThan(width, height, maxWholePreviewPixels))
        return QImage();
    return decodeIcon(data).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
