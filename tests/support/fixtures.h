#pragma once

#include <memory>

#include <QDir>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "app/tform1.h"
#include "app/tform2.h"
#include "platform/prompter.h"

// A fresh main window with a scripted prompter installed for the test's lifetime.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPrompter(&prompter);
        form = std::make_unique<TForm1>();
    }
    void TearDown() override
    {
        form.reset();
        setPrompter(nullptr);
    }

    // Puts an image straight into the working picture, as an opened bitmap would be.
    void showImage(const QImage& image)
    {
        TBitmap bitmap;
        bitmap.setImage(image.convertToFormat(QImage::Format_RGB32));
        form->pic->setBitmap(&bitmap);
    }

    ScriptedPrompter prompter;
    std::unique_ptr<TForm1> form;
};

// A uniform image of one colour.
QImage uniformImage(int width, int height, QRgb colour);
// A temporary folder for the fixtures a test writes.
QString tempPath(QTemporaryDir& dir, const QString& name);
