/*
 * Defines the exception constructor, which keeps the message both as a QString and as UTF-8 bytes
 * for what(), and the throwing helpers.
 */
#include "Exceptions.h"

Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

void Abort() {
    throw EAbort();
}

void raiseInvalidInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

void raiseInvalidFloat(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}
