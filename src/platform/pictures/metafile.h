#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Renders an enhanced (.emf, through libemf2svg) or a Windows metafile (.wmf, through libwmf) to
// SVG and draws it with Qt SVG at its own size. A file either library refuses raises
// EInvalidGraphic "Métafichier incorrect". Given a valid fitInto, draws it scaled to fit that box.
QImage renderMetafile(const QByteArray& data, bool enhanced, const QSize& fitInto = QSize());
