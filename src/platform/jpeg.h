#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A JPEG picture: the file's bytes, decoded by libjpeg at the first request for the image.
// Colour files give 24-bit pixels as decoded; grey files 8-bit pixels over a palette of 236 grey
// levels (one-pass quantiser, Floyd-Steinberg). Failures raise EJPEG "Erreur JPEG #<libjpeg code>",
// four-component files EJPEG fourComponentsRefused and pictures over the pixel cap EInvalidGraphic,
// both at load.
class TJPEGImage {
public:
    TJPEGImage() = default;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Reads the whole file and its JPEG header; decoding waits for bitmap().
    void loadFromFile(const QString& path);
    void loadFromData(const QByteArray& data);

    // The decoded image, decoded once and then reused.
    const QImage& bitmap();

    int width() const { return width_; }
    int height() const { return height_; }

    // Colour files are reduced to at most 236 colours (two-pass quantiser) on a screen of 8 bits per
    // pixel or fewer. Unless set, read from the primary screen at the first decoding and kept.
    static void setPalettedScreen(bool paletted);
    static bool palettedScreen();

    // Limits against hostile files, beside the pixel cap checked at load: libjpeg's own working
    // memory and the number of scans a progressive file may hold.
    static constexpr long maxWorkingMemory = 512L << 20;
    static constexpr int maxScans = 1000;

    static constexpr const char* fourComponentsRefused =
        "Ce programme ne lit pas les images JPEG à quatre composantes (CMYK, YCCK).";

private:
    QByteArray data_;
    QImage decoded_;
    bool haveImage_ = false;
    int width_ = 0;
    int height_ = 0;
};

// The picture of a JPEG file reduced to fit box, for a preview: the header first, then a decoding
// at a reduced size (libjpeg's DCT scaling) read from the file. Raises as TJPEGImage does.
QImage jpegPreview(const QString& path, const QSize& box);
