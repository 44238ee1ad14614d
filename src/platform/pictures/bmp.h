#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

// Decodes the bytes of a BMP file. A file of 0 bytes gives an empty image. A file that is not a BMP
// file raises EInvalidGraphic "Image bitmap incorrecte"; one that ends before its header or its pixels
// are complete raises EReadError "Erreur de lecture du flux"; one whose header claims more pixels than
// the cap is refused before decoding. A pixel that run-length data skips reads as colour 0 of the table.
QImage decodeBmp(const QByteArray& data);

// The same for the BMP file at path, opened as openPictureFile opens it and read a piece at a time
// (the file is never held whole), its pixels in a large image when they are stored here. A file that
// cannot be opened raises what openPictureFile raises; one that cannot be read, or ends before
// the size it had when it was opened, EReadError; memory that runs out EOutOfResources.
QImage readBmpFile(const QString& path);

// The picture of a BMP file reduced to fit box, for a preview. An uncompressed file gives only the
// rows the preview samples, read from the device, so only they and the reduced image are held; a
// run-length file is decoded whole, up to a bounded size and amount of data. Null when the file
// cannot be read or is over those bounds; one over the pixel cap is refused.
QImage bmpPreview(QIODevice& file, const QSize& box);
