#pragma once

#include <QByteArray>
#include <QString>

// What a metafile may hold before it is handed to a converter. The opening's limits come from what
// real files hold: a chart or a drawing of an office program has a few thousand records, states saved
// a few levels deep and pictures of a few megapixels; the preview's are smaller, so that selecting a
// file in the dialog stays cheap.
struct MetafileLimits {
    quint64 bytes;         // the records, up to the end-of-file record
    quint64 records;       // records of every kind
    int savedStates;       // states saved one inside another
    quint64 points;        // points of every line, polygon and curve
    quint64 bitmapPixels;  // pixels of every bitmap the file holds
    quint64 paintedPixels; // pixels of the picture the drawing calls cover, each call counted
    quint64 scanSteps;     // steps of the scan conversion of every outline the calls fill or stroke
};

constexpr MetafileLimits openingLimits{64 << 20, 30'000, 100, 500'000, 4'000'000, 4'000'000'000, 60'000'000};
constexpr MetafileLimits previewLimits{8 << 20, 5'000, 100, 200'000, 1'000'000, 100'000'000, 10'000'000};

// The outcome of checking a metafile's records.
struct MetafileCheck {
    // The bytes the converter may read: the records up to and including the end-of-file record.
    // Empty when the file is not a sound metafile.
    QByteArray records;
    // Set, in French, when the file is sound but holds more than the limits allow.
    QString tooComplex;
};

// Walks an enhanced metafile's records: the header's size and the file's size it gives against the
// file, every record inside it (at least 8 bytes, a multiple of 4) and large enough for what it says it
// holds, its objects inside the header's handle table, and a final end-of-file record. The records
// handed on end there, the header's sizes set to them.
MetafileCheck checkEnhancedMetafile(const QByteArray& data, const MetafileLimits& limits);

// The same for a Windows metafile, with or without its placeable header. The header's largest
// record is set to the largest the walk met, since the converter sizes its buffer from it.
MetafileCheck checkWindowsMetafile(const QByteArray& data, const MetafileLimits& limits);

// "Métafichier trop complexe : <limit>", the limit named in French.
QString tooComplexMetafile(const QString& limit);
