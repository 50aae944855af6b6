/*
 * Runs a headless X desktop for end-to-end tests and drives it from outside. Desktop picks a free
 * display number, starts Xvfb there and, on request, openbox. It makes its queries and sends its
 * input through run(), which starts one short-lived xdotool or xprop client on that display and
 * returns its output. All the wait methods build on waitUntil, which polls a condition while still
 * handling Qt events. OrdevoProcess copies the program binary into a fresh temporary folder and
 * runs it on a desktop's display, with its settings and log in that folder; the pixel helpers at
 * the end read the screenshots Desktop takes.
 */
#include "Desktop.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <vector>

namespace {
void pause(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}

// This process's environment, for a program on the given display.
QProcessEnvironment onDisplay(const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}
} // namespace

// The condition is checked before the clock, so one that turns true at the deadline still counts.
// Each round lets Qt handle events for up to 20 ms, then sleeps 100 ms.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (condition())
            return true;
        if (t.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pause(100);
    }
}

Desktop::Desktop(QSize screen, bool windowManager) {
    // Up to 20 random display numbers are tried. A number whose socket or lock file exists belongs
    // to another server and is skipped.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // bounded(600) gives 0 to 599, so the displays range from :300 to :899.
        const int n = 300 + int(QRandomGenerator::global()->bounded(600));
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        FDisplay = QStringLiteral(":%1").arg(n);
        FXvfb = std::make_unique<QProcess>();
        FXvfb->start(QStringLiteral("Xvfb"),
                     {FDisplay, QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!FXvfb->waitForStarted(5000))
            throw Exception(QStringLiteral("Xvfb does not start"));
        // Ready when a client can talk to it (a loaded machine can take many seconds). Without -noreset the
        // server resets whenever its last client leaves, and a program connecting meanwhile is refused: the
        // polling clients of the tests come and go all the time.
        const bool ready = waitUntil(
            [&] {
                // Also true when Xvfb has died, so waiting stops early; the state check below
                // tells the two cases apart.
                return FXvfb->state() != QProcess::Running ||
                       (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                        !run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).isEmpty());
            },
            60000);
        if (ready && FXvfb->state() == QProcess::Running) {
            // A window manager that fails is not retried on another display: the server is stopped
            // and the constructor throws.
            if (!windowManager || startWindowManager())
                return;
            FXvfb->kill();
            FXvfb->waitForFinished(5000);
            throw Exception(QStringLiteral("the window manager does not start"));
        }
        // Xvfb died or did not answer within 60 s; it is stopped and another number is tried.
        FXvfb->kill();
        FXvfb->waitForFinished(5000);
    }
    throw Exception(QStringLiteral("no free X display for Xvfb"));
}

bool Desktop::startWindowManager() {
    FWindowManager = std::make_unique<QProcess>();
    FWindowManager->setProcessEnvironment(onDisplay(FDisplay));
    FWindowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // Ready once it has announced itself on the root window.
    const bool ready = FWindowManager->waitForStarted(5000) && waitUntil([&] {
                           return FWindowManager->state() != QProcess::Running ||
                                  run(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                      .contains(QStringLiteral("window id"));
                       }) &&
                       FWindowManager->state() == QProcess::Running;
    // Dropped on failure, so the destructor does not touch a dead process.
    if (!ready) {
        FWindowManager->kill();
        FWindowManager->waitForFinished(5000);
        FWindowManager.reset();
    }
    return ready;
}

Desktop::~Desktop() {
    // The window manager, a client of Xvfb, is stopped before the server.
    if (FWindowManager) {
        FWindowManager->terminate();
        FWindowManager->waitForFinished(5000);
    }
    if (FXvfb) {
        FXvfb->terminate();
        FXvfb->waitForFinished(5000);
    }
}

// Runs one client on this display and returns only its standard output. A client that outlasts
// timeoutMs is killed, and the result is then whatever it printed before, often nothing; callers
// treat empty output as failure.
QString Desktop::run(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(onDisplay(FDisplay));
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QList<qulonglong> Desktop::windows(const QString& titlePattern) {
    // xdotool prints decimal window ids, one per line, for visible windows whose name matches the
    // pattern.
    const QString out =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), titlePattern});
    QList<qulonglong> ids;
    for (const QString& id : out.split(u'\n', Qt::SkipEmptyParts))
        ids << id.toULongLong();
    return ids;
}

qulonglong Desktop::waitForWindow(const QString& titlePattern, int timeoutMs) {
    qulonglong id = 0;
    waitUntil(
        [&] {
            const QList<qulonglong> ids = windows(titlePattern);
            // When several windows match, the last id listed is taken. 0 means none yet, and it is
            // also the return value on timeout.
            id = ids.isEmpty() ? 0 : ids.last();
            return id != 0;
        },
        timeoutMs);
    return id;
}

