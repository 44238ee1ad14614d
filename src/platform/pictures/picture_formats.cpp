/*
 * Chooses a picture's reader from its file name alone and has it make the preview image. The
 * extension is cut from the path and mapped to a format, which decides the route: a JPEG is passed
 * on by path, metafiles and icons as bytes read whole, a bitmap as an open file. An unknown
 * extension throws before any file is opened.
 */
#include "platform/pictures/picture_formats.h"

#include <algorithm>

#include <unistd.h>

#include <QFile>

#include "platform/base/exceptions.h"
#include "platform/pictures/bmp.h"
#include "platform/pictures/icon.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/metafile.h"
#include "platform/pictures/picture_files.h"

qsizetype lastFolderSeparator(const QString& path)
{
    return std::max(
        {path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
}

QString pictureExtension(const QString& path)
{
    const qsizetype folder = lastFolderSeparator(path);
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A period in a folder name does not count: "a.b/c" has its period at 1 and separator at 3, so
    // the result is empty. With neither, both are -1 and it is empty too.
    return dot > folder ? path.mid(dot) : QString();
}

PictureFormat pictureFormat(const QString& path)
{
    // The lookup ignores the case; the message names the extension as the file name writes it.
    const QString written = pictureExtension(path).mid(1);
    const QString extension = written.toLower();
    if (extension == QLatin1String("bmp"))
        return PictureFormat::Bitmap;
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return PictureFormat::Jpeg;
    if (extension == QLatin1String("ico"))
        return PictureFormat::Icon;
    if (extension == QLatin1String("emf"))
        return PictureFormat::EnhancedMetafile;
    if (extension == QLatin1String("wmf"))
        return PictureFormat::Metafile;
    // A name without an extension also ends here, its message showing "(.)".
    throw EInvalidGraphic(QStringLiteral("Extension de fichier image inconnue (.%1)").arg(written));
}

QImage previewPicture(const QString& path, const QSize& box)
{
    const PictureFormat format = pictureFormat(path);
    if (format == PictureFormat::Jpeg)
        return jpegPreview(path, box);
    if (format == PictureFormat::EnhancedMetafile || format == PictureFormat::Metafile)
        return renderMetafile(readPictureFile(path), format == PictureFormat::EnhancedMetafile, box);
    if (format == PictureFormat::Icon)
        return iconPreview(readPictureFile(path), box);
    // Read from the file itself, so only the header and the reduced image are held.
    const int fd = openPictureFile(path);
    QFile file;
    // Once opened, the QFile owns the descriptor and closes it on leaving scope, after bmpPreview
    // has returned.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    return bmpPreview(file, box);
}
