/*
 * Adds two font files to the application's font database once per process; later calls return at
 * once through the static flag.
 */
#include "Fonts.h"

#include <QFontDatabase>

void registerTahoma() {
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
}
