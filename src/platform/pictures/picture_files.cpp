#include "platform/pictures/picture_files.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include "platform/base/exceptions.h"

bool morePixelsThan(qint64 width, qint64 height, qint64 limit)
{
    // Divided rather than multiplied: two claimed sides of 32 bits each overflow a product of 64.
    return width > 0 && height > 0 && width > limit / height;
}

void refuseOversizedPicture(qint64 width, qint64 height)
{
    if (morePixelsThan(width, height, maxPicturePixels))
        throw EInvalidGraphic(
            QStringLiteral(
                "Image trop grande (%1 × %2 pixels) : ce programme ouvre des images de %3 mégapixels au plus.")
                .arg(width)
                .arg(height)
                .arg(maxPicturePixels / 1'000'000));
}

void setUpPictureReaders()
{
    // Qt's own default would refuse pictures the program opens: a 32-bit image of the largest one.
    constexpr qint64 megabyte = qint64(1) << 20;
    QImageReader::setAllocationLimit(int((maxPicturePixels * 4 + megabyte - 1) / megabyte));
}

QImage readWithQt(QIODevice& device, const char* format)
{
    QImageReader reader(&device, format);
    // Only the named reader reads: another one guessed from the content would decode what none of our
    // checks of that format has seen (a GIF behind an icon's extension, its own size unchecked).
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false);
    if (const QSize size = reader.size(); size.isValid())
        refuseOversizedPicture(size.width(), size.height());
    return reader.read();
}

QImage readWithQt(const QByteArray& data, const char* format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return readWithQt(buffer, format);
}

namespace {

QString tooLargeReason()
{
    return QStringLiteral("Le fichier dépasse %1 Mo, la taille la plus grande qu’une image peut avoir.")
        .arg(maxPictureFileBytes >> 20);
}

QString notRegularReason()
{
    return QStringLiteral("Ce n’est pas un fichier ordinaire.");
}

} // namespace

QString openFailureReason(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        // A missing folder has a reason of its own, apart from a missing file.
        if (!QFileInfo(path).absoluteDir().exists())
            return QStringLiteral("Le chemin d’accès spécifié est introuvable.");
        return QStringLiteral("Le fichier spécifié est introuvable.");
    case ENOTDIR:
        return QStringLiteral("Le chemin d’accès spécifié est introuvable.");
    case EACCES:
    case EPERM:
    case EISDIR:
        return QStringLiteral("Accès refusé.");
    case ENAMETOOLONG:
        return QStringLiteral("Le nom de fichier ou l’extension est trop long.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Le système ne peut pas ouvrir le fichier.");
    case ETXTBSY:
    case EBUSY:
        return QStringLiteral(
            "Le processus ne peut pas accéder au fichier car ce fichier est utilisé par un autre processus.");
    case EIO:
        return QStringLiteral("Le périphérique ne reconnaît pas la commande.");
    case ELOOP:
        return QStringLiteral("Le nom de fichier ne peut pas être résolu par le système.");
    case ENXIO: // a socket, or a device without its hardware
    case ENODEV:
        return notRegularReason();
    case ENOMEM:
        return QStringLiteral("Mémoire insuffisante pour traiter cette commande.");
    case EOVERFLOW:
    case EFBIG:
        return tooLargeReason();
    case EAGAIN: // another process holds a lease or a lock on it
        return QStringLiteral(
            "Le processus ne peut pas accéder au fichier car un autre processus en a verrouillé une partie.");
    case EINVAL:
        return QStringLiteral("Paramètre incorrect.");
    default:
        // Every reason in French: the number is all an unforeseen one gives.
        return QStringLiteral("Erreur système %1.").arg(error);
    }
}

namespace {

[[noreturn]] void cannotOpen(const QString& path, const QString& reason)
{
    throw EFOpenError(QStringLiteral("Impossible d'ouvrir le fichier \"%1\". %2").arg(path, reason));
}

} // namespace

int openPictureFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Without blocking: a named pipe would otherwise hold the open until a writer comes.
    const int fd = name.isEmpty() ? -1 : ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        cannotOpen(path, openFailureReason(name.isEmpty() ? ENOENT : errno, path));
    struct stat info;
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = openFailureReason(errno, path);
    else if (S_ISDIR(info.st_mode))
        refusal = openFailureReason(EISDIR, path);
    else if (!S_ISREG(info.st_mode))
        refusal = notRegularReason();
    else if (info.st_size > maxPictureFileBytes)
        refusal = tooLargeReason();
    if (!refusal.isEmpty()) {
        ::close(fd);
        cannotOpen(path, refusal);
    }
    return fd;
}

QByteArray readPictureFile(const QString& path)
{
    const int fd = openPictureFile(path);
    struct stat info;
    QByteArray data;
    if (::fstat(fd, &info) == 0)
        data.reserve(qsizetype(info.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            throw EReadError(readErrorText());
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same cap.
        if (data.size() + n > maxPictureFileBytes) {
            ::close(fd);
            cannotOpen(path, tooLargeReason());
        }
        data.append(chunk, qsizetype(n));
    }
    ::close(fd);
    return data;
}
