#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "platform/controls/mouse.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/tbitmap.h"

// A picture control. It holds nothing, a bitmap of its own, or a graphic that is not a bitmap
// (a JPEG, an icon, a metafile), which it shows but whose canvas cannot be had. It reports the
// mouse events it is given as presses, moves, releases and clicks.
class TImage : public QWidget {
    Q_OBJECT

public:
    enum class Kind { None, Bitmap, Other };

    explicit TImage(QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // The picture's own bitmap, or nullptr when it holds none.
    TBitmap* bitmap() { return kind_ == Kind::Bitmap ? bitmap_.get() : nullptr; }

    // A new bitmap of its own, assigned from the given one (shared pixels until drawn on);
    // nullptr empties the picture.
    void setBitmap(const TBitmap* source);
    // A graphic that is not a bitmap: shown as given.
    void setGraphic(const QImage& shown);
    // A JPEG graphic whose header is read: it decodes when it is first drawn or asked for.
    void setGraphic(std::unique_ptr<TJPEGImage> jpeg);
    void clear();

    // The canvas rules: an empty picture first gets a white bitmap of the control's size;
    // a graphic that is not a bitmap raises EInvalidOperation.
    TCanvas* canvas();

    // Loads a file by its extension (jpg/jpeg, bmp, ico, emf, wmf); the picture changes only on success.
    void loadFromFile(const QString& path);

    // The picture's image as shown, for tests and screenshots.
    QImage shownImage() const;

signals:
    void mouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void mouseMove(TShiftState shift, int x, int y);
    void mouseUp(TMouseButton button, TShiftState shift, int x, int y);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takeBitmap(std::unique_ptr<TBitmap> bitmap);
    void press(const QMouseEvent& event, bool secondOfDouble);
    const QImage& graphic() const;

    Kind kind_ = Kind::None;
    std::unique_ptr<TBitmap> bitmap_;
    // Resolved on first use into graphic_, from const members too.
    mutable std::unique_ptr<TJPEGImage> jpeg_;
    mutable QImage graphic_;
    // A click is a left press and its release over the control; the press of a double click is none.
    bool clickPressed_ = false;
};
