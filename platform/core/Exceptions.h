#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The error model of the program: every failure is an Exception with a text message.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The silent abort: a cancellation by the user; every top-level handler lets it pass without a word.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Conversion of text to a number or a date failed.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A list index out of range.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A variant could not be read as asked.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// A file could not be created, opened, read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void Abort();

// The platform's wording of a failed whole-number conversion: "'abc' is not a valid integer value".
[[noreturn]] void raiseInvalidInteger(const QString& text);
// The platform's wording of a failed floating-point conversion: "'abc' is not a valid floating point value".
[[noreturn]] void raiseInvalidFloat(const QString& text);
