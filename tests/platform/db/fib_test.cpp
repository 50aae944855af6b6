// labels: db
#include "ConfigBuilder.h"
#include "DefaultPort.h"
#include "ErrorOf.h"
#include "FIB.h"
#include "FIBTestHooks.h"
#include "PosBuilder.h"
#include "PrintQString.h"
#include "SilentListener.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

// An open attachment with its transaction, as SYSDBA or as the point-of-sale account.
struct Session {
    // The transaction is declared after the database it is bound to, so it is built after it and
    // destroyed before it.
    TpFIBDatabase db;
    TpFIBTransaction tr{&db};

    // With pos set the point-of-sale account signs in, otherwise SYSDBA; the constructor opens at
    // once, so a Session is either attached or its constructor throws.
    explicit Session(const QString& connectionString, bool pos = false) {
        TestServer& s = TestServer::instance();
        db.DatabaseName = connectionString;
        db.UserName = pos ? s.posUser() : s.sysdbaUser();
        db.Password = pos ? s.posPassword() : s.sysdbaPassword();
        db.Open();
    }

    // The first column of the first row, as text.
    QString scalar(const QString& sql) {
        // Runs in a transaction of its own that ends in a rollback, so reading a value changes
        // nothing; an empty result gives "<no row>" instead of throwing.
        TpFIBQuery q(&db, &tr);
        q.setSQL(sql);
        tr.StartTransaction();
        q.ExecQuery();
        const QString r = q.Eof() ? QStringLiteral("<no row>") : q.Fields(0).AsString();
        q.Close();
        tr.Rollback();
        return r;
    }
};

// Seconds until every connection let go has been detached and freed; a negative number when that took longer
// than limit seconds.
double secondsUntilDetached(double limit) {
    // Polls the count of pending detaches every 20 ms; callers require a result of at least zero
    // before a step, so detaches left over from earlier steps are not mistaken for the one under
    // test.
    QElapsedTimer t;
    t.start();
    while (fibtesting::pendingDetaches() != 0) {
        if (t.elapsed() > limit * 1000)
            return -1;
        QThread::msleep(20);
    }
    return t.elapsed() / 1000.0;
}

class FibTest : public ::testing::Test {
protected:
    // Each test of this fixture gets a point-of-sale database of its own from the shared test
    // server.
    void SetUp() override { pos = TestServer::instance().createPosDatabase(); }
    QString pos;
};

} // namespace

TEST_F(FibTest, CyrillicTextInWin1251ColumnsRoundTripsThroughUtf8) {
    const QString name = QStringLiteral("Шницель по-виенски «Ёж»");
    PosBuilder b(pos);
    const int id = b.stock(name);
    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select stock_name, octet_length(stock_name) as bytes, "
                            "(select rdb$character_set_name from rdb$database) as cs "
                            "from stock where id_stock = :id and stock_name = :name"));
    q.ParamByName(QStringLiteral("id")).setAsInteger(id);
    // The name is bound as a parameter as well, so the server compares the converted text and a
    // wrong conversion would return no row.
    q.ParamByName(QStringLiteral("name")).setAsString(name);
    s.tr.StartTransaction();
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName(QStringLiteral("STOCK_NAME")).AsString(), name);
    // Stored as one byte a character: the column really is WIN1251.
    EXPECT_EQ(q.FieldByName(QStringLiteral("bytes")).AsInteger(), name.size());
    // The character set is read from the database itself, not from the connection's settings.
    EXPECT_EQ(q.FieldByName(QStringLiteral("cs")).AsString(), QStringLiteral("WIN1251"));
    q.Close();
    s.tr.Rollback();
}

TEST_F(FibTest, ScaledNumericReadsAsFloatTextAndInteger) {
    PosBuilder b(pos);
    const int stock = b.stock(QStringLiteral("Burger"));
    const int t = b.ticket();
    struct Case {
        double post;
        double asFloat;
        const char* text;
        int asInt;
    } cases[] = {{2, 2.0, "2", 2},
                 {2.5, 2.5, "2.5", 3},
                 {-0.125, -0.125, "-0.125", 0},
                 {0.001, 0.001, "0.001", 0},
                 {1234.56, 1234.56, "1234.56", 1235}};
    // The lines are read back in id order, which is the order of these cases.
    for (const Case& c : cases)
        b.line(t, stock, c.post);
    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(
        QStringLiteral("select qty_post from smetka_line where id_smetka_bon = :t order by id_smetka_line"));
    q.ParamByName(QStringLiteral("t")).setAsInteger(t);
    s.tr.StartTransaction();
    q.ExecQuery();
    for (const Case& c : cases) {
        ASSERT_FALSE(q.Eof());
        const TFIBField& f = q.FieldByName(QStringLiteral("QTY_POST"));
        // The expected integers round to nearest, 2.5 going up to 3, 1234.56 to 1235 and -0.125 to
        // 0; the text drops trailing zeros of the scale.
        EXPECT_DOUBLE_EQ(f.AsFloat(), c.asFloat) << c.text;
        EXPECT_EQ(f.AsString(), QString::fromLatin1(c.text));
        EXPECT_EQ(f.AsInteger(), c.asInt) << c.text;
        q.Next();
    }
    EXPECT_TRUE(q.Eof());
    q.Close();
    s.tr.Rollback();

    // Decimal text and whole numbers as parameters of a scaled column.
    TpFIBQuery ins(&s.db, &s.tr);
    // Scale 3 rounds text with four decimals: "1.2346" is kept as 1235 thousandths and reads as
    // "1.235".
    ins.setSQL(QStringLiteral("select cast(:v as numeric(15,3)) from rdb$database"));
    s.tr.StartTransaction();
    ins.ParamByName(QStringLiteral("v")).setAsString(QStringLiteral("1.2346"));
    ins.ExecQuery();
    EXPECT_EQ(ins.Fields(0).AsString(), QStringLiteral("1.235"));
    ins.ParamByName(QStringLiteral("v")).setAsInteger(7);
    ins.ExecQuery();
    // An integer parameter is scaled by the column: 7 becomes the raw value 7 times 1000, that is
    // 7000.
    EXPECT_EQ(ins.Fields(0).rawInt(), 7000);
    s.tr.Rollback();
}

TEST_F(FibTest, NullsReadAsEmptyAndZeroAndBindAsNull) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral(
        "select cast(null as varchar(10)) t, cast(null as integer) i, cast(null as numeric(15,3)) n, "
        "cast(null as timestamp) d, coalesce(cast(:p as integer), -1) p from rdb$database"));
    // setNull binds SQL NULL, so coalesce answers -1.
    q.ParamByName(QStringLiteral("p")).setNull();
    s.tr.StartTransaction();
    q.ExecQuery();
    // The first four columns are nulls of four types; each reads as empty text, 0 and 0.0 rather
    // than failing.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(q.Fields(i).IsNull());
        EXPECT_EQ(q.Fields(i).AsString(), QString());
        EXPECT_EQ(q.Fields(i).AsInteger(), 0);
        EXPECT_EQ(q.Fields(i).AsFloat(), 0.0);
    }
    // A null timestamp reads as TDateTime 0, the day 1899-12-30.
    EXPECT_EQ(q.Fields(3).AsDateTime(), 0.0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("P")).AsInteger(), -1);
    s.tr.Rollback();
}

