#pragma once

#include "Exceptions.h"

#include <QElapsedTimer>
#include <QString>
#include <utility>

// The message of the E that f raises, or "<none>" when it raises nothing; any other exception goes on.
template <class E = Exception, class F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}

// Seconds that f takes; its error as errorOf gives it, in error.
template <class E = Exception, class F> double secondsOf(F&& f, QString& error) {
    QElapsedTimer clock;
    clock.start();
    error = errorOf<E>(std::forward<F>(f));
    return clock.elapsed() / 1000.0;
}
