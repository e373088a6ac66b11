#include <QCoreApplication>

#include <gtest/gtest.h>

// The end-to-end tests run on a throw-away X desktop (scripts/with-test-desktop.sh); the
// channel tests need an event loop of their own.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
