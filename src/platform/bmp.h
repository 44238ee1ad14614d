#pragma once

#include <QByteArray>
#include <QImage>

// Decodes the bytes of a BMP file. A file of 0 bytes gives an empty image. A file that is not a BMP
// file raises EInvalidGraphic "Image bitmap incorrecte"; one that ends before its header or its pixels
// are complete raises EReadError "Erreur de lecture du flux"; one whose header claims more pixels than
// the cap is refused before decoding.
QImage decodeBmp(const QByteArray& data);
