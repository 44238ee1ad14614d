/*
 * Paints a row of text panels placed by adding up their widths, the last one stretched to the
 * bar's right end; adding or changing a panel schedules a repaint.
 */
#include "platform/controls/tstatusbar.h"

#include <QPainter>

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent) {}

void TStatusBar::addPanel(const QString& text, int width)
{
    panels_.push_back({text, width});
    update();
}

void TStatusBar::setPanelText(int i, const QString& text)
{
    panels_.at(i).text = text;
    update();
}

QRect TStatusBar::panelRect(int i) const
{
    int left = 0;
    for (int k = 0; k < i; ++k)
        left += panels_[k].width;
    // Widths 100, 50 and 80 in a bar of 400 put the last panel from 150 to 400; in a bar of 120
    // its width is held at 0.
    const bool last = i == panelCount() - 1;
    const int right = last ? QWidget::width() : left + panels_[i].width;
    return QRect(left, 0, std::max(right - left, 0), QWidget::height());
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    for (int i = 0; i < panelCount(); ++i) {
        const QRect r = panelRect(i).adjusted(0, 1, -2, -1);
        painter.setPen(palette().mid().color());
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setPen(palette().windowText().color());
        painter.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, panels_[i].text);
    }
}