bool Desktop::windowExists(const QString& titlePattern) {
    return !windows(titlePattern).isEmpty();
}

QSize Desktop::windowSize(qulonglong window) {
    // Lines such as "WIDTH=1024" and "HEIGHT=768".
    const QString out = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                        QStringLiteral("--shell"), QString::number(window)});
    // A dimension missing from the output stays -1, as in a default QSize.
    QSize size;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("WIDTH=")))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith(QStringLiteral("HEIGHT=")))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// The empty output of a failed query parses as 0, which callers read as no focused window.
qulonglong Desktop::focusedWindow() {
    // Without a focused window the server answers with PointerRoot, and xdotool fails.
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed().toULongLong();
}

qulonglong Desktop::transientFor(qulonglong window) {
    // "WM_TRANSIENT_FOR(WINDOW): window id # 0x200005"
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                      QStringLiteral("WM_TRANSIENT_FOR")});
    const qsizetype hash = out.indexOf(QStringLiteral("# 0x"));
    // Skips the four characters "# 0x" and reads the rest as hex, so "0x200005" gives 2097157.
    // Without the property the result is 0.
    return hash < 0 ? 0 : out.mid(hash + 4).trimmed().toULongLong(nullptr, 16);
}

void Desktop::activate(qulonglong window) {
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)});
    // Pauses after each action so the window manager and the program can react before the next
    // step.
    pause(150);
}

qulonglong Desktop::waitForFocus(const QString& titlePattern, int timeoutMs) {
    qulonglong id = 0;
    waitUntil(
        [&] {
            const qulonglong focused = focusedWindow();
            // Only a focused window that also matches the pattern counts, so focus on any other
            // window keeps the wait going.
            id = focused != 0 && windows(titlePattern).contains(focused) ? focused : 0;
            return id != 0;
        },
        timeoutMs);
    return id;
}

bool Desktop::waitForNoWindow(const QString& titlePattern, int timeoutMs) {
    return waitUntil([&] { return !windowExists(titlePattern); }, timeoutMs);
}

void Desktop::key(const QString& name) {
    // 60 ms between key events.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), name});
    pause(150);
}

void Desktop::type(const QString& text) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), text});
    pause(150);
}

void Desktop::click(const QPoint& at) {
    // Moves the pointer and clicks button 1 in one xdotool call.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    pause(150);
}

void Desktop::doubleClick(const QPoint& at) {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
         QStringLiteral("80"), QStringLiteral("1")});
    pause(150);
}

std::unique_ptr<QProcess> Desktop::startOtherProgram(const QString& title) {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(onDisplay(FDisplay));
    // A 300x120 xmessage at 20,20 gives another window that can take the focus. Its title must
    // match exactly, hence the anchors. The caller owns the process, and QProcess kills it when
    // destroyed.
    p->start(QStringLiteral("xmessage"),
             {QStringLiteral("-title"), title, QStringLiteral("-geometry"), QStringLiteral("300x120+20+20"),
              QStringLiteral("Another program")});
    if (!p->waitForStarted(5000) || waitForWindow(QStringLiteral("^%1$").arg(title)) == 0)
        throw Exception(QStringLiteral("the other program does not start"));
    return p;
}

QImage Desktop::screenshot() {
    QProcess p;
    p.setProcessEnvironment(onDisplay(FDisplay));
    // Captures the whole root window as PNG on standard output.
    p.start(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    p.waitForFinished(20000);
    QImage img;
    img.loadFromData(p.readAllStandardOutput(), "PNG");
    // Converted to RGB32 so the pixel helpers can read each scanline as QRgb values. A failed
    // capture gives a null image.
    return img.convertToFormat(QImage::Format_RGB32);
}

QImage Desktop::waitForScreenshot(const std::function<bool(const QImage&)>& condition, int timeoutMs) {
    QImage shot;
    // Returns the last shot even when the condition never held, so the caller can still test or
    // keep it.
    waitUntil(
        [&] {
            shot = screenshot();
            return condition(shot);
        },
        timeoutMs);
    return shot;
}

OrdevoProcess::OrdevoProcess(const Desktop& desktop) : FDisplay(desktop.display()) {
    // The process id and a random hex number keep the folders of parallel test processes apart.
    FFolder = QDir::tempPath() + QStringLiteral("/ordevo-e2e-%1-%2")
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->generate(), 0, 16);
    QDir().mkpath(FFolder);
    const QString copy = FFolder + QStringLiteral("/Ordevo");
    // ORDEVO_BINARY comes from the build. The copy runs from this folder, next to its settings and
    // log.
    if (!QFile::copy(QStringLiteral(ORDEVO_BINARY), copy))
        throw Exception(QStringLiteral("cannot copy the program"));
}