TEST_F(FibTest, ParametersByNameRepeatedAndNotInsideLiteralsOrComments) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select cast(:A as integer) + cast(:a as integer) as twice, ':A' as lit, \":B\" "
                            "as \":B\" /* :C */ -- :D\n"
                            "from (select 1 as \":B\" from rdb$database) where cast(:b as integer) = 5"));
    // Parameter names match without case: :A and :a are one parameter set to 20, and :b is the B
    // given 5; the literal, the quoted identifier and both comments hold none.
    q.ParamByName(QStringLiteral("a")).setAsInteger(20);
    q.ParamByName(QStringLiteral("B")).setAsInteger(5);
    EXPECT_NE(errorOf<EFIBError>([&] { q.ParamByName(QStringLiteral("C")); }), "<none>");
    EXPECT_NE(errorOf<EFIBError>([&] { q.ParamByName(QStringLiteral("D")); }), "<none>");
    s.tr.StartTransaction();
    q.ExecQuery();
    ASSERT_FALSE(q.Eof());
    // Both placeholders take the one value: 20 + 20.
    EXPECT_EQ(q.FieldByName(QStringLiteral("TWICE")).AsInteger(), 40);
    EXPECT_EQ(q.FieldByName(QStringLiteral("lit")).AsString(), QStringLiteral(":A"));
    EXPECT_EQ(q.FieldByName(QStringLiteral(":B")).AsInteger(), 1);

    // Executed again with new values: the statement is not prepared again.
    q.ParamByName(QStringLiteral("A")).setAsInteger(1);
    q.ExecQuery();
    // With A at 1, the sum is 1 + 1 = 2.
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    // B at 6 makes the where clause false, so no row comes back.
    q.ParamByName(QStringLiteral("B")).setAsInteger(6);
    q.ExecQuery();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.prepareCount(), 1u);
    q.Close();
    s.tr.Rollback();
}

TEST_F(FibTest, MacrosAreReplacedBeforePreparingAndPrepareAgainWhenTheirTextChanges) {
    PosBuilder b(pos);
    const int grill = b.invent(QStringLiteral("Grill"));
    const int bar = b.invent(QStringLiteral("Bar"));
    b.invent(QStringLiteral("Cellar"));
    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select invent_name from invent I where id_invent in (@INVENTS) "
                            "order by @ORDER I.ID_INVENT"));
    s.tr.StartTransaction();
    auto names = [&] {
        QStringList r;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            r << q.Fields(0).AsString();
        q.Close();
        return r;
    };
    // The macro's text is put into the statement before it is prepared; -1 matches no invent, so
    // Grill and Bar remain, in id order.
    q.setMacro(QStringLiteral("INVENTS"), QStringLiteral("-1,%1,%2").arg(grill).arg(bar));
    EXPECT_EQ(names(), QStringList({"Grill", "Bar"})); // "@ORDER" never given: empty
    EXPECT_EQ(names(), QStringList({"Grill", "Bar"}));
    // Unchanged macro text reuses the prepared statement.
    EXPECT_EQ(q.prepareCount(), 1u);
    // Macro names match without case: "order" sets @ORDER, ordering by name first so Bar precedes
    // Grill; the new text forces a second prepare.
    q.setMacro(QStringLiteral("order"), QStringLiteral("I.INVENT_NAME,"));
    EXPECT_EQ(names(), QStringList({"Bar", "Grill"}));
    EXPECT_EQ(q.prepareCount(), 2u);
    // Reached through the parameters too, as the component pack allows.
    q.ParamByName(QStringLiteral("INVENTS")).setAsString(QStringLiteral("-1"));
    EXPECT_EQ(names(), QStringList());
    // Changed later through a reference kept from before; then a new value of the same text prepares nothing.
    TFIBParam& invents = q.ParamByName(QStringLiteral("INVENTS"));
    // setAsInteger gives the macro the text of the number, which the string below repeats exactly.
    invents.setAsInteger(grill);
    EXPECT_EQ(names(), QStringList({"Grill"}));
    const quint64 prepares = q.prepareCount();
    invents.setAsString(QString::number(grill));
    EXPECT_EQ(names(), QStringList({"Grill"}));
    EXPECT_EQ(q.prepareCount(), prepares);
    // A kept reference survives macros given later, also those the statement does not hold.
    for (int i = 0; i < 64; ++i)
        q.setMacro(QStringLiteral("UNUSED%1").arg(i), QStringLiteral("x"));
    invents.setAsString(QStringLiteral("-1,%1").arg(bar));
    EXPECT_EQ(names(), QStringList({"Bar"}));
    s.tr.Rollback();
}

TEST_F(FibTest, UnionOuterJoinAndListAggregate) {
    PosBuilder b(pos);
    const int burger = b.stock(QStringLiteral("Burger"));
    const int side = b.stock(QStringLiteral("Салат"), true);
    const int sauce = b.stock(QStringLiteral("Sauce"), true);
    const int t = b.ticket();
    // l1, two Burgers, gets two modifiers; l2, one Burger, is completed. The union gives a row for
    // each line plus a row for each modifier of a line: four in all.
    const int l1 = b.line(t, burger, 2);
    b.modifier(l1, side);
    b.modifier(l1, sauce);
    const int l2 = b.line(t, burger, 1);
    b.complete(l2);
    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral(
        "select cast(coalesce((select list(S2.STOCK_NAME, ', ') from SMETKA_MODIFFIER M2 join STOCK S2 on "
        "S2.ID_STOCK = M2.ID_STOCK where M2.ID_MOD_SESSION = L.ID_MOD_SESSION), '') as varchar(255)) "
        "GROUP_NAME, "
        "L.ID_SMETKA_LINE, 0 IS_MODIFIER, L.QTY_POST QTY, iif(C.ID_SMETKA_LINE is null, 0, 1) IS_COMPLETE "
        "from SMETKA_LINE L left join SMETKA_LINE_COMPLETE C on C.ID_SMETKA_LINE = L.ID_SMETKA_LINE "
        "where L.ID_SMETKA_BON = :ID_SMETKA_BON "
        "union all "
        "select '', L.ID_SMETKA_LINE, 1, L.QTY_POST, 0 from SMETKA_LINE L join SMETKA_MODIFFIER M on "
        "M.ID_MOD_SESSION = L.ID_MOD_SESSION where L.ID_SMETKA_BON = :ID_SMETKA_BON "
        "order by 2, 3"));
    q.ParamByName(QStringLiteral("ID_SMETKA_BON")).setAsInteger(t);
    s.tr.StartTransaction();
    QStringList rows;
    // Rows are ordered by line id, then by IS_MODIFIER, so l1's own row comes first, then its two
    // modifier rows, then l2.
    for (q.ExecQuery(); !q.Eof(); q.Next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(q.FieldByName(QStringLiteral("group_name")).AsString(),
                         q.FieldByName(QStringLiteral("is_modifier")).AsString(),
                         q.FieldByName(QStringLiteral("qty")).AsString(),
                         q.FieldByName(QStringLiteral("is_complete")).AsString());
    s.tr.Rollback();
    ASSERT_EQ(rows.size(), 4);
    // list gives its items in no set order, so both orders of the two names are accepted.
    EXPECT_TRUE(rows[0] == QStringLiteral("Салат, Sauce|0|2|0") ||
                rows[0] == QStringLiteral("Sauce, Салат|0|2|0"))
        << rows[0].toStdString();
    // Modifier rows carry an empty name, their line's quantity and IS_COMPLETE 0; rows[2] has the
    // same text.
    EXPECT_EQ(rows[1], QStringLiteral("|1|2|0"));
    // l2 is completed, so the left join finds it and IS_COMPLETE is 1.
    EXPECT_EQ(rows[3], QStringLiteral("|0|1|1"));

    // The aggregate as a text blob, read whole.
    Session sys(pos);
    // Each item is 100 characters plus a comma, and the result is expected past 20000 characters,
    // so the check shows a long blob is read in full.
    const QString longList =
        sys.scalar(QStringLiteral("select list(cast(lpad('', 100, 'ж') as varchar(100)), ',') "
                                  "from rdb$types"));
    EXPECT_GT(longList.size(), 20000);
    EXPECT_TRUE(longList.startsWith(QString(100, QChar(0x0436)) + QLatin1Char(',')));
}

