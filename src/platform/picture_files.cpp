#include <QFile>
#include <QImageReader>

#include "platform/exceptions.h"
#include "platform/tbitmap.h"
#include "platform/timage.h"

// Placeholder loaders: the readers with the exact error texts replace these.
void TBitmap::loadFromFile(const QString& path)
{
    QImageReader reader(path, "bmp");
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic(QStringLiteral("Image bitmap incorrecte"));
    setImage(image);
}

void TImage::loadFromFile(const QString& path)
{
    auto own = std::make_unique<TBitmap>();
    own->loadFromFile(path);
    setBitmap(own.get());
}
