#pragma once

#include <QWidget>

#include "ui_form2.h"

// The help window: the steps of the work, read-only.
class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
};
