// Runs the program against a local demo: the private Firebird server of the tests, a configuration
// database and a point-of-sale database with sample tickets, and a settings file that points at them.
// New tickets keep arriving while the program runs. Options: --folder DIR (where the program copy, its
// settings and its log live; default ./demo-run), --quit-after SECONDS.
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "PosBuilder.h"
#include "TestServer.h"

#include "Application.h"
#include "Clock.h"
#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// A short sine tone as a 16-bit mono PCM WAV file.
void writeTone(const QString& path, double frequency, int milliseconds) {
    // The tone has 22050 samples per second. For example 250 ms gives 22050 * 250 / 1000 = 5512
    // samples, which is 11024 bytes of 16-bit data.
    const int rate = 22050;
    const int samples = rate * milliseconds / 1000;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        // A linear fade over the last rate / 50 = 441 samples (20 ms) makes the tone end at zero
        // instead of stopping mid-wave. For example, 220 samples before the end the factor is
        // about 0.5; earlier it is clamped to 1.
        const double fade = std::min(1.0, double(samples - i) / (rate / 50.0));
        // The peak is 9000, in a signed 16-bit range that reaches 32767.
        const qint16 v = qint16(9000 * fade * std::sin(2 * M_PI * frequency * i / rate));
        // WAV sample data is little-endian whatever the host byte order.
        qToLittleEndian(v, pcm.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size counts everything after it: "WAVE" (4), the fmt chunk (8 + 16), the data chunk
    // header (8) and the samples, hence 36 plus the data size.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // The fmt chunk is 16 bytes: format 1 (integer PCM), 1 channel, the rate, bytes per second
    // (rate * 2 for mono 16-bit), block align 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    QFile f(path);
    // When the file cannot be opened, no tone is written and nothing is reported.
    if (f.open(QIODevice::WriteOnly))
        f.write(wav);
}

// Ids that PosBuilder returned for the demo's invents, sales objects and stock, plus the waiter
// values, kept so tickets can refer to them.
struct Menu {
    int grill = 0, cold = 0, bar = 0;
    int hall = 0, terrace = 0;
    QStringList waiters;
    QList<int> grillItems, coldItems, barItems;
    int wellDone = 0, takeAway = 0, noOnion = 0, extraCheese = 0;
};

Menu makeMenu(PosBuilder& b) {
    Menu m;
    m.grill = b.invent(QStringLiteral("Grill"));
    m.cold = b.invent(QStringLiteral("Cold Kitchen"));
    m.bar = b.invent(QStringLiteral("Bar"));
    m.hall = b.salesObject(QStringLiteral("Main Hall"));
    m.terrace = b.salesObject(QStringLiteral("Terrace"));
    for (const char* w : {"Anna Petrova", "Marco Rossi", "Lena Novak"})
        m.waiters << b.waiter(QString::fromUtf8(w));
    for (const char* s : {"Beef Burger", "Grilled Salmon", "Pork Ribs", "Chicken Skewers", "Rib-eye Steak"})
        m.grillItems << b.stock(QString::fromUtf8(s));
    for (const char* s : {"Caesar Salad", "Greek Salad", "Carpaccio", "Shopska Salad"})
        m.coldItems << b.stock(QString::fromUtf8(s));
    for (const char* s : {"Lemonade", "Espresso", "Mojito", "Ayran"})
        m.barItems << b.stock(QString::fromUtf8(s));
    // The four items made with true as the second argument are the ones fillTicket attaches to
    // lines as modifiers.
    m.wellDone = b.stock(QStringLiteral("Well done"), true);
    m.takeAway = b.stock(QStringLiteral("Take away"), true);
    m.noOnion = b.stock(QStringLiteral("No onion"), true);
    m.extraCheese = b.stock(QStringLiteral("Extra cheese"), true);
    return m;
}

// Object, waiter and table are derived from n alone, so the same n always gives the same ticket.
// For example n = 5 goes to the hall, waiter 5 % 3 = 2, table 1 + 35 % 23 = 13.
int ticketAt(PosBuilder& b, const Menu& m, int n, int invent, double minutesAgo, int status = 0) {
    PosTicket t;
    t.invent = invent;
    t.object = n % 3 == 0 ? m.terrace : m.hall;
    t.waiter = m.waiters[n % m.waiters.size()];
    t.table = QString::number(1 + (n * 7) % 23);
    // Now() counts in days, so minutes are divided by 1440; 42 minutes ago is about 0.029 day
    // before now.
    t.start = Now() - minutesAgo / 1440.0;
    t.status = status;
    return b.ticket(t);
}

void fillTicket(PosBuilder& b, const Menu& m, int ticket, int invent, int n, bool someComplete) {
    // Items come from the ticket's own invent, so a bar ticket holds only bar items.
    const QList<int>& items = invent == m.grill ? m.grillItems : invent == m.cold ? m.coldItems : m.barItems;
    // A ticket gets 1 to 4 lines with quantities 1 to 3, taking items in turn from n. For example
    // n = 4 on the grill gives one line of grillItems[4], quantity 2, with "Well done" because n
    // is even.
    const int lines = 1 + n % 4;
    for (int i = 0; i < lines; ++i) {
        const int line = b.line(ticket, items[(n + i) % items.size()], 1 + (n + i) % 3);
        if (invent == m.grill && i == 0 && n % 2 == 0)
            b.modifier(line, m.wellDone);
        if (i == 1 && n % 3 == 1)
            b.modifier(line, m.takeAway);
        if (invent == m.cold && i == 0 && n % 2 == 1)
            b.modifier(line, m.noOnion);
        if (i == 0 && n % 5 == 2)
            b.modifier(line, m.extraCheese);
        // Completes only the first line, so the ticket is left partly done.
        if (someComplete && i == 0)
            b.complete(line);
    }
}

void seed(PosBuilder& b, const Menu& m) {
    // Ages in minutes, oldest first. n picks the invent: n % 3 == 2 gives the bar, otherwise even
    // n the grill and odd n the cold kitchen, so n = 0, 1, 2 give grill, cold, bar.
    const double ages[] = {42, 31, 24, 18, 14, 11, 9, 7, 5, 3, 2, 1};
    int n = 0;
    for (double age : ages) {
        const int invent = n % 3 == 2 ? m.bar : n % 2 == 0 ? m.grill : m.cold;
        const int t = ticketAt(b, m, n, invent, age);
        // Tickets n = 1, 5 and 9 start with their first line completed.
        fillTicket(b, m, t, invent, n, n % 4 == 1);
        ++n;
    }
    // A voided ticket and a finished one (shown in the history view).
    const int voided = ticketAt(b, m, n, m.grill, 16, -1);
    b.line(voided, m.grillItems[2], 0, 2, -1);
    ++n;
    // A ticket from 35 minutes ago whose lines are all completed.
    const int done = ticketAt(b, m, n, m.cold, 35);
    b.complete(b.line(done, m.coldItems[0], 2));
    b.complete(b.line(done, m.coldItems[1], 1));
}

} // namespace