TEST_F(FibTest, DateTimesRoundTrip) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select cast(:d as timestamp) ts, cast(:d as date) dt, cast(:d as time) tm, "
                            "cast(:t as timestamp) fromtext from rdb$database"));
    // 29 February 2024 exists, and the 250 ms check that fractions of a second survive.
    const TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 250);
    q.ParamByName(QStringLiteral("d")).setAsDateTime(value);
    q.ParamByName(QStringLiteral("t")).setAsString(QStringLiteral("2023-01-02 03:04:05"));
    s.tr.StartTransaction();
    q.ExecQuery();
    EXPECT_NEAR(q.Fields(0).AsDateTime(), value, 1e-9);
    // The fraction is printed with three digits here and left out below, where it is zero.
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("2024-02-29 23:59:58.250"));
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("2024-02-29"));
    // A date column reads as a whole day number, without a time fraction.
    EXPECT_EQ(q.Fields(1).AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_EQ(q.Fields(2).AsString(), QStringLiteral("23:59:58.250"));
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("2023-01-02 03:04:05"));
    EXPECT_NEAR(q.Fields(3).AsDateTime(), EncodeDate(2023, 1, 2) + EncodeTime(3, 4, 5, 0), 1e-9);
    s.tr.Rollback();
}

TEST_F(FibTest, FieldsByNameWithoutCaseAndByIndex) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    // The unquoted alias is stored upper case as ALPHA while the quoted one keeps "beta"; lookups
    // by name ignore case either way.
    q.setSQL(QStringLiteral("select 1 as Alpha, 'x' as \"beta\" from rdb$database"));
    s.tr.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.FieldIndex(QStringLiteral("alpha")), 0);
    EXPECT_EQ(q.FieldIndex(QStringLiteral("BETA")), 1);
    EXPECT_EQ(q.FieldIndex(QStringLiteral("gamma")), -1);
    // RequiredFieldIndex throws where FieldIndex gives -1, with the same message as FieldByName.
    EXPECT_EQ(q.RequiredFieldIndex(QStringLiteral("beta")), 1);
    EXPECT_EQ(errorOf<EFIBError>([&] { q.RequiredFieldIndex(QStringLiteral("gamma")); }),
              QStringLiteral("Field \"gamma\" not found"));
    EXPECT_EQ(q.FieldName(0), QStringLiteral("ALPHA"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Beta")).AsString(), QStringLiteral("x"));
    EXPECT_EQ(errorOf<EFIBError>([&] { q.FieldByName(QStringLiteral("gamma")); }),
              QStringLiteral("Field \"gamma\" not found"));
    // Open tells whether a cursor is open: true after ExecQuery, false after Close.
    EXPECT_TRUE(q.Open());
    q.Close();
    EXPECT_FALSE(q.Open());
    s.tr.Rollback();
}

TEST_F(FibTest, ErrorsCarryTheServersText) {
    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select * from NO_SUCH_TABLE"));
    s.tr.StartTransaction();
    try {
        q.ExecQuery();
        FAIL() << "no error";
    } catch (const EFIBError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Table unknown"))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("NO_SUCH_TABLE"))) << e.what();
        // -204 is the code the server is expected to give for an unknown table; the engine's own
        // code is only checked to be set.
        EXPECT_EQ(e.SQLCode(), -204);
        EXPECT_NE(e.IBErrorCode(), 0);
    }
    // The point-of-sale account may read but not write.
    q.setSQL(QStringLiteral("delete from invent"));
    const QString denied = errorOf<EFIBError>([&] { q.ExecQuery(); });
    EXPECT_TRUE(denied.contains(QLatin1String("no permission"))) << denied.toStdString();
    s.tr.Rollback();

    TpFIBDatabase bad;
    // A path missing on the server: the error repeats the path and the database stays closed.
    bad.DatabaseName = TestServer::instance().host() + QStringLiteral(":/nonexistent/x.fdb");
    bad.UserName = TestServer::instance().sysdbaUser();
    bad.Password = TestServer::instance().sysdbaPassword();
    EXPECT_TRUE(errorOf<EFIBError>([&] { bad.Open(); }).contains(QLatin1String("/nonexistent/x.fdb")));
    EXPECT_FALSE(bad.Connected());
    bad.Password = QStringLiteral("wrong");
    // The file now exists, so only the password decides the failure.
    bad.DatabaseName = pos;
    // A refused login is the client's text alone.
    const QString refused = errorOf<EFIBError>([&] { bad.Open(); });
    EXPECT_TRUE(refused.contains(QLatin1String("password"), Qt::CaseInsensitive));
    EXPECT_TRUE(refused.startsWith(QLatin1String("Your user name and password are not defined")))
        << refused.toStdString();
}

// The library is loaded at Open, not when LibraryName is set, and a failed load names the library
// in the error.
TEST_F(FibTest, MissingClientLibraryIsAnErrorAtConnect) {
    TpFIBDatabase db;
    db.LibraryName = QStringLiteral("libnot-a-firebird-client.so.9");
    db.DatabaseName = pos;
    const QString e = errorOf<EFIBError>([&] { db.Open(); });
    EXPECT_TRUE(e.contains(QLatin1String("libnot-a-firebird-client.so.9"))) << e.toStdString();
    EXPECT_FALSE(db.Connected());
}

TEST_F(FibTest, ConnectionDroppedByTheServerFailsTheNextTransactionAndOpensAfresh) {
    Session victim(pos, true);
    // current_connection gives this attachment's id, which another connection then ends through
    // the monitoring table.
    const QString id = victim.scalar(QStringLiteral("select current_connection from rdb$database"));
    TestServer::instance().exec(
        pos, QStringLiteral("delete from mon$attachments where mon$attachment_id = ") + id);

    // The client learns of the loss only at its next call, so it still reports itself connected.
    EXPECT_TRUE(victim.db.Connected());
    EXPECT_NE(errorOf<EFIBError>([&] {
                  victim.tr.StartTransaction();
                  victim.tr.Rollback();
              }),
              "<none>");
    // The failed start leaves no transaction, so Close and Open can make a new attachment; "49" is
    // the value a new database holds in system_info.
    EXPECT_FALSE(victim.tr.InTransaction());
    victim.db.Close();
    EXPECT_FALSE(victim.db.Connected());
    victim.db.Open();
    EXPECT_EQ(victim.scalar(QStringLiteral("select info_value from system_info")), QStringLiteral("49"));
}

TEST_F(FibTest, AutoReconnectMakesADroppedAttachmentAnew) {
    Session s(pos, true);
    // With AutoReconnect on, a call that finds the attachment gone attaches again instead of
    // failing.
    s.db.AutoReconnect = true;
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select current_connection from rdb$database"));
    s.tr.StartTransaction();
    q.ExecQuery();
    const QString id = q.Fields(0).AsString();
    s.tr.Rollback();
    const quint64 generation = s.db.attachmentGeneration();
    TestServer::instance().exec(
        pos, QStringLiteral("delete from mon$attachments where mon$attachment_id = ") + id);

    s.tr.StartTransaction();
    q.ExecQuery();
    // A new connection id and a generation one higher show a new attachment; the statement is
    // prepared again on it, hence two prepares.
    EXPECT_NE(q.Fields(0).AsString(), id);
    EXPECT_EQ(s.db.attachmentGeneration(), generation + 1);
    EXPECT_EQ(q.prepareCount(), 2u);
    s.tr.Rollback();
}

TEST_F(FibTest, StoredProcedureCompletesALineOnce) {
    PosBuilder b(pos);
    const int t = b.ticket();
    const int l = b.line(t, b.stock(QStringLiteral("Soup")));
    Session s(pos, true);
    TpFIBStoredProc sp(&s.db, &s.tr);
    // The name is set twice, first empty; only the second name counts for the calls below.
    sp.setStoredProcName(QString());
    sp.setStoredProcName(QStringLiteral("SMETKA_LINE_COMPLETE_MODIFY"));
    // Each call commits, so the builder's count sees the result; completing twice leaves one row
    // and clearing twice none.
    auto call = [&](int isComplete) {
        s.tr.StartTransaction();
        sp.ParamByName(QStringLiteral("ID_SMETKA_LINE")).setAsInteger(l);
        sp.ParamByName(QStringLiteral("is_complete")).setAsInteger(isComplete);
        sp.ExecProc();
        s.tr.Commit();
        return b.completeRowCount(l);
    };
    EXPECT_EQ(call(1), 1);
    EXPECT_EQ(call(1), 1);
    EXPECT_EQ(call(0), 0);
    EXPECT_EQ(call(0), 0);
    EXPECT_EQ(call(1), 1);

    // A parameter the procedure lacks throws, and an unknown procedure fails at execution with its
    // name in the text.
    EXPECT_NE(errorOf<EFIBError>([&] { sp.ParamByName(QStringLiteral("NOPE")); }), "<none>");
    sp.setStoredProcName(QStringLiteral("NO_SUCH_PROC"));
    s.tr.StartTransaction();
    EXPECT_TRUE(errorOf<EFIBError>([&] { sp.ExecProc(); }).contains(QLatin1String("NO_SUCH_PROC")));
    s.tr.Rollback();
}

TEST_F(FibTest, StatementsWithoutCursorAndWithOutput) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    s.tr.StartTransaction();
    q.setSQL(
        QStringLiteral("insert into invent (id_invent, invent_name) values (next value for gen_invent, :n) "
                       "returning id_invent, invent_name"));
    q.ParamByName(QStringLiteral("n")).setAsString(QStringLiteral("Пицца"));
    q.ExecQuery();
    // RETURNING gives exactly one row: it is readable at once and Next reaches the end.
    EXPECT_FALSE(q.Eof());
    EXPECT_GT(q.FieldByName(QStringLiteral("ID_INVENT")).AsInteger(), 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("INVENT_NAME")).AsString(), QStringLiteral("Пицца"));
    q.Next();
    EXPECT_TRUE(q.Eof());
    q.setSQL(QStringLiteral("update invent set invent_name = 'x'"));
    // An update has no cursor, so the query is at its end straight after execution.
    q.ExecQuery();
    EXPECT_TRUE(q.Eof());
    s.tr.Commit();
    // The fresh database held no invent rows before, so the committed update leaves the one row
    // named "x".
    EXPECT_EQ(s.scalar(QStringLiteral("select invent_name from invent")), QStringLiteral("x"));
}

