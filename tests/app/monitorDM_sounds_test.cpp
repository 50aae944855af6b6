// labels: db
// The new-ticket check over real tickets and a fixed clock: at most one sound per kind and check, each
// ticket new once and a warning once per kind until the next invalidate.
#include "MonitorFixture.h"

#include "Clock.h"
#include "cfgSettings.h"

namespace {

const TDateTime kNow = EncodeDate(2024, 3, 1) + EncodeTime(12, 0, 0, 0);
TDateTime minutesAgo(int minutes) {
    return kNow - minutes / 1440.0;
}
void advanceTo(int minutes) {
    setNowOverride(kNow + minutes / 1440.0);
}

class TNotABon : public TInterfacedObject {
public:
    std::shared_ptr<void> queryInterface(const TGUID& iid) override { return queryImpl<>(this, iid); }
};

} // namespace

class NewBons : public MonitorFixture {
protected:
    void SetUp() override {
        MonitorFixture::SetUp();
        setNowOverride(kNow);
        set(cfg::soundNewBon, "new.wav");
        set(cfg::soundNewWarning, "warn.wav");
        set(cfg::soundNewWarningCritical, "crit.wav");
        set(cfg::warningDuration, "10");
        set(cfg::warningDurationCritical, "60");
        soup = pos->stock("Soup");
    }
    // An open ticket of the chosen production point started `minutes` before kNow.
    int ticket(int minutes) {
        const int id = pos->ticket({.invent = grill, .start = minutesAgo(minutes)});
        lines[id] = pos->line(id, soup);
        return id;
    }
    // A reload as the history view makes it (every line, complete tickets too), then the board's check.
    QStringList historyCheck() {
        TmonitorDMF::checkNewBons(TmonitorDMF::getBons(true, true, bsTime));
        return sounds.take();
    }
    int soup = 0;
    std::map<int, int> lines;
};

TEST_F(NewBons, firstLoadRecordsWithoutSoundThenEachNewTicketSoundsOnce) {
    ticket(1);
    ticket(15); // already a warning
    ticket(65); // already critical
    EXPECT_EQ(reloadAndCheck(), QStringList());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(reloadAndCheck(), QStringList()) << i;

    ticket(0);
    ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"})) << "two new tickets, one sound";
    EXPECT_EQ(reloadAndCheck(), QStringList());

    // The first ticket reaches 10 minutes: one warning sound, whichever tickets pass with it.
    advanceTo(9);
    EXPECT_EQ(reloadAndCheck(), QStringList({"warn.wav"}));
    EXPECT_EQ(reloadAndCheck(), QStringList());

    // A new ticket and a first warning in one check: the warning is started last.
    ticket(0);
    advanceTo(10);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav", "warn.wav"}));

    // The 15-minute ticket reaches an hour.
    advanceTo(45);
    EXPECT_EQ(reloadAndCheck(), QStringList({"crit.wav"}));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(reloadAndCheck(), QStringList()) << i;
}

TEST_F(NewBons, equalWarningTimesStartWarningThenCritical) {
    set(cfg::warningDurationCritical, "10");
    ticket(5);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    advanceTo(5);
    EXPECT_EQ(reloadAndCheck(), QStringList({"warn.wav", "crit.wav"}));
}

TEST_F(NewBons, aTicketThatLeavesAndReturnsIsNotNewAgain) {
    ticket(1);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    const int t = ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"}));
    pos->complete(lines[t]);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    pos->complete(lines[t], false);
    EXPECT_EQ(reloadAndCheck(), QStringList());
}

TEST_F(NewBons, emptySoundSettingRecordsSilently) {
    EXPECT_EQ(reloadAndCheck(), QStringList());
    set(cfg::soundNewBon, QString());
    ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    set(cfg::soundNewBon, "new.wav");
    EXPECT_EQ(reloadAndCheck(), QStringList()) << "recorded while silent";
}

TEST_F(NewBons, aFirstLoadWithoutTicketsStillEndsTheFirstLoad) {
    EXPECT_EQ(reloadAndCheck(), QStringList());
    const int t = ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"}));
    EXPECT_FALSE(TmonitorDMF::isBonReaded(t));
}

