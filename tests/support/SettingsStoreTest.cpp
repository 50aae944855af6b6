/*
 * Each test gets a fresh temporary folder and a store over its settings file. makeStore destroys
 * the old store before it makes the next one, so the old store is gone before the new one opens
 * the same file.
 */
#include "SettingsStoreTest.h"

#include "cfgDM.h"

#include <QFile>

SettingsStoreTest::SettingsStoreTest() = default;
SettingsStoreTest::~SettingsStoreTest() = default;

void SettingsStoreTest::SetUp() {
    // A failed assertion here ends SetUp before any store exists, and the test body does not run.
    ASSERT_TRUE(dir.isValid());
    makeStore();
}

void SettingsStoreTest::TearDown() {
    store.reset();
}

void SettingsStoreTest::makeStore(const QStringList& arguments) {
    store.reset();
    store = std::make_unique<TcfgDMF>(path, arguments);
}

void SettingsStoreTest::writeFile(const QByteArray& bytes) const {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.flush());
}

QByteArray SettingsStoreTest::readFile() const {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
