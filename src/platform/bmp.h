#pragma once

#include <cstddef>

#include <QByteArray>
#include <QImage>

// Decodes the bytes of a BMP file. A file of 0 bytes gives an empty image. A file that is not a BMP
// file raises EInvalidGraphic "Image bitmap incorrecte"; one that ends before its header or its pixels
// are complete raises EReadError "Erreur de lecture du flux".
QImage decodeBmp(const QByteArray& data);

// The largest decoded picture a file may ask for (bytes of 32-bit pixels).
constexpr std::size_t maxPictureBytes = std::size_t(1) << 30;
