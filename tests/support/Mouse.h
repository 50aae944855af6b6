#pragma once
// Mouse events as the window system delivers them: through the widget's window, so that Qt turns a second
// quick press into a double click and sends a release to the widget that got the press. pos is in the
// widget's coordinates and may lie outside it, within its window.
#include <QPoint>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mouse {

inline QWindow* windowOf(QWidget* widget) {
    return widget->window()->windowHandle();
}

inline QPoint inWindow(QWidget* widget, QPoint pos) {
    return widget->mapTo(widget->window(), pos);
}

inline void press(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(windowOf(widget), button, Qt::NoModifier, inWindow(widget, pos));
}

inline void release(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(windowOf(widget), button, Qt::NoModifier, inWindow(widget, pos));
}

inline void click(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(windowOf(widget), button, Qt::NoModifier, inWindow(widget, pos));
}

// Press, release, press, release at one moment: the second press arrives as a double click.
inline void doubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseDClick(windowOf(widget), button, Qt::NoModifier, inWindow(widget, pos));
}

} // namespace mouse
