#pragma once

#include <vector>

#include <QString>
#include <QWidget>

// A status bar of panels of fixed widths; the last one runs to the right end.
class TStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    void addPanel(const QString& text, int width);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int i) const { return panels_.at(i).text; }
    void setPanelText(int i, const QString& text);
    int panelWidth(int i) const { return panels_.at(i).width; }
    // Where a panel starts and ends in the bar, the last one reaching the bar's right end.
    QRect panelRect(int i) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Panel {
        QString text;
        int width;
    };
    std::vector<Panel> panels_;
};
