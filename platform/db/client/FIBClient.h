#pragma once
// Inside the database layer only: the client library loaded at run time and its error texts.

#include "FIB.h"

#include <firebird/Interface.h>

#include <utility>
#include <vector>

namespace fibclient {

namespace fb = Firebird;

struct Client {
    void* library = nullptr;
    fb::IMaster* master = nullptr;
    fb::IUtil* util = nullptr;
    fb::IProvider* provider = nullptr;
    fb::IStatus* status = nullptr;       // one per library: the layer runs on one thread at a time
    fb::IStatus* cancelStatus = nullptr; // the watchdog's own
    ISC_LONG (*sqlcode)(const ISC_STATUS*) = nullptr;
};

// The client library of that name, loaded once and kept; raises EFIBError when it cannot be loaded.
Client* load(const QString& libraryName);

// The error of a failed call: the client's own text, SQLCODE and the first error code.
EFIBError makeError(Client* client, const fb::IStatus* status);

// 10 to the power n, for n from 0 to 18.
qint64 pow10i(int n);
// A whole number at one scale (-3: thousandths) as a whole number at another, rounded half away from zero;
// raises the server's numeric overflow error when it does not fit.
qint64 rescale(qint64 v, int fromScale, int toScale);
[[noreturn]] void raiseOverflow();

// An attachment as the watchdog sees it.
struct Link {
    fb::IAttachment* att = nullptr;
    bool abandoned = false; // a request went unanswered and was aborted: the attachment is dead
    bool lost = false;      // a call failed because the connection is gone (network error, shutdown)
};

// Whether a failed call's status tells that the connection of its attachment is gone.
bool losesConnection(const fb::IStatus* status);

// Marks a call on an attachment as waiting for the server, for the time it runs. The watchdog, a thread of
// its own, aborts the attachment (fb_cancel_abort) when the call waits longer than kFIBAnswerTimeoutSeconds;
// the call then fails at once with the client's network error. The watch holds a reference to the
// attachment until it ends, so an abort never reaches a freed one. It watches one call at a time: a watch
// begun on another thread than the first one's raises EFIBError.
class Watch {
public:
    Watch(Client* c, Link* link);
    ~Watch() { end(); }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    // Ends the watch; whether the watchdog aborted the call (the link is then marked abandoned).
    bool end();

private:
    Link* FLink;
    fb::IAttachment* FAtt; // referenced while armed
};

// What an attachment that nothing uses any more leaves behind: its open cursors, running transactions and
// prepared statements, closed, rolled back and freed in that order before the detach.
struct Leftovers {
    fb::IAttachment* att = nullptr;
    std::vector<fb::IResultSet*> cursors;
    std::vector<fb::ITransaction*> transactions;
    std::vector<fb::IStatement*> statements;
};

// Hands leftovers to the layer's detaching thread and returns at once: the caller never waits on the server
// to let a connection go. The watchdog aborts the attachment kFIBAnswerTimeoutSeconds after the hand-over
// when the server has not answered by then, and every handle is freed either way. Where no thread can be
// started to detach it, the attachment is aborted at once instead. At exit the process waits for the detaches
// still running until the last one's deadline and kFIBExitGraceSeconds more.
void detachLater(Client* c, Leftovers&& leftovers);

// The error of a call that the watchdog abandoned.
EFIBTimeout makeTimeout(Client* client, const fb::IStatus* status);

// Attaches with the parameters of dpb. An attach that fails at the connect bound (the server took the
// connection but never answered) says so before the client's own text.
fb::IAttachment* attach(Client* client, const char* databaseName, fb::IXpbBuilder* dpb);

// Runs f(status) and turns a failure of the client into EFIBError. For calls that never wait on a server.
template <class F> auto call(Client* c, F&& f) -> decltype(f(std::declval<fb::ThrowStatusWrapper&>())) {
    c->status->init();
    fb::ThrowStatusWrapper st(c->status);
    try {
        return f(st);
    } catch (const fb::FbException& e) {
        throw makeError(c, e.getStatus());
    }
}

// The same for a call that may wait on the server of link: bounded by the watchdog.
template <class F>
auto call(Client* c, Link* link, F&& f) -> decltype(f(std::declval<fb::ThrowStatusWrapper&>())) {
    c->status->init();
    fb::ThrowStatusWrapper st(c->status);
    Watch watch(c, link);
    try {
        return f(st);
    } catch (const fb::FbException& e) {
        if (watch.end())
            throw makeTimeout(c, e.getStatus());
        if (link && losesConnection(e.getStatus()))
            link->lost = true;
        throw makeError(c, e.getStatus());
    }
}

// One column of a message (input parameters or output row) as laid out in its buffer.
struct Column {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

struct Message {
    fb::IMessageMetadata* meta = nullptr;
    std::vector<Column> columns;
    std::vector<unsigned char> buffer;

    void reset(Client* c, fb::IMessageMetadata* m); // takes over m's reference
    void release();
};

// A value as readColumn fills it; the value's own setters are for parameters.
class FetchedValue {
public:
    explicit FetchedValue(TFIBValue& value) : FValue(value) {}
    void assignText(QString&& v) { FValue.assignText(std::move(v)); }
    void assignInt(qint64 v, int scale) { FValue.assignInt(v, scale); }
    void assignFloat(double v) { FValue.assignFloat(v); }
    void assignDateTime(TDateTime v, TFIBValue::DateKind dk) { FValue.assignDateTime(v, dk); }
    void assignNull() { FValue.assignNull(); }

private:
    TFIBValue& FValue;
};

// Reads column i of a fetched row into value (text blobs are read through link/tra).
void readColumn(Client* c, Link* link, fb::ITransaction* tra, const Message& msg, size_t i, TFIBValue& value);
// Writes v into column i of an input message, converted to the column's type.
void writeColumn(Client* c, Link* link, fb::ITransaction* tra, Message& msg, size_t i, const TFIBValue& v);

} // namespace fibclient
