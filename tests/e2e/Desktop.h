#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// Checks the condition until it holds, every tenth of a second with this process's events handled in
// between; false when the time ran out first. Waits on the program take this in place of fixed pauses.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// A virtual X display of the test's own (Xvfb), with key presses (xdotool) and screenshots (ImageMagick);
// with a window manager (openbox) where asked, else without one, as a kitchen screen that runs the program
// alone.
class Desktop {
public:
    explicit Desktop(QSize screen = QSize(1920, 1080), bool windowManager = false);
    ~Desktop();
    QString display() const { return FDisplay; }
    // The size of a window as the X server has it; empty when the window is unknown.
    QSize windowSize(qulonglong window);

    // Waits until a visible window whose title matches the pattern exists; its id, or 0.
    qulonglong waitForWindow(const QString& titlePattern, int timeoutMs = 20000);
    bool windowExists(const QString& titlePattern);
    // The visible windows whose title matches.
    QList<qulonglong> windows(const QString& titlePattern);
    // Waits until a visible window whose title matches has the keyboard focus, so that keys go to it;
    // its id, or 0.
    qulonglong waitForFocus(const QString& titlePattern, int timeoutMs = 20000);
    // Waits until no visible window's title matches.
    bool waitForNoWindow(const QString& titlePattern, int timeoutMs = 20000);
    // The window the given one is a transient of (WM_TRANSIENT_FOR), or 0.
    qulonglong transientFor(qulonglong window);
    // Asks the window manager to raise the window and give it the keyboard, as a click on it in a task bar.
    void activate(qulonglong window);
    // The window that has the keyboard focus, or 0.
    qulonglong focusedWindow();
    // xdotool key names ("1", "F2", "Escape", "Return").
    void key(const QString& name);
    void type(const QString& text);
    // A click of the left button at a point of the screen.
    void click(const QPoint& at);
    // Two clicks of the left button at a point of the screen, as quick as a double tap.
    void doubleClick(const QPoint& at);
    // Another program's window at the top left, titled as given, while the process returned runs.
    std::unique_ptr<QProcess> startOtherProgram(const QString& title);
    QImage screenshot();
    // Takes screenshots until one satisfies the condition or the time runs out; the last one taken.
    QImage waitForScreenshot(const std::function<bool(const QImage&)>& condition, int timeoutMs = 20000);

private:
    QString run(const QString& program, const QStringList& args, int timeoutMs = 15000);
    bool startWindowManager();
    QString FDisplay;
    std::unique_ptr<QProcess> FXvfb;
    std::unique_ptr<QProcess> FWindowManager;
};

// The built program, copied into a folder of its own so that its settings file and log are the test's.
class OrdevoProcess {
public:
    explicit OrdevoProcess(const Desktop& desktop);
    ~OrdevoProcess();
    QString folder() const { return FFolder; }
    QString settingsFile() const { return FFolder + QStringLiteral("/Ordevo.properties"); }
    QString logFile() const { return FFolder + QStringLiteral("/Ordevo.log"); }
    void writeSettings(const QString& text);
    QString readSettings() const;
    // The log's entries as text (UTF-16LE).
    QString readLog() const;
    // inChild, when given, runs in the new process just before it becomes the program (a limit, a user).
    void start(const std::function<void()>& inChild = {});
    bool running() const;
    // Waits for the end; the exit code, or -1 when it is still running.
    int waitForExit(int timeoutMs = 20000);
    // SIGTERM, as a system shutdown sends it.
    void terminate();
    void kill();

private:
    QString FFolder;
    QString FDisplay;
    std::unique_ptr<QProcess> FProcess;
};

// Cards on a screenshot: every card begins with its grey sequence-number band.
int countCards(const QImage& shot, int top = 90);
// Pixels of one colour below the top bar, and the rectangle around them (empty without any).
int countColour(const QImage& shot, QRgb colour, int top = 90);
QRect colourBounds(const QImage& shot, QRgb colour, int top = 90);
