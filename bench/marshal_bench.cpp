// UnmarshalStrings of 1,000 to 20,000 records, distinct names of ten characters and short values, into an
// empty list: one name lookup per record over the lines read so far. Floor: the same records cut apart
// and appended with Add, no lookup. Needs no database.
#include "BenchSupport.h"

#include "vdkStrUtils.h"

namespace {

const QChar kFS(0x1C);
const QChar kGS(0x1D);

QString records(int n) {
    QString data;
    for (int i = 0; i < n; ++i)
        data += QStringLiteral("key.%1").arg(i, 6, 10, QLatin1Char('0')) + kFS +
                QStringLiteral("value %1").arg(i) + kFS + kGS;
    return data;
}

// The records cut apart and appended, as the unmarshalling does without its lookups.
void bareUnmarshal(const QString& data, TStringList& list) {
    for (const QStringView record : QStringView(data).split(kGS, Qt::SkipEmptyParts)) {
        const qsizetype fs = record.indexOf(kFS);
        list.Add(record.first(fs).toString() + u'=' + record.mid(fs + 1).chopped(1).toString());
    }
}

int body(const QStringList& args) {
    const bench::Options options(args, {1000, 5000, 20000});
    std::printf("%-9s %12s %10s %10s %8s\n", "records", "unmarshal ms", "us/record", "floor ms", "ratio");
    for (const int n : options.sizes) {
        const QString data = records(n);
        const int runs = options.runsOf(n);
        int count = 0;
        const bench::Samples unmarshal = bench::measure(runs, 1, [&] {
            TStringList list;
            TvdkStrUtils::UnmarshalStrings(data, list);
            count = list.Count();
        });
        int floorCount = 0;
        const bench::Samples floor = bench::measure(runs, 1, [&] {
            TStringList list;
            bareUnmarshal(data, list);
            floorCount = list.Count();
        });
        if (count != n || floorCount != n) {
            std::fprintf(stderr, "%d records gave %d lines (floor %d)\n", n, count, floorCount);
            return 1;
        }
        std::printf("%-9d %12.2f %10.3f %10.2f %8.1f\n", n, unmarshal.median(), unmarshal.median() * 1000 / n,
                    floor.median(), floor.median() > 0 ? unmarshal.median() / floor.median() : 0.0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return bench::runMain(argc, argv, body);
}
