#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Reads a whole picture file. A file that cannot be opened raises EFOpenError
// "Impossible d'ouvrir le fichier "<path>". <reason>" with the system's reason in French.
QByteArray readPictureFile(const QString& path);

// The system's text, in French, for an errno value met while opening the file at path.
QString openFailureReason(int error, const QString& path);

// Where the folder part of a path ends: its last "/", "\" or ":", or -1.
qsizetype lastFolderSeparator(const QString& path);

// The text from the last period after the last folder separator, the period included; empty when
// the file's name holds no period.
QString pictureExtension(const QString& path);

// An icon file's first image; raises EInvalidGraphic "Icône incorrecte" when it holds none.
QImage decodeIcon(const QByteArray& data);

// Decodes a picture by its extension, any case (jpg, jpeg, bmp, ico, emf, wmf); isBitmap tells a BMP
// file. An unknown extension raises EInvalidGraphic "Extension de fichier image inconnue (.<ext>)".
QImage decodePicture(const QString& path, bool* isBitmap = nullptr);