TEST_F(FibTest, ACallFromASecondThreadIsRefusedAndTheFirstThreadGoesOn) {
    Session s(pos, true);
    EXPECT_EQ(s.scalar(QStringLiteral("select info_value from system_info")), QStringLiteral("49"));
    QString error;
    // The other thread's call must throw; the transaction stays unstarted and the owning thread
    // can go on.
    std::thread([&] { error = errorOf([&] { s.tr.StartTransaction(); }); }).join();
    EXPECT_TRUE(error.contains(QLatin1String("one thread"))) << error.toStdString();
    EXPECT_FALSE(s.tr.InTransaction());
    EXPECT_EQ(s.scalar(QStringLiteral("select info_value from system_info")), QStringLiteral("49"));
}

TEST_F(FibTest, TransactionScopeKeepsOnlyWhatWasCommitted) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("insert into invent (id_invent, invent_name) values (:id, 'x')"));
    auto insert = [&](int id, bool commit) {
        // The scope starts the transaction; leaving it without commit, by return or by throw,
        // rolls back, as the checks after each case show.
        TFIBTransactionScope scope(s.tr);
        q.ParamByName(QStringLiteral("id")).setAsInteger(id);
        q.ExecQuery();
        if (commit)
            scope.commit();
    };
    insert(1, false);
    EXPECT_FALSE(s.tr.InTransaction());
    EXPECT_THROW(
        {
            TFIBTransactionScope scope(s.tr);
            q.ParamByName(QStringLiteral("id")).setAsInteger(2);
            q.ExecQuery();
            throw EFIBError(QStringLiteral("failed before the commit"));
        },
        EFIBError);
    EXPECT_FALSE(s.tr.InTransaction());
    insert(3, true);
    EXPECT_FALSE(s.tr.InTransaction());
    // Only id 3 was committed; 1 and 2 were rolled back.
    EXPECT_EQ(s.scalar(QStringLiteral("select list(id_invent) from invent")), QStringLiteral("3"));
}

TEST_F(FibTest, TextTooLongForAParameterIsRefused) {
    Session s(pos);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("insert into system_info (info_key, info_value) values (:k, 'v')"));
    // 51 characters are longer than the key column takes, so execution fails with a truncation
    // error.
    q.ParamByName(QStringLiteral("k")).setAsString(QString(51, QLatin1Char('k')));
    s.tr.StartTransaction();
    EXPECT_TRUE(errorOf<EFIBError>([&] { q.ExecQuery(); }).contains(QLatin1String("truncation")));
    s.tr.Rollback();
}