int main(int argc, char** argv) {
    // Ended by SIGTERM, SIGINT or SIGHUP as the program is: the database client's own handlers would only
    // shut the connections down and leave the demo running.
    TApplication::blockTerminationSignals();
    // Line-buffered, so each progress line reaches a pipe at once; the e2e test reads this output
    // while the demo runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DefaultPort::instance(); // for the program it starts too
    QCoreApplication app(argc, argv);
    // Installed only once the application object exists, whose event loop the signals are to end.
    TApplication::quitOnTerminationSignals();
    QString folder = QDir::current().filePath(QStringLiteral("demo-run"));
    int quitAfter = 0;
    const QStringList args = app.arguments();
    // Options come in name-value pairs. Unknown names and a last option without a value are
    // skipped, and a non-number after --quit-after gives 0, which means no automatic quit.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder"))
            folder = args[i + 1];
        else if (args[i] == QLatin1String("--quit-after"))
            quitAfter = args[i + 1].toInt();
    }
    try {
        // The program binary is expected in ../bin, next to the directory of this demo binary.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Ordevo");
        if (!QFile::exists(program))
            throw Exception(QStringLiteral("The program is not built: ") + program);
        QDir().mkpath(folder);
        const QString copy = folder + QStringLiteral("/Ordevo");
        // QFile::copy does not overwrite, so a copy left by a former run is removed first.
        QFile::remove(copy);
        if (!QFile::copy(program, copy))
            throw Exception(QStringLiteral("Cannot copy the program to ") + copy);

        std::printf("Starting the demo database server...\n");
        TestServer& server = TestServer::instance();
        const QString dsn = server.createPosDatabase(QStringLiteral("demo"));
        // Held by pointer so the ticket timer can drop it and connect anew.
        auto feeder = std::make_unique<PosBuilder>(dsn);
        const Menu menu = makeMenu(*feeder);
        seed(*feeder, menu);
        server.resetConfig();
        ConfigBuilder cfg;
        cfg.database(QStringLiteral("demo"), dsn);
        cfg.posAccount();

        writeTone(folder + QStringLiteral("/Notification.wav"), 880, 250);
        writeTone(folder + QStringLiteral("/Warning.wav"), 660, 400);
        writeTone(folder + QStringLiteral("/error.wav"), 440, 600);
        QFile settings(folder + QStringLiteral("/Ordevo.properties"));
        if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Cannot write ") + settings.fileName());
        // QString::arg fills the lowest-numbered marker left, so all three %7 markers take the
        // last argument, the absolute folder. The sound paths then hold whatever the program's
        // working directory is.
        const QString lines =
            QStringLiteral("config=%1\r\nalias=demo\r\nselected_invents=%2,%3,%4\r\ngroup_modifiers=%5,%6\r\n"
                           "warning_duration=10\r\nwarning_duration_critical=20\r\nshow_object=1\r\n"
                           "column.width=200\r\nsound.new_bon=%7/Notification.wav\r\n"
                           "sound.new_warning=%7/Warning.wav\r\nsound.new_warning_critical=%7/error.wav\r\n")
                .arg(server.host())
                .arg(menu.grill)
                .arg(menu.cold)
                .arg(menu.bar)
                .arg(menu.wellDone)
                .arg(menu.takeAway)
                .arg(QDir(folder).absolutePath());
        settings.write(lines.toLocal8Bit());
        settings.close();

        QProcess ordevo;
        ordevo.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs in the folder, where Ordevo.properties was written and where the log goes.
        ordevo.setWorkingDirectory(folder);
        // When the program exits, the demo ends with the program's exit code. A process error,
        // such as a failed start, ends it with 1.
        QObject::connect(&ordevo, &QProcess::finished, &app, [&app](int code) { app.exit(code); });
        QObject::connect(&ordevo, &QProcess::errorOccurred, &app,
                         [&app](QProcess::ProcessError) { app.exit(1); });

        // A new ticket every 40 seconds keeps the board alive. A failed one is tried once more on a new
        // connection, as the one held may be gone with a restarted server.
        int n = 100;
        QTimer arrivals;
        QObject::connect(&arrivals, &QTimer::timeout, &app, [&] {
            // A failure drops the builder so the second attempt connects again. Only the second
            // failure is printed; n is then not advanced, so the next tick tries the same n.
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    if (!feeder)
                        feeder = std::make_unique<PosBuilder>(dsn);
                    const int invent = n % 3 == 2 ? menu.bar : n % 2 == 0 ? menu.grill : menu.cold;
                    fillTicket(*feeder, menu, ticketAt(*feeder, menu, n, invent, 0), invent, n, false);
                    ++n;
                    return;
                } catch (const std::exception& e) {
                    feeder.reset();
                    if (attempt > 0)
                        std::fprintf(stderr, "demo: %s\n", e.what());
                }
            }
        });
        // One new ticket every 40 seconds.
        arrivals.start(40000);
        if (quitAfter > 0)
            QTimer::singleShot(quitAfter * 1000, &ordevo, [&ordevo] { ordevo.terminate(); });

        std::printf("Ordevo runs from %s (settings: Ordevo.properties, log: Ordevo.log).\n",
                    qPrintable(folder));
        ordevo.start(copy, {});
        // Returns when the program has finished or the demo has received a termination signal.
        const int code = app.exec();
        // After a signal the program may still be running; it is asked to end and given 5 seconds,
        // so it is not left behind.
        if (ordevo.state() != QProcess::NotRunning) {
            ordevo.terminate();
            ordevo.waitForFinished(5000);
        }
        return code;
    } catch (const std::exception& e) {
        // Any failure before or around the run ends the demo with 1, after a message on stderr.
        std::fprintf(stderr, "demo: %s\n", e.what());
        return 1;
    }
}
