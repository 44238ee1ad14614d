#pragma once

// Application-wide start-up shared by the program and the tests: the title and the resources.
// Runs once; the windows call it too, so one built after a bare QApplication is complete.
void initApplication();

class QWidget;

// What both windows share: the layouts' font and the border icons of the system menu and minimise.
void applyWindowStyle(QWidget& window);
