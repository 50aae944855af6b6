#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TcfgDMF;

// A fixture: a configuration store on a settings file of its own ("path") in a fresh folder, made before
// each test with a command line that holds no terminal-session switch.
class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest();
    ~SettingsStoreTest() override;

    void SetUp() override;
    void TearDown() override;

    // Makes the store anew on "path", with the given command line.
    void makeStore(const QStringList& arguments = {QStringLiteral("-x")});
    // The settings file written whole, or read (its bytes; "<unreadable>" when it cannot be read).
    void writeFile(const QByteArray& bytes) const;
    QByteArray readFile() const;

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Ordevo.properties"));
    std::unique_ptr<TcfgDMF> store;
};
