#include <QCoreApplication>
#include <gtest/gtest.h>

// Engine and file tests need an event loop (socket notifiers, timers) but no
// windowing system.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