TEST_F(FibTest, ClosingRollsBackAndFreesEverything) {
    Session s(pos);
    // One query leaves an uncommitted insert and the other an open cursor, so Close has a
    // transaction, a cursor and two statements to free.
    TpFIBQuery insert(&s.db, &s.tr);
    insert.setSQL(QStringLiteral("insert into invent (id_invent) values (2)"));
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select list(id_invent) from invent"));
    s.tr.StartTransaction();
    insert.ExecQuery();
    q.ExecQuery();
    // Committed through another connection, so it outlives the rollback that closing does.
    TestServer::instance().exec(pos, QStringLiteral("insert into invent (id_invent) values (1)"));
    // Earlier detaches must be done first, so the count and the wait below belong to this Close
    // alone.
    ASSERT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0);
    const size_t failed = fibtesting::failedDetaches();
    // Close ends the transaction and the cursor before it returns; the detach itself is awaited
    // below.
    s.db.Close();
    EXPECT_FALSE(s.tr.InTransaction());
    EXPECT_FALSE(q.Open());
    // Detached, not aborted: an abort would leave the cursor, the transaction and the statements unfreed.
    EXPECT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0);
    EXPECT_EQ(fibtesting::failedDetaches(), failed) << "the detach failed and fell back to the abort";
    s.db.Open();
    // The statement is prepared again on the new attachment; the closed one's insert was rolled back.
    s.tr.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("1"));
    EXPECT_EQ(q.prepareCount(), 2u);
    s.tr.Commit();
    // After Commit no transaction is active, and executing says exactly that.
    EXPECT_EQ(errorOf<EFIBError>([&] { q.ExecQuery(); }), QStringLiteral("Transaction is not active"));
}

TEST(FibServerTest, ServerStopFailsTheConnectionAndStartServesAgain) {
    TestServer& server = TestServer::instance();
    const QString pos = server.createPosDatabase();
    Session s(pos, true);
    // A refused statement says nothing about the connection.
    TpFIBQuery bad(&s.db, &s.tr);
    bad.setSQL(QStringLiteral("select no_such_column from invent"));
    s.tr.StartTransaction();
    EXPECT_NE(errorOf<EFIBError>([&] { bad.ExecQuery(); }), "<none>");
    s.tr.Rollback();
    EXPECT_FALSE(s.db.ConnectionLost());

    // With the server stopped, the next call fails and marks the connection lost; Close clears the
    // mark, and Open fails until the server starts again.
    server.stop();
    EXPECT_FALSE(server.running());
    EXPECT_NE(errorOf<EFIBError>([&] { s.tr.StartTransaction(); }), "<none>");
    EXPECT_TRUE(s.db.ConnectionLost());
    s.db.Close();
    EXPECT_FALSE(s.db.ConnectionLost());
    EXPECT_NE(errorOf<EFIBError>([&] { s.db.Open(); }), "<none>");
    server.start();
    s.db.Open();
    EXPECT_FALSE(s.db.ConnectionLost());
    EXPECT_EQ(s.scalar(QStringLiteral("select info_value from system_info where info_key = 'PATCH_VERSION'")),
              QStringLiteral("49"));
}

TEST(FibServerTest, ARequestTheStoppedServerLeavesUnansweredIsAbandonedAndTheConnectionMadeAnew) {
    TestServer& server = TestServer::instance();
    const QString pos = server.createPosDatabase();
    PosBuilder b(pos);
    const int line = b.line(b.ticket(), b.stock(QStringLiteral("Soup")));
    Session s(pos, true);
    TpFIBStoredProc sp(&s.db, &s.tr);
    sp.setStoredProcName(QStringLiteral("SMETKA_LINE_COMPLETE_MODIFY"));
    sp.ParamByName(QStringLiteral("ID_SMETKA_LINE")).setAsInteger(line);
    sp.ParamByName(QStringLiteral("IS_COMPLETE")).setAsInteger(1);
    s.tr.StartTransaction();

    server.pause();
    QString error;
    // While the server is paused the call waits for the answer bound and then throws EFIBTimeout;
    // the wait must lie from half a second below the bound to three seconds past it.
    const double waited = secondsOf<EFIBTimeout>([&] { sp.ExecProc(); }, error);
    EXPECT_GE(waited, kFIBAnswerTimeoutSeconds - 0.5);
    EXPECT_LT(waited, kFIBAnswerTimeoutSeconds + 3);
    EXPECT_TRUE(error.contains(QLatin1String("has not answered"))) << error.toStdString();
    // A timed-out connection is given up: it no longer counts as connected and is marked lost.
    EXPECT_FALSE(s.db.Connected()) << "the abandoned connection still counts as open";
    EXPECT_TRUE(s.db.ConnectionLost());
    // What is left of the dead connection goes without another wait.
    EXPECT_LT(secondsOf<EFIBError>(
                  [&] {
                      s.tr.Rollback();
                      s.db.Close();
                  },
                  error),
              1.0);
    // Opening while the server is stopped gives up after the connect bound.
    error.clear();
    // Opening uses the connect bound, a separate limit from the answer bound.
    const double opening = secondsOf<EFIBError>([&] { s.db.Open(); }, error);
    EXPECT_TRUE(error.contains(QLatin1String("has not answered within"))) << error.toStdString();
    EXPECT_LT(opening, kFIBConnectTimeoutSeconds + 3);
    EXPECT_FALSE(s.db.Connected());

    server.resume();
    s.db.Open();
    EXPECT_EQ(s.scalar(QStringLiteral("select info_value from system_info")), QStringLiteral("49"));
    // The timed-out call was never committed, so after resuming no completion row exists.
    EXPECT_EQ(b.completeRowCount(line), 0) << "the abandoned completion was committed";
    // The server rolled the abandoned work back: the line is free to complete (the transactions do not wait
    // for locks, so a lock still held would fail this).
    QString last;
    // Up to 50 tries 100 ms apart, about five seconds, for the server to end the abandoned
    // transaction and release its locks.
    for (int attempt = 0; attempt < 50; ++attempt) {
        last = errorOf<EFIBError>([&] {
            s.tr.StartTransaction();
            sp.ExecProc();
            s.tr.Commit();
        });
        // Rolls back whatever a failed try left open before the next one.
        s.tr.Rollback();
        if (last == "<none>")
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(last, "<none>");
    // The one successful try leaves exactly one completion row.
    EXPECT_EQ(b.completeRowCount(line), 1);
}

// A paused machine: letting connections go never waits on it. Their transactions, cursors and statements go
// with them, and every handle is freed once the bound has passed, for all of them together.
TEST(FibServerTest, ClosingConnectionsToASilentServerReturnsAtOnceAndFreesThemWithinTheBound) {
    TestServer& server = TestServer::instance();
    const QString pos = server.createPosDatabase();
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<std::unique_ptr<TpFIBQuery>> queries;
    // Three connections, each with an open transaction and an open cursor, so closing has
    // something of every kind to free.
    for (int i = 0; i < 3; ++i) {
        sessions.push_back(std::make_unique<Session>(pos, true));
        Session& s = *sessions.back();
        queries.push_back(std::make_unique<TpFIBQuery>(&s.db, &s.tr));
        queries.back()->setSQL(QStringLiteral("select info_value from system_info"));
        s.tr.StartTransaction();
        queries.back()->ExecQuery();
    }
    // Detaches left by earlier tests are awaited, so the pending count below is the three closes
    // alone.
    ASSERT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0);

    const auto resume = qScopeGuard([&server] { server.resume(); });
    server.pause();
    QString error;
    for (size_t i = 0; i < sessions.size(); ++i) {
        // Each Close must return within half a second and raise nothing, though the server cannot
        // answer.
        EXPECT_LT(secondsOf<EFIBError>([&] { sessions[i]->db.Close(); }, error), 0.5);
        EXPECT_FALSE(sessions[i]->db.Connected());
        EXPECT_FALSE(sessions[i]->tr.InTransaction());
        EXPECT_FALSE(queries[i]->Open());
    }
    EXPECT_EQ(error, "<none>"); // nothing raised
    // All three detaches still wait on the paused server.
    EXPECT_EQ(fibtesting::pendingDetaches(), sessions.size());
    // Freed by the bound, not by an answer: the server is still stopped.
    const double freed = secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3);
    // The wait ends no earlier than a second before the bound: the handles were freed by its
    // expiry.
    EXPECT_GE(freed, kFIBAnswerTimeoutSeconds - 1.0);
    EXPECT_LT(freed, kFIBAnswerTimeoutSeconds + 3) << "still pending";

    server.resume();
    Session& s = *sessions.front();
    s.db.Open();
    s.tr.StartTransaction();
    queries.front()->ExecQuery();
    EXPECT_EQ(queries.front()->Fields(0).AsString(), QStringLiteral("49"));
    // Reopened after resuming, the first session's query is prepared anew on the new attachment.
    EXPECT_EQ(queries.front()->prepareCount(), 2u);
    s.tr.Rollback();
}

