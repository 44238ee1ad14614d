#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// A JPEG picture: the file's bytes, decoded by libjpeg at the first request for the image.
// Colour files give 24-bit pixels as decoded; grey files 8-bit pixels over a palette of 236 grey
// levels (one-pass quantiser, Floyd-Steinberg). Failures raise EJPEG "Erreur JPEG #<libjpeg code>",
// four-component files EJPEG fourComponentsRefused and pictures over the pixel cap EInvalidGraphic,
// both at load; files over the scan or memory limits below EJPEG naming the limit.
class TJPEGImage {
public:
    TJPEGImage() = default;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Reads the whole file and its JPEG header; decoding waits for bitmap(). A file larger than
    // spareMemory has its header judged first, so a file too large for its picture is not read.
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

    // Limits against hostile files, beside the pixel cap checked at load. Each scan of a progressive
    // file walks the whole picture again, whatever few bytes it holds: real files have about ten.
    static constexpr int maxScans = 32;
    // Beside the decoded picture, the file's bytes and libjpeg's working memory (the coefficients of a
    // progressive file, the colour quantiser's buffer) may take at most the picture's own size again
    // plus this.
    static constexpr qint64 spareMemory = qint64(200) << 20;
    // Markers, tables and the bytes between segments, which libjpeg reads one at a time: a few kilobytes
    // in a real file.
    static constexpr qint64 maxStructureBytes = qint64(1) << 20;

    static constexpr const char* fourComponentsRefused =
        "Ce programme ne lit pas les images JPEG à quatre composantes (CMYK, YCCK).";

private:
    QByteArray data_;
    QImage decoded_;
    bool haveImage_ = false;
    int width_ = 0;
    int height_ = 0;
};

// The picture of a JPEG file reduced to fit box, for a preview: its header, then a decoding at a
// reduced size (libjpeg's DCT scaling), in one reading of the file. Raises as TJPEGImage does; a null
// image when the decoding would need more than maxPreviewMemory or last beyond maxPreviewMilliseconds.
QImage jpegPreview(const QString& path, const QSize& box);
constexpr long maxPreviewMemory = 48L << 20;
constexpr int maxPreviewMilliseconds = 400;
