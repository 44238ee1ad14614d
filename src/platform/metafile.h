#pragma once

#include <QByteArray>
#include <QImage>

// Renders an enhanced (.emf, through libemf2svg) or a Windows metafile (.wmf, through libwmf) to
// SVG and draws it with Qt SVG at its own size. A file either library refuses raises
// EInvalidGraphic "Métafichier incorrect".
QImage renderMetafile(const QByteArray& data, bool enhanced);
