#pragma once

// Application-wide start-up shared by the program and the tests: the title and the resources.
// Runs once; the windows call it too, so one built after a bare QApplication is complete.
void initApplication();

class QWidget;

// What both windows share: the layouts' font, the border icons of the system menu and minimise, and
// no maximised state.
void applyWindowStyle(QWidget& window);
