// The new-ticket check, checkNewBons, over 10,000 real tickets (getBons of the monitor view; warnings after
// 10 and critical warnings after 20 minutes, so that the warning tests run and three in four tickets are
// warnings), sounds recorded instead of played. Two cases: the check of every second, where every ticket
// has been seen, and a check that finds every ticket new. Floor: the same decisions with the settings and
// the clock read once per check and three hash lookups per ticket.
#include "BenchSupport.h"

#include "FormatSettings.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "ifcobj.h"

#include <cmath>
#include <unordered_set>

namespace {

// What the check decides, done as cheaply as the decisions allow.
struct BareCheck {
    std::unordered_set<qint32> seen, warnings, criticals;

    // The number of sounds due.
    int run(const IInterfaceList& list) {
        const QString warningSetting = cfg::warningDuration.text();
        const QString criticalSetting = cfg::warningDurationCritical.text();
        const qint64 warningMinutes = warningSetting.isEmpty() ? -1 : warningSetting.toLongLong();
        const qint64 criticalMinutes = criticalSetting.isEmpty() ? -1 : criticalSetting.toLongLong();
        const qint64 now = std::llround(Now() * MSecsPerDay);
        bool newBon = false, newWarning = false, newCritical = false;
        for (const IInterfacePtr& item : *list) {
            std::shared_ptr<IBon> bon;
            castInterface(item, IBon::IID, bon);
            const qint32 id = bon->getId();
            const qint64 age = std::llabs(now - std::llround(bon->getBonStart() * MSecsPerDay)) / 60000;
            newBon |= seen.insert(id).second;
            if (warningMinutes >= 0 && age >= warningMinutes)
                newWarning |= warnings.insert(id).second;
            if (criticalMinutes >= 0 && age >= criticalMinutes)
                newCritical |= criticals.insert(id).second;
        }
        return int(newBon) + int(newWarning) + int(newCritical);
    }
};

// The cost of one call of f, in microseconds.
double microsecondsPerCall(const std::function<void()>& f) {
    const int calls = 100000;
    const bench::Samples s = bench::measure(5, 1, [&] {
        for (int i = 0; i < calls; ++i)
            f();
    });
    return 1000.0 * s.median() / calls;
}

int body(const QStringList& args) {
    const bench::Options options(args, {10000});
    double sink = 0;
    // The clock as the warning tests read it, twice a ticket.
    const double clockUs = microsecondsPerCall([&] { sink += Now(); });
    std::printf(
        "New-ticket check: TmonitorDMF::checkNewBons over the monitor view's tickets, sounds recorded\n");
    std::printf("warnings after 10, critical after 20 minutes; floor: settings and clock read once, three "
                "hash lookups a ticket\n\n");
    std::printf("%7s %9s %4s | %9s %9s %7s | %8s | %9s %9s | %6s | %10s %7s\n", "tickets", "case", "runs",
                "check ms", "us/tkt", "sounds", "Now() us", "floor ms", "us/tkt", "ratio", "warn tests",
                "us/tkt");
    int failures = 0;
    for (int n : options.sizes) {
        bench::Session session(n);
        bench::Session::set(cfg::soundNewBon, QStringLiteral("new_bon.wav"));
        bench::Session::set(cfg::soundNewWarning, QStringLiteral("new_warning.wav"));
        bench::Session::set(cfg::soundNewWarningCritical, QStringLiteral("new_warning_critical.wav"));
        const int runs = options.runsOf(n) * 10;
        const QString grill = QString::number(session.rows().grill);

        // Every ticket new: a first load that lists nothing, then a load of every ticket, which records
        // nothing by itself; the check after it finds them all.
        bench::Samples fresh;
        bench::Samples freshFloor;
        int freshSounds = 0;
        IInterfaceList list;
        const int freshRuns = std::max(1, options.runsOf(n));
        for (int r = 0; r < freshRuns; ++r) {
            TmonitorDMF::invalidate();
            bench::Session::set(cfg::selectedInvents, QString());
            TmonitorDMF::getBons(false, false, bsTime);
            bench::Session::set(cfg::selectedInvents, grill);
            list = TmonitorDMF::getBons(false, false, bsTime);
            session.sounds.count = 0;
            const double t0 = bench::nowMs();
            TmonitorDMF::checkNewBons(list);
            fresh.ms.push_back(bench::nowMs() - t0);
            freshSounds = session.sounds.count;
            BareCheck bare;
            const double t1 = bench::nowMs();
            bare.run(list);
            freshFloor.ms.push_back(bench::nowMs() - t1);
        }

        // The check of every second: every ticket seen before.
        session.sounds.count = 0;
        const bench::Samples steady = bench::measure(runs, 1, [&] { TmonitorDMF::checkNewBons(list); });
        const int steadySounds = session.sounds.count;
        BareCheck bare;
        bare.run(list);
        const bench::Samples steadyFloor = bench::measure(runs, 1, [&] { bare.run(list); });

        // The two warning tests alone, as the check asks them.
        int warned = 0;
        const bench::Samples tests = bench::measure(runs, 1, [&] {
            warned = 0;
            for (const IInterfacePtr& item : *list) {
                std::shared_ptr<IBon> bon;
                castInterface(item, IBon::IID, bon);
                warned += int(bon->isWarning()) + int(bon->isWarningCritical());
            }
        });

        if (list->Count() != n || freshSounds != 3 || steadySounds != 0 || warned == 0) {
            std::printf("unexpected: %d tickets listed of %d, %d sounds on the fresh check, %d on the steady "
                        "ones, %d warnings\n",
                        list->Count(), n, freshSounds, steadySounds, warned);
            ++failures;
        }
        const auto row = [&](const char* name, const bench::Samples& s, const bench::Samples& f, int sounds,
                             bool withTests) {
            const double ms = s.median();
            const double floorMs = f.median();
            std::printf("%7d %9s %4d | %9.3f %9.3f %7d | %8.3f | %9.3f %9.3f | %6.2f", n, name,
                        int(s.ms.size()), ms, 1000.0 * ms / n, sounds, clockUs, floorMs, 1000.0 * floorMs / n,
                        floorMs > 0 ? ms / floorMs : 0.0);
            if (withTests)
                std::printf(" | %10.3f %7.3f", tests.median(), 1000.0 * tests.median() / n);
            std::printf("\n");
        };
        row("all new", fresh, freshFloor, freshSounds, false);
        row("all seen", steady, steadyFloor, steadySounds, true);
        std::fflush(stdout);
    }

    // What one warning test is made of, per call, with the settings file the sessions above wrote.
    {
        bench::Session session(0);
        const QString key = cfg::warningDuration.key();
        const double setting = microsecondsPerCall([&] { sink += TcfgDMF::getCfgValue(key).size(); });
        const QString text = QStringLiteral("10");
        const double number = microsecondsPerCall([&] { sink += StrToInt(text); });
        QFile file(TcfgDMF::getPropertiesFileName());
        int lines = 0;
        if (file.open(QIODevice::ReadOnly))
            lines = int(file.readAll().count('\n'));
        std::printf("\none warning test, per call: Now() %.3f us, getCfgValue(\"warning_duration\") %.3f us "
                    "(settings file of %d lines), StrToInt %.3f us%s\n",
                    clockUs, setting, lines, number, sink == 0.5 ? " " : "");
    }
    std::printf(
        "\nall seen: the check of every second; all new: every ticket new to the check (sounds: kinds "
        "played).\nratio: check / floor (medians). warn tests: isWarning and isWarningCritical of "
        "every ticket, alone.\nNow() us: one read of the clock, which the warning tests make twice a "
        "ticket.\n");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
