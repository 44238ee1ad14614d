#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// An icon file's first image; raises EInvalidGraphic "Icône incorrecte" when it holds none.
QImage decodeIcon(const QByteArray& data);

// An icon file's first image reduced to fit box, for a preview; a null image when the image claims
// more than maxWholePreviewPixels, since an icon can only be decoded whole.
QImage iconPreview(const QByteArray& data, const QSize& box);