// The signals that the calling thread blocks, by number.
QString blockedSignals() {
    sigset_t mask;
    // With a null new set, pthread_sigmask only reads the current mask into mask.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    QStringList r;
    // Signal numbers start at 1 and stay below NSIG.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&mask, sig) == 1)
            r << QString::number(sig);
    return r.join(QLatin1Char(' '));
}

// Out of threads, Close aborts the connection itself: it raises nothing, waits on nothing (the server is
// paused) and leaves nothing behind.
TEST(FibServerTest, ClosingWhenNoThreadCanStartAbortsTheConnectionAtOnce) {
    TestServer& server = TestServer::instance();
    Session s(server.createPosDatabase(), true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral("select info_value from system_info"));
    s.tr.StartTransaction();
    q.ExecQuery();
    ASSERT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0); // so the close starts a thread
    // Recorded before the close so the mask afterwards can be compared with it.
    const QString blocked = blockedSignals();

    const auto resume = qScopeGuard([&server] { server.resume(); });
    server.pause();
    // The next thread start fails, so Close cannot hand the detach to a thread and must abort the
    // connection itself.
    fibtesting::failNextThreadStart();
    std::string raised = "<none>";
    QElapsedTimer closing;
    closing.start();
    try {
        s.db.Close();
    } catch (const std::exception& e) {
        raised = e.what();
    }
    // Under 500 ms although the server is paused: the abort does not wait for an answer.
    EXPECT_LT(closing.elapsed(), 500);
    EXPECT_EQ(raised, "<none>");
    EXPECT_EQ(fibtesting::pendingDetaches(), 0u) << "handed to the detaching thread after all";
    EXPECT_FALSE(s.db.Connected());
    EXPECT_FALSE(s.tr.InTransaction());
    EXPECT_FALSE(q.Open());
    // Close leaves the calling thread's blocked signals as they were.
    EXPECT_EQ(blockedSignals(), blocked);

    server.resume();
    s.db.Open();
    s.tr.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("49"));
    s.tr.Rollback();
}

// The watchdog aborts a detach still running at its deadline; one whose calls have returned but whose
// handles are let go only after it must not reach freed memory, which may by then belong to the next
// attachment.
TEST(FibServerTest, ADetachWhoseWatchEndsPastTheDeadlineLeavesTheNextAttachmentAlone) {
    const QString pos = TestServer::instance().createPosDatabase();
    Session first(pos, true);
    ASSERT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0); // the hook is for this detach
    std::atomic<bool> held = false;
    // The hook runs on the detaching thread as the detach ends and sleeps a second past the answer
    // bound, so the deadline passes while the handles are still held.
    fibtesting::beforeNextDetachEnds([&held] {
        held = true;
        QThread::msleep((kFIBAnswerTimeoutSeconds + 1) * 1000);
    });
    first.db.Close();
    EXPECT_FALSE(first.db.Connected());
    // A new attachment opens while the old detach is held; the late release of the old handles
    // must not touch it.
    Session next(pos, true);
    // Waits long enough for the held detach, sleep included, to finish.
    EXPECT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 5), 0);
    EXPECT_TRUE(held);
    EXPECT_TRUE(next.db.Connected());
    QString answer;
    const QString error =
        errorOf([&] { answer = next.scalar(QStringLiteral("select info_value from system_info")); });
    EXPECT_EQ(error, "<none>") << error.toStdString();
    EXPECT_EQ(answer, QStringLiteral("49"));
}

// The test program run again as a child, for the cases that filter names, given a point-of-sale database of
// this server to connect to; killed when the test ends.
struct Child {
    QProcess process;

