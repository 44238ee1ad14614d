#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

// The largest picture on every road, checked from its header before any decoding: 120 megapixels
// hold the frame of every camera (a 6000 x 4000 frame is 24).
constexpr qint64 maxPicturePixels = 120'000'000;

// The dialog's preview decodes a picture that can only be decoded whole up to 4 megapixels, so
// selecting any file in the dialog decodes at most 16 MB of pixels.
constexpr qint64 maxWholePreviewPixels = 4'000'000;

// Whether width x height is over limit, for any sides a header may claim; a side of 0 or less holds
// no pixel.
bool morePixelsThan(qint64 width, qint64 height, qint64 limit);

// Raises EInvalidGraphic naming the size when width x height is over maxPicturePixels.
void refuseOversizedPicture(qint64 width, qint64 height);

// Once at start-up: lets Qt's image readers allocate the largest picture the program opens.
void setUpPictureReaders();

// Qt's reader of the given format, and no other, over the bytes, the size its header gives checked before
// it reads; a null image when it cannot read them.
QImage readWithQt(const QByteArray& data, const char* format);
// The same over a device.
QImage readWithQt(QIODevice& device, const char* format);

// The largest picture file the program reads.
constexpr qint64 maxPictureFileBytes = qint64(512) << 20;

// Opens a picture file for reading, without blocking, and gives its descriptor. A file that cannot
// be opened raises EFOpenError "Impossible d'ouvrir le fichier "<path>". <reason>" with the reason
// in French; so do a file that is not a regular file and one larger than maxPictureFileBytes,
// each with its own reason.
int openPictureFile(const QString& path);

// Reads a whole picture file, opened as openPictureFile does.
QByteArray readPictureFile(const QString& path);

// The reason, in French, for an errno value met while opening the file at path.
QString openFailureReason(int error, const QString& path);