OrdevoProcess::~OrdevoProcess() {
    // Stops the program before deleting its folder, settings and log included.
    kill();
    QDir(FFolder).removeRecursively();
}

void OrdevoProcess::writeSettings(const QString& text) {
    QFile f(settingsFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("cannot write the settings file"));
    f.write(text.toLocal8Bit());
}

QString OrdevoProcess::readSettings() const {
    QFile f(settingsFile());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}

QString OrdevoProcess::readLog() const {
    QFile f(logFile());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    // The log is read as UTF-16: each two bytes make one code unit, and an odd last byte is
    // dropped.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

void OrdevoProcess::start(const std::function<void()>& inChild) {
    FProcess = std::make_unique<QProcess>();
    // inChild runs in the child process before the program image starts.
    if (inChild)
        FProcess->setChildProcessModifier(inChild);
    QProcessEnvironment env = onDisplay(FDisplay);
    // Forces the X11 platform on this desktop's display, whatever platform the test itself uses.
    // SESSION_MANAGER is removed so the program does not inherit one from the tests' environment.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
    FProcess->setProcessEnvironment(env);
    FProcess->setWorkingDirectory(FFolder);
    // The program's output goes straight into the test's own output.
    FProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    FProcess->start(FFolder + QStringLiteral("/Ordevo"), {});
    if (!FProcess->waitForStarted(10000))
        throw Exception(QStringLiteral("the program does not start"));
}

bool OrdevoProcess::running() const {
    return FProcess && FProcess->state() == QProcess::Running;
}

int OrdevoProcess::waitForExit(int timeoutMs) {
    if (!FProcess)
        return -1;
    // Returns -1 when the program never started or is still running at the timeout, -2 after a
    // crash, and otherwise the exit code. A process that has already exited answers at once.
    if (FProcess->state() != QProcess::NotRunning && !FProcess->waitForFinished(timeoutMs))
        return -1;
    return FProcess->exitStatus() == QProcess::NormalExit ? FProcess->exitCode() : -2;
}

void OrdevoProcess::terminate() {
    // Only sends the request; waitForExit shows the outcome.
    if (FProcess)
        FProcess->terminate();
}

void OrdevoProcess::kill() {
    if (FProcess && FProcess->state() != QProcess::NotRunning) {
        // The program gets up to 5 seconds to end after the request, then it is killed.
        FProcess->terminate();
        if (!FProcess->waitForFinished(5000)) {
            FProcess->kill();
            FProcess->waitForFinished(5000);
        }
    }
}

// Expects a 32-bit image such as screenshot() returns. Alpha is ignored, since only the low 24
// bits are compared, and rows above top are skipped.
int countColour(const QImage& shot, QRgb colour, int top) {
    int n = 0;
    for (int y = top; y < shot.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    }
    return n;
}

QRect colourBounds(const QImage& shot, QRgb colour, int top) {
    QRect bounds;
    for (int y = top; y < shot.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF))
                bounds |= QRect(x, y, 1, 1);
    }
    return bounds;
}

int countCards(const QImage& shot, int top) {
    // Each band's left edge is a straight vertical run as high as the band; the digits inside it only
    // make shorter, ragged edges. Count the edges that reach the full band height.
    const QRgb band = qRgb(128, 128, 128) & 0xFFFFFF;
    // A run counts only if its first row has 60 band pixels to its right, so narrow grey pieces
    // are left out.
    const int minRun = 60;
    auto isBand = [&](int x, int y) {
        return x >= 0 && x < shot.width() && y >= top && y < shot.height() &&
               (reinterpret_cast<const QRgb*>(shot.constScanLine(y))[x] & 0xFFFFFF) == band;
    };
    auto isEdge = [&](int x, int y) { return isBand(x, y) && !isBand(x - 1, y); };
    std::vector<int> lengths;
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = top; y < shot.height(); ++y) {
            // Runs are measured only from the top pixel of each edge run.
            if (!isEdge(x, y) || isEdge(x, y - 1))
                continue;
            bool wide = true;
            for (int i = 0; i < minRun && wide; ++i)
                wide = isBand(x + i, y);
            int len = 0;
            // The run length is measured downward along the same column.
            while (isEdge(x, y + len))
                ++len;
            if (wide)
                lengths.push_back(len);
        }
    }
    const int tallest = lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    // Counts runs that are at least 85% of the tallest, using integer arithmetic. With a tallest
    // of 200, a run of 170 counts and an edge of 30 does not; no edges at all gives 0.
    return int(
        std::count_if(lengths.begin(), lengths.end(), [&](int len) { return len * 100 >= tallest * 85; }));
}
