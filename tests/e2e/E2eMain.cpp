#include <QGuiApplication>

#include <gtest/gtest.h>

// The end-to-end tests run on a throw-away X desktop (scripts/with-test-desktop.sh); the
// channel tests need an event loop of their own, and the desktop's ports a display connection.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
