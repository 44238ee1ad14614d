#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Where the folder part of a path ends: its last "/", "\" or ":", or -1.
qsizetype lastFolderSeparator(const QString& path);

// The text from the last period after the last folder separator, the period included; empty when
// the file's name holds no period.
QString pictureExtension(const QString& path);

enum class PictureFormat { Bitmap, Jpeg, Icon, EnhancedMetafile, Metafile };

// The format the extension names, any case (bmp, jpg, jpeg, ico, emf, wmf). Any other extension
// raises EInvalidGraphic "Extension de fichier image inconnue (.<ext>)".
PictureFormat pictureFormat(const QString& path);

// The picture of a file reduced to fit box, for the dialog's preview: the header is checked first
// and the decoding runs at a reduced size where the format allows it. Raises as the loaders do.
QImage previewPicture(const QString& path, const QSize& box);
