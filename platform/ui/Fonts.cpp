#include "Fonts.h"

#include <QFontDatabase>

void registerTahoma() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only the regular face: the bold file of the fonts package draws at the regular stroke weight, and
    // with it registered Qt no longer emboldens the regular face for bold text.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
}
