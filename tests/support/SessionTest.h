#pragma once

#include "Application.h"
#include "TicketSession.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// A fixture: a ticket session per test, and in FErrors the errors that reach the application's exception
// handler meanwhile (instead of its message box).
class SessionTest : public ::testing::Test {
protected:
    // selectedInvents: as for TicketSession.
    explicit SessionTest(const QString& selectedInvents = QString()) : FSelectedInvents(selectedInvents) {}

    void SetUp() override {
        FSession = std::make_unique<TicketSession>(FSelectedInvents);
        TApplication::setExceptionHandler([this](const Exception& e) { FErrors << e.message(); });
    }
    void TearDown() override {
        TApplication::setExceptionHandler({});
        FSession.reset();
    }
    PosBuilder& pos() { return FSession->pos(); }

    std::unique_ptr<TicketSession> FSession;
    QStringList FErrors;

private:
    QString FSelectedInvents;
};