    // The child runs this same program filtered to one FibChild test and finds its database and
    // account in the environment.
    explicit Child(const QString& filter) {
        TestServer& server = TestServer::instance();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORDEVO_CHILD_DATABASE"), server.createPosDatabase());
        env.insert(QStringLiteral("ORDEVO_CHILD_USER"), server.posUser());
        env.insert(QStringLiteral("ORDEVO_CHILD_PASSWORD"), server.posPassword());
        process.setProcessEnvironment(env);
        // The child's error output goes straight to the parent's, so its failures show in this
        // run.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    }
    // A hanging child is killed when the test ends, waiting up to 5 s for it to go.
    ~Child() {
        process.kill();
        process.waitForFinished(5000);
    }
};

// In a child: opens the database its parent gave; false in the test program itself.
bool openParentsDatabase(TpFIBDatabase& db) {
    db.DatabaseName = qEnvironmentVariable("ORDEVO_CHILD_DATABASE");
    // An empty name means no parent gave one, so the caller skips.
    if (db.DatabaseName.isEmpty())
        return false;
    db.UserName = qEnvironmentVariable("ORDEVO_CHILD_USER");
    db.Password = qEnvironmentVariable("ORDEVO_CHILD_PASSWORD");
    db.Open();
    return true;
}

// Run by the test below as a program of its own: opens the connection it is given, says so, lets it go when
// told and ends as the program does, by returning from main.
TEST(FibChild, LetsAConnectionGoAndEnds) {
    TpFIBDatabase db;
    if (!openParentsDatabase(db))
        GTEST_SKIP()
            << "runs only as the child of ExitWaitsForADetachStillRunningUntilItsDeadlineAndTheGraceAtMost";
    // std::endl flushes, so the parent sees the word before the child blocks on standard input.
    std::cout << "open" << std::endl;
    std::string word;
    std::getline(std::cin, word);
    // Close starts the detach, and the test then returns while it may still run; exit has to wait
    // for it.
    db.Close();
}

// The client library's clean-up at exit must not run under a detach: the program waits for it at exit; when
// the server is silent, until the detach's deadline and the grace after it at most.
TEST(FibServerTest, ExitWaitsForADetachStillRunningUntilItsDeadlineAndTheGraceAtMost) {
    TestServer& server = TestServer::instance();
    Child child(QStringLiteral("FibChild.LetsAConnectionGoAndEnds"));
    QByteArray out;
    QElapsedTimer starting;
    starting.start();
    // Reads the child's output until it says "open", for up to 30 s or until the child ends.
    while (!out.contains("open\n") && starting.elapsed() < 30000 &&
           child.process.state() != QProcess::NotRunning)
        if (child.process.waitForReadyRead(1000))
            out += child.process.readAllStandardOutput();
    ASSERT_TRUE(out.contains("open\n")) << out.toStdString();

    const auto resume = qScopeGuard([&server] { server.resume(); });
    // Paused before the word goes out, so the child's detach cannot finish and exit must wait on
    // its deadline.
    server.pause();
    QElapsedTimer ending;
    ending.start();
    child.process.write("go\n");
    // Ten seconds past the answer bound leave room for the grace; running out means the child
    // hangs at exit.
    ASSERT_TRUE(child.process.waitForFinished((kFIBAnswerTimeoutSeconds + 10) * 1000))
        << "the child hangs at exit";
    const double seconds = ending.elapsed() / 1000.0;
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << (out + child.process.readAllStandardOutput()).toStdString();
    // At least a second below the bound; a shorter run means exit did not wait.
    EXPECT_GE(seconds, kFIBAnswerTimeoutSeconds - 1.0) << "the child did not wait for its detach";
    // A second more for the child to take the word before the hand-over, and to end after the wait.
    EXPECT_LT(seconds, kFIBAnswerTimeoutSeconds + kFIBExitGraceSeconds + 1);
}

// Run by the test below as a program of its own: a connection that only a test hook owns is closed when the
// hook is let go, on the detaching thread, and detached there too.
TEST(FibChild, LetsGoAHookThatOwnsAConnection) {
    // After the reset below, the hook's captured copy is this database's only owner.
    auto owned = std::make_shared<TpFIBDatabase>();
    TpFIBDatabase other;
    if (!openParentsDatabase(*owned) || !openParentsDatabase(other))
        GTEST_SKIP() << "runs only as the child of AHookThatOwnsAConnectionIsLetGoOutsideTheLayersLock";
    const std::weak_ptr<TpFIBDatabase> closed = owned;
    // The hook does nothing; it only holds the last reference until it is let go.
    fibtesting::beforeNextDetachEnds([owned] {});
    owned.reset();
    // Closing the other connection starts a detach that ends by letting go of the hook, which
    // destroys the owned database on the detaching thread.
    other.Close();
    EXPECT_GE(secondsUntilDetached(kFIBAnswerTimeoutSeconds + 3), 0);
    // The weak pointer expires only once the database is destroyed, so the hook was let go.
    EXPECT_TRUE(closed.expired()) << "the hook was never let go";
    EXPECT_EQ(fibtesting::failedDetaches(), 0u);
    // The parent looks for this word to know the child got this far.
    std::cout << "detached" << std::endl;
}

// Closing the connection a hook owns takes the layer's lock: a hook let go under it would hang its detaching
// thread, and the child with it.
TEST(FibServerTest, AHookThatOwnsAConnectionIsLetGoOutsideTheLayersLock) {
    Child child(QStringLiteral("FibChild.LetsGoAHookThatOwnsAConnection"));
    // The child should end by itself; running out of time means its detaching thread blocked.
    ASSERT_TRUE(child.process.waitForFinished((kFIBAnswerTimeoutSeconds + 10) * 1000))
        << "the child hangs: its detaching thread waits on its own lock";
    const QByteArray out = child.process.readAllStandardOutput();
    EXPECT_EQ(child.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.process.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("detached\n")) << out.toStdString();
}

TEST(FibServerTest, OpeningAServerThatAcceptsAndNeverAnswersGivesUpAfterTheConnectBound) {
    SilentListener silent;
    TpFIBDatabase db;
    db.DatabaseName = silent.host() + QStringLiteral(":config");
    db.UserName = TestServer::instance().configUser();
    db.Password = TestServer::instance().configPassword();
    QString error;
    const double waited = secondsOf<EFIBError>([&] { db.Open(); }, error);
    // The error starts with the fixed text naming the connect bound in seconds and ends with the
    // client's own text for the refused connect.
    EXPECT_TRUE(error.startsWith(QStringLiteral("The database server has not answered within %1 seconds; the "
                                                "connection was given up.\n")
                                     .arg(kFIBConnectTimeoutSeconds)))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QLatin1String("connection rejected by remote interface")))
        << error.toStdString();
    // Open waits about the connect bound before giving up.
    EXPECT_GE(waited, kFIBConnectTimeoutSeconds - 0.5);
    EXPECT_LT(waited, kFIBConnectTimeoutSeconds + 3);
    EXPECT_FALSE(db.Connected());
}

TEST(FibServerTest, ConfigurationAccountReadsSystemCfg) {
    TestServer& server = TestServer::instance();
    // The configuration database is emptied first, so only the two rows made below are there.
    server.resetConfig();
    ConfigBuilder c;
    // One global row and one station row for TILL2; the query selects global rows and the station
    // rows whose criteria is the given machine.
    c.global(QStringLiteral("db.system.user"), QStringLiteral("anna"));
    c.station(QStringLiteral("TILL2"), QStringLiteral("k"), QStringLiteral("Значение"));
    TpFIBDatabase db;
    db.DatabaseName = server.configConnectionString();
    db.UserName = QStringLiteral("VUFYWW");
    db.Password = QStringLiteral("KWELB");
    db.Open();
    TpFIBTransaction tr(&db);
    TpFIBQuery q(&db, &tr);
    q.setSQL(
        QStringLiteral("select CFG_KEY, CFG_VALUE from system_cfg where CFG_TREE = 'Quenlark_3' and "
                       "(CFG_CLASS = 'global' or (CFG_CLASS = 'station' and CFG_CLASS_CRITERIA = :MACHINE)) "
                       "order by CFG_KEY"));
    q.ParamByName(QStringLiteral("MACHINE")).setAsString(QStringLiteral("TILL2"));
    tr.StartTransaction();
    QStringList rows;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        rows << q.FieldByName(QStringLiteral("cfg_key")).AsString() + QLatin1Char('=') +
                    q.FieldByName(QStringLiteral("cfg_value")).AsString();
    tr.Rollback();
    // Rows come ordered by key, and the Cyrillic value survives the round trip.
    EXPECT_EQ(rows, QStringList({"db.system.user=anna", "k=Значение"}));
    // clear removes every row of system_cfg, as the count of 0 shows.
    c.clear();
    EXPECT_EQ(
        Session(server.configConnectionString()).scalar(QStringLiteral("select count(*) from system_cfg")),
        QStringLiteral("0"));
}