TEST_F(NewBons, afterInvalidateTheFirstReloadIsSilent) {
    ticket(1);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    TmonitorDMF::invalidate();
    ticket(0);  // posted while the settings menu was open
    ticket(30); // and long overdue
    EXPECT_EQ(reloadAndCheck(), QStringList());
    EXPECT_EQ(reloadAndCheck(), QStringList());
    ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"}));
}

TEST_F(NewBons, anItemThatIsNoTicketEndsTheCheckWithoutSound) {
    EXPECT_EQ(reloadAndCheck(), QStringList());
    TmonitorDMF::checkNewBons(newInterfaceList());
    EXPECT_EQ(sounds.take(), QStringList());

    ticket(0);
    IInterfaceList list = TmonitorDMF::getBons(false, false, bsTime);
    list->Add(std::make_shared<TNotABon>()->asInterface());
    EXPECT_EQ(errorOf([&] { TmonitorDMF::checkNewBons(list); }),
              QStringLiteral("Invalid cast to %1").arg(IBon::IID.toString()));
    EXPECT_EQ(sounds.take(), QStringList());
    // The ticket before the bad item was recorded.
    EXPECT_EQ(reloadAndCheck(), QStringList());
}

TEST_F(NewBons, aWarningSettingThatIsNoNumberFailsTheCheck) {
    ticket(1);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    ticket(0);
    set(cfg::warningDuration, "ten");
    IInterfaceList list = TmonitorDMF::getBons(false, false, bsTime);
    EXPECT_EQ(errorOf([&] { TmonitorDMF::checkNewBons(list); }), "'ten' is not a valid integer value");
    EXPECT_EQ(sounds.take(), QStringList());
}

// The history view lists complete tickets too: a kitchen has nothing to do for them.
TEST_F(NewBons, completeTicketsInTheHistoryViewNeverSound) {
    ticket(1);
    const int old = ticket(68);
    pos->complete(lines[old]); // finished long ago, never listed by the monitor view
    EXPECT_EQ(reloadAndCheck(), QStringList());
    EXPECT_EQ(historyCheck(), QStringList()) << "History opened after the start";

    // Completed before its warning times, then shown by the history view as it passes each of them, one
    // check after the open 1-minute ticket: a sound of the complete ticket would not hide behind that one's.
    const int early = ticket(0);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"}));
    pos->complete(lines[early]);
    advanceTo(9);
    EXPECT_EQ(historyCheck(), QStringList({"warn.wav"})) << "the open 1-minute ticket";
    advanceTo(10);
    EXPECT_EQ(historyCheck(), QStringList());
    advanceTo(59);
    EXPECT_EQ(historyCheck(), QStringList({"crit.wav"})) << "the open 1-minute ticket";
    advanceTo(60);
    EXPECT_EQ(historyCheck(), QStringList());
    advanceTo(120);
    EXPECT_EQ(historyCheck(), QStringList());

    // Its warnings were heard while it was complete, and it was heard open before: reopened, it stays silent.
    pos->complete(lines[early], false);
    EXPECT_EQ(reloadAndCheck(), QStringList());
    // Never heard open: reopened, it is new, but its warnings were heard while it was complete.
    pos->complete(lines[old], false);
    EXPECT_EQ(reloadAndCheck(), QStringList({"new.wav"}));
}

// The history view lists a ticket as soon as its header is written; its lines may come in a later
// transaction. It sounds new when they do, also when it was there at the first load.
TEST_F(NewBons, aTicketWhoseLinesComeLaterSoundsNewInTheHistoryView) {
    const int first = pos->ticket({.invent = grill});
    ticket(1);
    EXPECT_EQ(historyCheck(), QStringList());
    pos->line(first, soup);
    EXPECT_EQ(historyCheck(), QStringList({"new.wav"})) << "a ticket of the first load";

    const int later = pos->ticket({.invent = grill});
    EXPECT_EQ(historyCheck(), QStringList()) << "no lines yet";
    const int line = pos->line(later, soup);
    EXPECT_EQ(historyCheck(), QStringList({"new.wav"}));
    EXPECT_EQ(historyCheck(), QStringList());

    // Heard open once: completed and reopened, it is not new again.
    pos->complete(line);
    EXPECT_EQ(historyCheck(), QStringList());
    pos->complete(line, false);
    EXPECT_EQ(historyCheck(), QStringList());
}
