#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"

int main(int argc, char** argv)
{
    // Widgets are real; without a display they render off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
