// The common main of every test program: the client's default port made private, an offscreen application
// object, then GoogleTest.
#include "Application.h"
#include "DefaultPort.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// A connection that reaches the stand-in default port and that the test did not take is a fault of the test.
class UnexpectedDefaultPortConnections : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const DefaultPort::Attempt& a : DefaultPort::instance().takeAttempts())
            ADD_FAILURE() << "A connection reached the default port: " << a.text().toStdString();
    }
};

} // namespace

int main(int argc, char** argv) {
    DefaultPort::instance();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedDefaultPortConnections);
    const int result = RUN_ALL_TESTS();
    return DefaultPort::instance().pendingAttempts() == 0 ? result : 1;
}
