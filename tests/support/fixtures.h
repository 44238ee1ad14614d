#pragma once

#include <memory>
#include <string>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QString>
#include <QTemporaryDir>

#include "app/tform1.h"
#include "app/tform2.h"
#include "support/scripted_prompter.h"

class TBitmap;

// A fresh main window with a scripted prompter installed for the test's lifetime.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<TForm1>(); }
    void TearDown() override { form.reset(); }

    // A row of a table that needs the window as it starts: the old one goes, its script with it.
    void freshWindow()
    {
        form.reset();
        prompter = ScriptedPrompter();
        form = std::make_unique<TForm1>();
    }

    // Puts an image straight into the working picture, as an opened bitmap would be.
    void showImage(const QImage& image)
    {
        TBitmap bitmap;
        bitmap.setImage(image.convertToFormat(QImage::Format_RGB32));
        form->pic->setBitmap(&bitmap);
    }

    // A mouse event handed to the picture, as Qt delivers it once it has picked the receiver
    // (QTest would move a point at 0,0 to the centre).
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
    {
        QMouseEvent e(type, QPointF(at), form->pic->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(form->pic, &e);
    }
    // A left-button drag over the picture: press, one move, release.
    void drag(QPoint from, QPoint to)
    {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    }

    ScriptedPrompter prompter;
    ScopedPrompter installed{prompter};
    std::unique_ptr<TForm1> form; // goes before the prompter is taken out
};

// A uniform image of one colour.
QImage uniformImage(int width, int height, QRgb colour);
// What an annotation must leave: `image` with `text` drawn at `corner` and the yellow leader line
// from `start` to `corner`, drawn by a 32-bit canvas of its own the way the routines draw, so the
// glyphs are the canvas font's whatever its face. The annotated bitmap's canvas writes white on a
// clear brush; the displayed picture's keeps its defaults, black on an opaque white box.
enum class AnnotationCanvas { Legend, Picture };
QImage annotatedImage(const QImage& image, AnnotationCanvas style, const QString& text, QPoint corner, QPoint start);
// A temporary folder for the fixtures a test writes.
QString tempPath(QTemporaryDir& dir, const QString& name);

// Where the logo drawn at start-up differs from the first 45 x 45 pixels of its resource, empty
// when it does not.
std::string logoMismatch(const TBitmap* logo);
