/*
 * Makes single-colour images and file paths inside a temporary folder for the tests.
 */
#include <gtest/gtest.h>

#include "support/fixtures.h"

QImage uniformImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString tempPath(QTemporaryDir& dir, const QString& name)
{
    return dir.filePath(name);
}
