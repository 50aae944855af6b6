#pragma once

#include <QChar>
#include <QString>

// A sample text with <GS>, <FS>, <CR>, <LF>, <TAB> and <NUL> for the control characters.
inline QString T(const char* sample) {
    QString s = QString::fromUtf8(sample);
    s.replace(QStringLiteral("<GS>"), QChar(0x1D));
    s.replace(QStringLiteral("<FS>"), QChar(0x1C));
    s.replace(QStringLiteral("<CR>"), QChar(u'\r'));
    s.replace(QStringLiteral("<LF>"), QChar(u'\n'));
    s.replace(QStringLiteral("<TAB>"), QChar(u'\t'));
    s.replace(QStringLiteral("<NUL>"), QChar(0));
    return s;
}
