// The Firebird client library, loaded by name at run time, and the conversion of values to and from
// the client's message buffers.
#include "FIBClient.h"

#include "FIBTestHooks.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace fibclient {

namespace {

__extension__ using Int128 = __int128;

const int kDaysFrom1858To1899 = 15018; // ISC dates count from 17 November 1858
const qint64 kMSecsPerDay = 86400000;

[[noreturn]] void truncation() {
    throw EFIBError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n"
                                   "-string right truncation"),
                    -802, 335544321);
}

TDateTime fromIsc(ISC_DATE date, ISC_TIME time) {
    return static_cast<double>(date - kDaysFrom1858To1899) +
           static_cast<double>(time) / (kMSecsPerDay * 10.0);
}

void toIsc(TDateTime v, ISC_DATE& date, ISC_TIME& time) {
    const qint64 total = std::llround(v * static_cast<double>(kMSecsPerDay));
    qint64 days = total / kMSecsPerDay;
    qint64 ms = total % kMSecsPerDay;
    if (ms < 0) {
        ms += kMSecsPerDay;
        --days;
    }
    date = static_cast<ISC_DATE>(days + kDaysFrom1858To1899);
    time = static_cast<ISC_TIME>(ms * 10);
}

// Exact decimal text ("-12.345") as an integer at the given scale (rounded half away from zero); false when
// it is no such number.
bool parseDecimal(const QString& text, int scale, qint64& out) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    Int128 v = 0;
    int digits = 0;
    int fracDigits = 0;
    int firstDropped = -1;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char16_t ch = t[i].unicode();
        if (ch == u'.' && !point) {
            point = true;
            continue;
        }
        if (ch < u'0' || ch > u'9')
            return false;
        ++digits;
        const int d = ch - u'0';
        if (!point) {
            v = v * 10 + d;
        } else if (fracDigits < -scale) {
            v = v * 10 + d;
            ++fracDigits;
        } else if (firstDropped < 0) {
            firstDropped = d;
        }
        if (v > (static_cast<Int128>(1) << 100))
            raiseOverflow();
    }
    if (digits == 0)
        return false;
    for (int k = fracDigits; k < -scale; ++k)
        v *= 10;
    if (firstDropped >= 5)
        v += 1;
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        raiseOverflow();
    out = static_cast<qint64>(v);
    return true;
}

// A value as an integer at the scale of a column.
qint64 scaledInteger(const TFIBValue& v, int scale) {
    switch (v.kind()) {
    case TFIBValue::kInt:
        return rescale(v.rawInt(), v.scale(), scale);
    case TFIBValue::kText: {
        qint64 r = 0;
        if (parseDecimal(v.AsString(), scale, r))
            return r;
        bool ok = false;
        const double d = v.AsString().trimmed().toDouble(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(v.AsString()));
        const double s = std::round(d * static_cast<double>(pow10i(-scale)));
        if (!std::isfinite(s) || std::fabs(s) > 9.2e18)
            raiseOverflow();
        return static_cast<qint64>(s);
    }
    default: {
        const double s = std::round(v.AsFloat() * static_cast<double>(pow10i(-scale)));
        if (!std::isfinite(s) || std::fabs(s) > 9.2e18)
            raiseOverflow();
        return static_cast<qint64>(s);
    }
    }
}