TEST(PosBuilderTest, FillsDefaultsForWhatATestLeavesOut) {
    const QString pos = TestServer::instance().createPosDatabase(QStringLiteral("builder"));
    PosBuilder b(pos);
    const int grill = b.invent(QStringLiteral("Grill"));
    const int hall = b.salesObject(QStringLiteral("Hall"));
    const QString anna = b.waiter(QStringLiteral("Anna Petrova"));
    const TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(12, 30, 0, 0);
    // This ticket is given every field; the next is given none, so the defaults can be compared.
    const int t1 = b.ticket({.invent = grill,
                             .object = hall,
                             .waiter = anna,
                             .table = "12",
                             .bonNum = "7",
                             .start = start,
                             .status = -1});
    const int t2 = b.ticket();
    const int burger = b.stock(QStringLiteral("Burger"));
    // The fourth argument shows up below as qty_void 1.
    const int l = b.line(t1, burger, 2, 1);
    b.modifier(l, b.stock(QStringLiteral("Side"), true));
    b.complete(l);
    // Completing twice still leaves one completion row.
    b.complete(l);
    EXPECT_EQ(b.completeRowCount(l), 1);
    // Replaces the stored patch version with 48, read back at the end.
    b.setPatchVersion(QStringLiteral("48"));

    Session s(pos, true);
    TpFIBQuery q(&s.db, &s.tr);
    q.setSQL(QStringLiteral(
        "select SB.ID_SMETKA_INVENT, SB.BON_NUM, SB.STATUS, SH.TABLE_NO, RU.USER_NAME_LONG, I.INVENT_NAME, "
        "O.OBJECT_NAME, ST.TRANS_END from SMETKA_BON_INVENT SB join SMETKA_HEAD SH on SH.ID_SMETKA_HEAD = "
        "SB.ID_SMETKA_HEAD join SMETKA_TRANS ST on ST.ID_SMETKA_TRANS = SB.ID_SMETKA_TRANS join RIGHT_USER "
        "RU on "
        "RU.USER_NAME = SH.USER_OWNER join INVENT I on I.ID_INVENT = SB.ID_INVENT join NOM_OBJECT O on "
        "O.ID_OBJECT = SH.ID_OBJECT order by SB.ID_SMETKA_INVENT"));
    s.tr.StartTransaction();
    q.ExecQuery();
    // Tickets come in id order: t1 with the given fields, then t2 with defaults.
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), t1);
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("7"));
    EXPECT_EQ(q.Fields(2).AsInteger(), -1);
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("12"));
    EXPECT_EQ(q.Fields(4).AsString(), QStringLiteral("Anna Petrova"));
    EXPECT_EQ(q.Fields(5).AsString(), QStringLiteral("Grill"));
    EXPECT_EQ(q.Fields(6).AsString(), QStringLiteral("Hall"));
    EXPECT_NEAR(q.Fields(7).AsDateTime(), start, 1e-9);
    q.Next();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), t2);
    // A ticket's default table number is "1".
    EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("1"));
    q.Next();
    EXPECT_TRUE(q.Eof());
    s.tr.Rollback();
    EXPECT_EQ(s.scalar(QStringLiteral("select qty_void from smetka_line")), QStringLiteral("1"));
    EXPECT_EQ(s.scalar(QStringLiteral("select info_value from system_info")), QStringLiteral("48"));
    b.removePatchVersion();
    // removePatchVersion leaves system_info empty.
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from system_info")), QStringLiteral("0"));
}

TEST(FibServerTest, APathWithoutHostNeverOpensTheFileDirectly) {
    // The file exists, but only a server may open it: the open goes to the client's default port, here the
    // test's own, where no server answers.
    const QString pos = TestServer::instance().createPosDatabase();
    TpFIBDatabase db;
    // section(':', 1) keeps field 1 counted from 0, the path between the first and any second ':',
    // so the host is dropped.
    db.DatabaseName = pos.section(QLatin1Char(':'), 1);
    db.UserName = TestServer::instance().sysdbaUser();
    db.Password = TestServer::instance().sysdbaPassword();
    // The open fails: the request goes to the default port, where DefaultPort records it and no
    // server answers.
    EXPECT_NE(errorOf<EFIBError>([&] { db.Open(); }), "<none>");
    EXPECT_FALSE(db.Connected());
    // Exactly one attempt, with the path and user as given.
    EXPECT_EQ(DefaultPort::instance().takeAttempts(),
              (QList<DefaultPort::Attempt>{{db.DatabaseName, db.UserName}}));
}

TEST(FibServerTest, ConnectionStringsWithoutAPortGoToTheTestsOwnDefaultPort) {
    TestServer& server = TestServer::instance();
    // Three names lack a port and go to the default port; only the full connection string reaches
    // the server.
    for (const QString& name : {QStringLiteral("config"), QStringLiteral("localhost:config"),
                                QStringLiteral("127.0.0.1:config"), server.configConnectionString()}) {
        SCOPED_TRACE(name.toStdString());
        TpFIBDatabase db;
        db.DatabaseName = name;
        db.UserName = server.configUser();
        db.Password = server.configPassword();
        const bool hasPort = name == server.configConnectionString();
        // Opening succeeds exactly when the name carries the port.
        EXPECT_EQ(errorOf<EFIBError>([&] { db.Open(); }) == "<none>", hasPort);
        // takeAttempts empties the list as it reads it: the last name, after three attempts,
        // expects none.
        const QList<DefaultPort::Attempt> attempts = DefaultPort::instance().takeAttempts();
        ASSERT_EQ(attempts.size(), hasPort ? 0 : 1);
        if (!hasPort) {
            // The client makes a name without a host a full path before it sends it.
            EXPECT_TRUE(attempts[0].database.endsWith(QLatin1String("config")))
                << attempts[0].text().toStdString();
            EXPECT_EQ(attempts[0].user, server.configUser());
        }
    }
}

TEST(FibServerTest, ExecRunsStatementListsAndScriptsWithBodies) {
    TestServer& server = TestServer::instance();
    const QString pos = server.createPosDatabase();
    // The ";" inside the literal and after "--" does not split statements, and the doubled quote
    // reads as one.
    server.exec(pos, QStringLiteral("insert into invent (id_invent, invent_name) values (1, 'a;b'); -- ;\n"
                                    "insert into invent (id_invent, invent_name) values (2, 'It''s');"));
    // set term makes "^" the terminator, so the ";" inside the body stays part of it; the last
    // statement again ends with ";".
    server.exec(pos, QStringLiteral("set term ^ ;\n"
                                    "create procedure add_invent (id integer) as begin\n"
                                    "  insert into invent (id_invent, invent_name) values (:id, 'x');\n"
                                    "end^\n"
                                    "set term ; ^\n"
                                    "execute procedure add_invent(3);"));
    Session s(pos);
    // The three names in id order joined with "|".
    EXPECT_EQ(s.scalar(QStringLiteral("select list(invent_name, '|') from (select invent_name from invent "
                                      "order by id_invent)")),
              QStringLiteral("a;b|It's|x"));
    // A query without a transaction of its own runs in the database's default one.
    s.db.DefaultTransaction = &s.tr;
    // No transaction is passed, so the query runs in the DefaultTransaction set above.
    TpFIBQuery q(&s.db);
    q.setSQL(QStringLiteral("select count(*) from invent"));
    s.tr.StartTransaction();
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    s.tr.Rollback();
    try {
        // A failing statement surfaces as Exception naming the missing table.
        server.exec(pos, QStringLiteral("insert into no_table values (1)"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("NO_TABLE"))) << e.what();
    }
}

TEST(FibServerTest, TransactionsAreReadWriteReadCommittedRecordVersionNoWait) {
    Session s(TestServer::instance().configConnectionString());
    // Isolation mode 2 is read committed with record versions, lock timeout 0 means no waiting,
    // and read_only 0 means read-write.
    EXPECT_EQ(s.scalar(QStringLiteral(
                  "select mon$isolation_mode || ',' || mon$lock_timeout || ',' || mon$read_only "
                  "from mon$transactions where mon$transaction_id = current_transaction")),
              QStringLiteral("2,0,0"));
}
