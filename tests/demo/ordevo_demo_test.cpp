// labels: e2e
// The demo program stops as the program does: a termination signal ends it, and it leaves neither its
// database server nor the Ordevo it started running.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The processes the given one has started and not yet reaped (each thread keeps its own list).
QList<int> childrenOf(qint64 pid) {
    // Reads /proc/<pid>/task/<tid>/children for every thread. A thread that ends between the
    // listing and the open is skipped.
    QList<int> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : f.readAll().split(' '))
            if (const int c = child.trimmed().toInt(); c > 0)
                children << c;
    }
    return children;
}

// The command line has a NUL between arguments, so startsWith(program) tests the first one. The
// result is empty once the process is gone.
QByteArray commandOf(int pid) {
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool running(int pid) {
    // Signal 0 only probes. Any error other than ESRCH (such as EPERM) still means the process
    // exists.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Polls every 50 ms. done is tested before the clock, so a condition that is already true returns
// at once.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TEST(DemoTest, ATerminationSignalEndsTheDemoWithItsServerAndTheProgram) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QByteArray program = QDir(folder.path()).filePath(QStringLiteral("Ordevo")).toLocal8Bit();
        QProcess demo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform is inherited by the Ordevo the demo starts, so no display is
        // needed.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        demo.setProcessEnvironment(env);
        demo.setProcessChannelMode(QProcess::MergedChannels);
        demo.start(QStringLiteral(ORDEVO_DEMO_BINARY), {QStringLiteral("--folder"), folder.path()});
        ASSERT_TRUE(demo.waitForStarted(10000));

        // Running once Ordevo is up beside the server.
        QByteArray output;
        QList<int> children;
        const bool up = waitFor(
            [&] {
                output += demo.readAll();
                children = childrenOf(demo.processId());
                return demo.state() == QProcess::NotRunning ||
                       std::any_of(children.begin(), children.end(),
                                   [&](int c) { return commandOf(c).startsWith(program); });
            },
            120000);
        ASSERT_TRUE(up && demo.state() == QProcess::Running) << output.constData();
        ASSERT_EQ(children.size(), 2) << output.constData(); // the server and the program

        // The signal goes to the demo only; ending the server and the program is left to it.
        ASSERT_EQ(::kill(pid_t(demo.processId()), sig), 0);
        const bool ended = demo.waitForFinished(20000);
        // The children are killed by force before the assertion fails, so a broken run leaves
        // nothing behind for the next signal.
        if (!ended)
            for (const int c : children)
                ::kill(c, SIGKILL);
        output += demo.readAll();
        ASSERT_TRUE(ended) << output.constData();
        // A handled signal means a normal exit with code 0, not death by the signal.
        EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(demo.exitCode(), 0) << output.constData();
        for (const int c : children)
            EXPECT_TRUE(waitFor([c] { return !running(c); }, 5000)) << c << " " << commandOf(c).constData();
    }
}

} // namespace
