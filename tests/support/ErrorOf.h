#pragma once

#include "Exceptions.h"

#include <QString>

// The message of the E that f raises, or "<none>" when it raises nothing; any other exception goes on.
template <class E = Exception, class F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<none>");
}