// Parameters as text: dates in the form the server reads back.
QByteArray textOf(const TFIBValue& v) {
    if (v.kind() == TFIBValue::kDateTime) {
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(v.AsDateTime(), y, mo, d, h, mi, s, ms);
        return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
            .arg(y, 4, 10, QLatin1Char('0'))
            .arg(mo, 2, 10, QLatin1Char('0'))
            .arg(d, 2, 10, QLatin1Char('0'))
            .arg(h, 2, 10, QLatin1Char('0'))
            .arg(mi, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'))
            .arg(ms, 3, 10, QLatin1Char('0'))
            .toUtf8();
    }
    return v.AsString().toUtf8();
}

QString decodeText(const char* p, unsigned len, unsigned charSet) {
    if (charSet == 1) // OCTETS
        return QString::fromLatin1(p, len);
    return QString::fromUtf8(p, len);
}

QString readBlob(Client* c, Link* link, fb::ITransaction* tra, ISC_QUAD id, unsigned charSet) {
    QByteArray data;
    fb::IBlob* blob = call(
        c, link, [&](fb::ThrowStatusWrapper& st) { return link->att->openBlob(&st, tra, &id, 0, nullptr); });
    // A blob that closed is released with it; one left open is released here.
    auto releaseOnFailure = qScopeGuard([blob] { blob->release(); });
    char buf[16384];
    for (;;) {
        unsigned got = 0;
        const int r = call(c, link, [&](fb::ThrowStatusWrapper& st) {
            return blob->getSegment(&st, sizeof buf, buf, &got);
        });
        if (r == fb::IStatus::RESULT_NO_DATA)
            break;
        data.append(buf, static_cast<qsizetype>(got));
    }
    call(c, link, [&](fb::ThrowStatusWrapper& st) { blob->close(&st); });
    releaseOnFailure.dismiss();
    return decodeText(data.constData(), static_cast<unsigned>(data.size()), charSet);
}

ISC_QUAD writeBlob(Client* c, Link* link, fb::ITransaction* tra, const QByteArray& data) {
    ISC_QUAD id{};
    fb::IBlob* blob = call(c, link, [&](fb::ThrowStatusWrapper& st) {
        return link->att->createBlob(&st, tra, &id, 0, nullptr);
    });
    auto releaseOnFailure = qScopeGuard([blob] { blob->release(); });
    for (qsizetype pos = 0; pos < data.size(); pos += 32768) {
        const unsigned n = static_cast<unsigned>(std::min<qsizetype>(32768, data.size() - pos));
        call(c, link, [&](fb::ThrowStatusWrapper& st) { blob->putSegment(&st, n, data.constData() + pos); });
    }
    call(c, link, [&](fb::ThrowStatusWrapper& st) { blob->close(&st); });
    releaseOnFailure.dismiss();
    return id;
}

// Frees a handle: end(status) closes, rolls back or frees it and releases it when that succeeds; when it
// fails, only the handle is left to release. Whether it succeeded.
template <class T, class End> bool endOrRelease(fb::CheckStatusWrapper& st, T* handle, End end) {
    st.init();
    end(handle);
    if (!(st.getState() & fb::IStatus::STATE_ERRORS))
        return true;
    handle->release();
    return false;
}

// The layer's threads besides its caller's. The watchdog sleeps until a call is armed or an attachment is
// handed over for detaching, then until the earliest deadline; what is still waiting then is aborted. Arming
// costs a lock, and a wake-up only when the watchdog was idle. The detaching thread, started by a hand-over
// when none runs, lets the attachments go one after the other and ends when none is left.
class Watchdog {
public:
    static Watchdog& instance() {
        static Watchdog* const dog = new Watchdog; // never destroyed: calls may run until the process ends
        return *dog;
    }

    void arm(Client* c, fb::IAttachment* att) {
        std::lock_guard lock(FMutex);
        // One slot, one status: calls from two threads would abort each other's attachments.
        if (FCaller == std::thread::id())
            FCaller = std::this_thread::get_id();
        else if (FCaller != std::this_thread::get_id())
            throw EFIBError(QStringLiteral("The database layer serves one thread only; it was called from "
                                           "another thread"));
        FClient = c;
        FAtt = att;
        FFired = false;
        FDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(kFIBAnswerTimeoutSeconds);
        wakeIfIdle();
    }

    // Whether the call was aborted.
    bool disarm() {
        std::lock_guard lock(FMutex);
        FAtt = nullptr;
        return FFired;
    }

    void detachLater(Client* c, Leftovers&& leftovers) {
        std::unique_lock lock(FMutex);
        if (!FDetaching) {
            // The last one has left its loop; joining it waits only for its return.
            if (FDetacher.joinable())
                FDetacher.join();
            try {
                FDetacher = quietThread([this] { detachAll(); });
            } catch (const std::system_error&) {
                // No thread to detach it: aborted here, so that every call on it fails at once.
                abort(c, leftovers.att);
                lock.unlock();
                if (!detach(c, leftovers))
                    ++FFailedDetaches;
                return;
            }
            FDetaching = true;
            if (!FAwaitedAtExit) {
                // Registered after the client library was loaded, so it runs before the library's clean-up.
                std::atexit([] { instance().awaitDetaches(); });
                FAwaitedAtExit = true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // A long queue is not waited on: what comes beyond it is aborted at once.
        const auto deadline =
            FDetaches.size() < kMaxDetaches ? now + std::chrono::seconds(kFIBAnswerTimeoutSeconds) : now;
        leftovers.att->addRef(); // the watchdog's, until the detach has ended
        FDetaches.push_back({c, std::move(leftovers), deadline, false});
        // Its deadline may come before the one the watchdog sleeps until.
        FIdle = false;
        FWake.notify_one();
    }

    size_t pendingDetaches() {
        std::lock_guard lock(FMutex);
        return FDetaches.size();
    }

    size_t failedDetaches() const { return FFailedDetaches; }

    void setDetachEndHook(std::function<void()> hook) {
        std::lock_guard lock(FMutex);
        std::swap(FDetachHook, hook); // the one replaced goes with the argument, outside the lock
    }

    void failNextThreadStart() { FThreadStartFails = true; }

private:
    // The detaches run one after the other; the first in the list is the one running.
    struct Detach {
        Client* client;
        Leftovers left;
        std::chrono::steady_clock::time_point deadline;
        bool aborted;
    };
    static constexpr size_t kMaxDetaches = 16;

    Watchdog() {
        FThread = quietThread([this] { run(); });
    }

    // Starts a thread of the layer that takes no signals: they are read where the program reads them. Raises
    // std::system_error as std::thread does when the system has no thread to spare; the caller's mask stays.
    template <class F> std::thread quietThread(F&& f) {
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        const auto restore = qScopeGuard([&old] { pthread_sigmask(SIG_SETMASK, &old, nullptr); });
        if (FThreadStartFails.exchange(false))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::forward<F>(f));
    }

    void wakeIfIdle() {
        if (FIdle) {
            FIdle = false;
            FWake.notify_one();
        }
    }

    // Under the lock, so the watch or the detach cannot end meanwhile; its reference holds the attachment
    // alive, also after a detach has just freed the caller's. The abort form returns at once, also when the
    // server is silent.
    static void abort(Client* c, fb::IAttachment* att) {
        c->cancelStatus->init();
        fb::CheckStatusWrapper st(c->cancelStatus);
        att->cancelOperation(&st, fb_cancel_abort);
    }

    void run() {
        std::unique_lock lock(FMutex);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::time_point> next;
            const auto due = [&](std::chrono::steady_clock::time_point deadline) {
                if (now >= deadline)
                    return true;
                if (!next || deadline < *next)
                    next = deadline;
                return false;
            };
            if (FAtt && !FFired && due(FDeadline)) {
                FFired = true;
                abort(FClient, FAtt);
            }
            for (Detach& d : FDetaches) {
                if (!d.aborted && due(d.deadline)) {
                    d.aborted = true;
                    abort(d.client, d.left.att);
                }
            }
            if (next) {
                FWake.wait_until(lock, *next);
            } else {
                FIdle = true;
                FWake.wait(lock, [this] { return !FIdle; });
            }
        }
    }

    // Runs while there is something to detach: a thread that has used the client and lives on until exit
    // trips up the leak checker's scan of thread-local memory.
    void detachAll() {
        std::unique_lock lock(FMutex);
        while (!FDetaches.empty()) {
            Detach& d = FDetaches.front();
            std::function<void()> hook = std::exchange(FDetachHook, nullptr);
            lock.unlock();
            const bool detached = detach(d.client, d.left);
            if (hook)
                hook();
            hook = nullptr; // what it owns may close a connection, which takes the lock
            lock.lock();
            // A failed detach leaves the client's connection to free: aborted first, that never waits.
            if (!detached) {
                ++FFailedDetaches;
                if (!d.aborted) {
                    d.aborted = true;
                    abort(d.client, d.left.att);
                }
            }
            fb::IAttachment* att = d.left.att;
            FDetaches.pop_front();
            att->release();
            FDone.notify_all();
        }
        FDetaching = false;
        FDone.notify_all();
    }

    // Lets everything of an attachment go, on a status of its own; whether the detach succeeded.
    static bool detach(Client* c, const Leftovers& left) {
        fb::IStatus* status = c->master->getStatus();
        const auto dispose = qScopeGuard([status] { status->dispose(); });
        fb::CheckStatusWrapper st(status);
        for (fb::IResultSet* rs : left.cursors)
            endOrRelease(st, rs, [&](fb::IResultSet* h) { h->close(&st); });
        for (fb::ITransaction* tra : left.transactions)
            endOrRelease(st, tra, [&](fb::ITransaction* h) { h->rollback(&st); });
        for (fb::IStatement* stmt : left.statements)
            endOrRelease(st, stmt, [&](fb::IStatement* h) { h->free(&st); });
        return endOrRelease(st, left.att, [&](fb::IAttachment* h) { h->detach(&st); });
    }

    // Every detach has a deadline, and an aborted one ends at once: the wait is bounded.
    void awaitDetaches() {
        std::unique_lock lock(FMutex);
        auto last = std::chrono::steady_clock::now();
        for (const Detach& d : FDetaches)
            last = std::max(last, d.deadline);
        if (FDone.wait_until(lock, last + std::chrono::seconds(kFIBExitGraceSeconds),
                             [this] { return !FDetaching; }) &&
            FDetacher.joinable())
            FDetacher.join();
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    Client* FClient = nullptr;
    fb::IAttachment* FAtt = nullptr;
    std::thread::id FCaller; // the thread of the first watched call
    std::chrono::steady_clock::time_point FDeadline;
    bool FFired = false;
    bool FIdle = false;
    std::list<Detach> FDetaches;
    std::condition_variable FDone;
    std::function<void()> FDetachHook;
    bool FDetaching = false; // the detaching thread is in its loop
    bool FAwaitedAtExit = false;
    std::atomic<size_t> FFailedDetaches = 0;
    std::atomic<bool> FThreadStartFails = false; // the tests' seam
    std::thread FThread;
    std::thread FDetacher;
};

} // namespace

qint64 pow10i(int n) {
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

qint64 rescale(qint64 v, int fromScale, int toScale) {
    const int shift = fromScale - toScale;
    if (shift >= 0) {
        const Int128 r = static_cast<Int128>(v) * pow10i(shift);
        if (r > std::numeric_limits<qint64>::max() || r < std::numeric_limits<qint64>::min())
            raiseOverflow();
        return static_cast<qint64>(r);
    }
    const qint64 d = pow10i(-shift);
    const qint64 q = v / d;
    const qint64 rest = v % d;
    if (2 * (rest < 0 ? -rest : rest) >= d)
        return v < 0 ? q - 1 : q + 1;
    return q;
}

void raiseOverflow() {
    throw EFIBError(QStringLiteral("arithmetic exception, numeric overflow, or string truncation"), -802,
                    335544321);
}

Watch::Watch(Client* c, Link* link) : FLink(link), FAtt(link ? link->att : nullptr) {
    if (!FAtt)
        return;
    Watchdog::instance().arm(c, FAtt);
    FAtt->addRef();
}

bool Watch::end() {
    if (!FAtt)
        return false;
    const bool aborted = Watchdog::instance().disarm();
    std::exchange(FAtt, nullptr)->release();
    if (!aborted)
        return false;
    FLink->abandoned = true;
    return true;
}

EFIBTimeout makeTimeout(Client* c, const fb::IStatus* status) {
    const EFIBError e = makeError(c, status);
    return EFIBTimeout(
        QStringLiteral("The database server has not answered for %1 seconds; the request was abandoned.\n%2")
            .arg(kFIBAnswerTimeoutSeconds)
            .arg(e.message()),
        e.SQLCode(), e.IBErrorCode());
}

fb::IAttachment* attach(Client* c, const char* databaseName, fb::IXpbBuilder* dpb) {
    QElapsedTimer clock;
    clock.start();
    try {
        return call(c, [&](fb::ThrowStatusWrapper& st) {
            return c->provider->attachDatabase(&st, databaseName, dpb->getBufferLength(&st),
                                               dpb->getBuffer(&st));
        });
    } catch (const EFIBError& e) {
        // The client's clock and this one may part by a little; a refusal comes back at once.
        if (clock.elapsed() < kFIBConnectTimeoutSeconds * 1000 - 100)
            throw;
        throw EFIBError(
            QStringLiteral("The database server has not answered within %1 seconds; the connection "
                           "was given up.\n%2")
                .arg(kFIBConnectTimeoutSeconds)
                .arg(e.message()),
            e.SQLCode(), e.IBErrorCode());
    }
}

Client* load(const QString& libraryName) {
    static auto* clients = new QHash<QString, Client*>; // kept to the end, like the libraries
    if (Client* c = clients->value(libraryName))
        return c;
    const QByteArray name = libraryName.toLocal8Bit();
    void* lib = dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        throw EFIBError(QStringLiteral("Cannot load the database client library \"%1\": %2")
                            .arg(libraryName, QString::fromLocal8Bit(dlerror())));
    using GetMaster = fb::IMaster* (*)();
    auto getMaster = reinterpret_cast<GetMaster>(dlsym(lib, "fb_get_master_interface"));
    if (!getMaster) {
        dlclose(lib);
        throw EFIBError(QStringLiteral("The library \"%1\" is not a Firebird 3 client: it lacks "
                                       "fb_get_master_interface")
                            .arg(libraryName));
    }
    // Never unloaded: the client keeps threads and global state of its own.
    auto* c = new Client;
    c->library = lib;
    c->master = getMaster();
    c->util = c->master->getUtilInterface();
    c->provider = c->master->getDispatcher();
    c->status = c->master->getStatus();
    c->cancelStatus = c->master->getStatus();
    c->sqlcode = reinterpret_cast<ISC_LONG (*)(const ISC_STATUS*)>(dlsym(lib, "isc_sqlcode"));
    clients->insert(libraryName, c);
    return c;
}

EFIBError makeError(Client* c, const fb::IStatus* status) {
    fb::IStatus* s = const_cast<fb::IStatus*>(status);
    char buf[4096];
    const unsigned n = c->util->formatStatus(buf, sizeof buf - 1, s);
    buf[std::min<unsigned>(n, sizeof buf - 1)] = '\0';
    QString text = QString::fromUtf8(buf).trimmed();
    const intptr_t* errors = s->getErrors();
    qint64 code = 0;
    if (errors && errors[0] == isc_arg_gds)
        code = errors[1];
    int sqlcode = 0;
    if (c->sqlcode && errors)
        sqlcode = c->sqlcode(errors);
    if (text.isEmpty())
        text = QStringLiteral("Database error %1").arg(code);
    return EFIBError(text, sqlcode, code);
}

bool losesConnection(const fb::IStatus* status) {
    const intptr_t* p = const_cast<fb::IStatus*>(status)->getErrors();
    while (p && *p != isc_arg_end) {
        if (p[0] == isc_arg_gds) {
            switch (p[1]) {
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_conn_lost:
            case isc_lost_db_connection:
            case isc_att_shutdown:
            case isc_shutdown:
            case isc_net_server_shutdown:
            case isc_bad_db_handle:
                return true;
            default:
                break;
            }
        }
        p += p[0] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

void Message::reset(Client* c, fb::IMessageMetadata* m) {
    release();
    meta = m;
    call(c, [&](fb::ThrowStatusWrapper& st) {
        const unsigned count = m->getCount(&st);
        columns.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            Column& col = columns[i];
            col.type = m->getType(&st, i) & ~1u;
            col.subType = m->getSubType(&st, i);
            col.scale = m->getScale(&st, i);
            col.length = m->getLength(&st, i);
            col.charSet = m->getCharSet(&st, i);
            col.offset = m->getOffset(&st, i);
            col.nullOffset = m->getNullOffset(&st, i);
        }
        buffer.assign(m->getMessageLength(&st), 0);
    });
}

void Message::release() {
    if (meta)
        meta->release();
    meta = nullptr;
    columns.clear();
    buffer.clear();
}

void readColumn(Client* c, Link* link, fb::ITransaction* tra, const Message& msg, size_t i,
                TFIBValue& value) {
    FetchedValue v(value);
    const Column& col = msg.columns[i];
    const unsigned char* base = msg.buffer.data();
    if (*reinterpret_cast<const short*>(base + col.nullOffset)) {
        v.assignNull();
        return;
    }
    const unsigned char* p = base + col.offset;
    switch (col.type) {
    case SQL_VARYING: {
        const unsigned short len = *reinterpret_cast<const unsigned short*>(p);
        v.assignText(decodeText(reinterpret_cast<const char*>(p + 2), len, col.charSet));
        break;
    }
    case SQL_TEXT: {
        unsigned len = col.length;
        while (len > 0 && p[len - 1] == ' ')
            --len;
        v.assignText(decodeText(reinterpret_cast<const char*>(p), len, col.charSet));
        break;
    }
    case SQL_SHORT:
        v.assignInt(*reinterpret_cast<const ISC_SHORT*>(p), col.scale);
        break;
    case SQL_LONG:
        v.assignInt(*reinterpret_cast<const ISC_LONG*>(p), col.scale);
        break;
    case SQL_INT64:
        v.assignInt(*reinterpret_cast<const ISC_INT64*>(p), col.scale);
        break;
    case SQL_FLOAT:
        v.assignFloat(*reinterpret_cast<const float*>(p));
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        v.assignFloat(*reinterpret_cast<const double*>(p));
        break;
    case SQL_TIMESTAMP: {
        const auto* ts = reinterpret_cast<const ISC_TIMESTAMP*>(p);
        v.assignDateTime(fromIsc(ts->timestamp_date, ts->timestamp_time), TFIBValue::dkTimestamp);
        break;
    }
    case SQL_TYPE_DATE:
        v.assignDateTime(fromIsc(*reinterpret_cast<const ISC_DATE*>(p), 0), TFIBValue::dkDate);
        break;
    case SQL_TYPE_TIME:
        v.assignDateTime(fromIsc(kDaysFrom1858To1899, *reinterpret_cast<const ISC_TIME*>(p)),
                         TFIBValue::dkTime);
        break;
    case SQL_BOOLEAN:
        v.assignInt(*p ? 1 : 0, 0);
        break;
    case SQL_BLOB:
        v.assignText(readBlob(c, link, tra, *reinterpret_cast<const ISC_QUAD*>(p),
                              col.subType == 1 ? col.charSet : 1));
        break;
    case SQL_NULL:
        v.assignNull();
        break;
    default:
        throw EFIBError(QStringLiteral("Unsupported column type %1").arg(col.type));
    }
}

void writeColumn(Client* c, Link* link, fb::ITransaction* tra, Message& msg, size_t i, const TFIBValue& v) {
    const Column& col = msg.columns[i];
    unsigned char* base = msg.buffer.data();
    short& nullFlag = *reinterpret_cast<short*>(base + col.nullOffset);
    if (v.IsNull()) {
        nullFlag = -1;
        return;
    }
    nullFlag = 0;
    unsigned char* p = base + col.offset;
    switch (col.type) {
    case SQL_VARYING: {
        const QByteArray t = textOf(v);
        if (static_cast<unsigned>(t.size()) > col.length)
            truncation();
        *reinterpret_cast<unsigned short*>(p) = static_cast<unsigned short>(t.size());
        std::memcpy(p + 2, t.constData(), static_cast<size_t>(t.size()));
        break;
    }
    case SQL_TEXT: {
        const QByteArray t = textOf(v);
        if (static_cast<unsigned>(t.size()) > col.length)
            truncation();
        std::memcpy(p, t.constData(), static_cast<size_t>(t.size()));
        std::memset(p + t.size(), ' ', col.length - static_cast<unsigned>(t.size()));
        break;
    }
    case SQL_SHORT: {
        const qint64 r = scaledInteger(v, col.scale);
        if (r < std::numeric_limits<ISC_SHORT>::min() || r > std::numeric_limits<ISC_SHORT>::max())
            raiseOverflow();
        *reinterpret_cast<ISC_SHORT*>(p) = static_cast<ISC_SHORT>(r);
        break;
    }
    case SQL_LONG: {
        const qint64 r = scaledInteger(v, col.scale);
        if (r < std::numeric_limits<ISC_LONG>::min() || r > std::numeric_limits<ISC_LONG>::max())
            raiseOverflow();
        *reinterpret_cast<ISC_LONG*>(p) = static_cast<ISC_LONG>(r);
        break;
    }
    case SQL_INT64:
        *reinterpret_cast<ISC_INT64*>(p) = scaledInteger(v, col.scale);
        break;
    case SQL_FLOAT:
        *reinterpret_cast<float*>(p) = static_cast<float>(v.AsFloat());
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        *reinterpret_cast<double*>(p) = v.AsFloat();
        break;
    case SQL_TIMESTAMP: {
        auto* ts = reinterpret_cast<ISC_TIMESTAMP*>(p);
        toIsc(v.AsDateTime(), ts->timestamp_date, ts->timestamp_time);
        break;
    }
    case SQL_TYPE_DATE: {
        ISC_TIME unused;
        toIsc(std::floor(v.AsDateTime()), *reinterpret_cast<ISC_DATE*>(p), unused);
        break;
    }
    case SQL_TYPE_TIME: {
        ISC_DATE unused;
        const TDateTime d = v.AsDateTime();
        toIsc(d - std::floor(d), unused, *reinterpret_cast<ISC_TIME*>(p));
        break;
    }
    case SQL_BOOLEAN: {
        bool b = false;
        if (v.kind() == TFIBValue::kText) {
            const QString t = v.AsString().trimmed().toLower();
            b = t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
        } else {
            b = v.AsFloat() != 0;
        }
        *p = b ? 1 : 0;
        break;
    }
    case SQL_BLOB:
        *reinterpret_cast<ISC_QUAD*>(p) = writeBlob(c, link, tra, textOf(v));
        break;
    case SQL_NULL:
        break;
    default:
        throw EFIBError(QStringLiteral("Unsupported parameter type %1").arg(col.type));
    }
}

} // namespace fibclient

void fibclient::detachLater(Client* c, Leftovers&& leftovers) {
    Watchdog::instance().detachLater(c, std::move(leftovers));
}

size_t fibtesting::pendingDetaches() {
    return fibclient::Watchdog::instance().pendingDetaches();
}

size_t fibtesting::failedDetaches() {
    return fibclient::Watchdog::instance().failedDetaches();
}

void fibtesting::failNextThreadStart() {
    fibclient::Watchdog::instance().failNextThreadStart();
}

void fibtesting::beforeNextDetachEnds(std::function<void()> hook) {
    fibclient::Watchdog::instance().setDetachEndHook(std::move(hook));
}
