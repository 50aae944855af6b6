// labels: gui db
// The functional settings dialog: what it shows from the settings, what OK stores, the modifier ticks and
// the sound file chooser.
#include "Application.h"
#include "FunctionalSettings.h"
#include "ModalScript.h"
#include "PrintQString.h"
#include "SessionTest.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "idCheckList.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The settings the dialog reads and writes. Tests blank or fill all of them together so each case
// starts from a known store, and they check this same list for keys left behind after OK.
const std::vector<cfg::TSetting> kSettings = {
    cfg::groupModifiers,  cfg::warningDuration, cfg::warningDurationCritical,
    cfg::soundNewBon,     cfg::soundNewWarning, cfg::soundNewWarningCritical,
    cfg::showObject,      cfg::defaultFontSize, cfg::columnWidth,
    cfg::settingsPassword};

// The fixture builds on SessionTest, which supplies FSession and the FErrors list checked at the
// end of each test. The helpers read back what the dialog stored.
class FunctionalSettingsTest : public SessionTest {
protected:
    // Returns the setting's current text. An absent key and an empty value look the same here,
    // which is why hasKey reads the file itself.
    static QString value(const cfg::TSetting& setting) { return setting.text(); }
    // Whether the settings file holds a line for the key.
    static bool hasKey(const cfg::TSetting& setting) {
        // Reads the properties file named by TcfgDMF directly, so a key written with an empty
        // value still counts as present. A file that cannot be opened counts as holding no key.
        QFile file(TcfgDMF::getPropertiesFileName());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // A line matches only when it starts with the key followed by "=", so a key that is only
        // the start of a longer key does not match.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(setting.key().toUtf8() + '='))
                return true;
        return false;
    }
    // Focus, select all and Delete, as a user would, so the edit's own key handling runs.
    static void clear(QLineEdit* edit) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    // The modifier rows as "name" or "name+" (ticked), in the list's order.
    static QStringList modifierRows(TFunctionalSettingsF* f) {
        // Builds one entry per grid row and appends "+" when the row's INCLUDED cell is ticked; a
        // ticked "Spicy" row gives "Spicy+". Comparing whole lists checks both the ticks and the
        // row order.
        QStringList result;
        for (int r = 0; r < f->groupModifiersG->rowCount(); ++r)
            result << f->groupModifiersG->cellText(r, f->groupModifiersGName) +
                          (f->groupModifiersG->isCellChecked(r, f->groupModifiersGINCLUDED)
                               ? QStringLiteral("+")
                               : QString());
        return result;
    }
};

// With every setting blank, the dialog shows the fallbacks "150" for the column width and "ZUQ"
// for the password. Pressing Return stores just those two and leaves no line for the other
// settings.
TEST_F(FunctionalSettingsTest, DefaultsAndWhatOkStoresOfThem) {
    for (const cfg::TSetting& setting : kSettings)
        TicketSession::setting(setting, QString());
    // ModalScript runs each queued step when a modal dialog of that class shows. stepsLeft() of 0
    // afterwards proves the dialog really appeared.
    ModalScript script;
    script.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
        auto* f = static_cast<TFunctionalSettingsF*>(w);
        // The first duration field holds the focus when the dialog opens.
        EXPECT_EQ(QApplication::focusWidget(), f->warningDurationE);
        EXPECT_EQ(f->warningDurationE->text(), QString());
        EXPECT_EQ(f->warningDurationCriticalE->text(), QString());
        EXPECT_EQ(f->fontSizeE->text(), QString());
        EXPECT_EQ(f->columnWidthE->text(), QStringLiteral("150"));
        EXPECT_EQ(f->passwordE->text(), QStringLiteral("ZUQ"));
        EXPECT_EQ(f->passwordE->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(f->showObjectsCB->isChecked());
        EXPECT_EQ(f->soundOnNewE->text(), QString());
        EXPECT_EQ(f->okBtn->text(), QStringLiteral("OK"));
        EXPECT_TRUE(f->okBtn->isDefault());
        EXPECT_EQ(f->cancelBtn->text(), QStringLiteral("Cancel (Esc)"));
        // Return in a line edit triggers okBtn because it is the default button, so this closes
        // the dialog the way OK does and stores.
        QTest::keyClick(f->warningDurationE, Qt::Key_Return);
    });
    TFunctionalSettingsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(value(cfg::columnWidth), QStringLiteral("150"));
    EXPECT_EQ(value(cfg::settingsPassword), QStringLiteral("ZUQ"));
    // Every other setting must have no line at all in the file, not even an empty one.
    for (const cfg::TSetting& setting : std::initializer_list<cfg::TSetting>{
             cfg::groupModifiers, cfg::warningDuration, cfg::warningDurationCritical, cfg::soundNewBon,
             cfg::soundNewWarning, cfg::soundNewWarningCritical, cfg::showObject, cfg::defaultFontSize})
        EXPECT_FALSE(hasKey(setting)) << setting.key().toStdString();
    // FErrors collects exceptions reported during the run; none are expected here.
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// Stored values fill the fields. On OK, edited fields are stored exactly as typed and untouched
// fields keep their values.
TEST_F(FunctionalSettingsTest, ShowsStoredValuesAndStoresWhatWasTyped) {
    TicketSession::setting(cfg::warningDuration, QStringLiteral("10"));
    TicketSession::setting(cfg::warningDurationCritical, QStringLiteral("20"));
    TicketSession::setting(cfg::defaultFontSize, QStringLiteral("14"));
    TicketSession::setting(cfg::columnWidth, QStringLiteral("180"));
    TicketSession::setting(cfg::settingsPassword, QStringLiteral("pw"));
    // "1" ticks the box. The cancel test below stores "7" and OK then treats the box as unticked.
    TicketSession::setting(cfg::showObject, QStringLiteral("1"));
    TicketSession::setting(cfg::soundNewBon, QStringLiteral("/snd/new.wav"));
    TicketSession::setting(cfg::soundNewWarning, QStringLiteral("/snd/warn.wav"));
    TicketSession::setting(cfg::soundNewWarningCritical, QStringLiteral("/snd/crit.wav"));
    ModalScript script;
    script.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
        auto* f = static_cast<TFunctionalSettingsF*>(w);
        EXPECT_EQ(f->warningDurationE->text(), QStringLiteral("10"));
        EXPECT_EQ(f->warningDurationCriticalE->text(), QStringLiteral("20"));
        EXPECT_EQ(f->fontSizeE->text(), QStringLiteral("14"));
        EXPECT_EQ(f->columnWidthE->text(), QStringLiteral("180"));
        EXPECT_EQ(f->passwordE->text(), QStringLiteral("pw"));
        EXPECT_TRUE(f->showObjectsCB->isChecked());
        EXPECT_EQ(f->soundOnNewE->text(), QStringLiteral("/snd/new.wav"));
        EXPECT_EQ(f->soundOnWarningE->text(), QStringLiteral("/snd/warn.wav"));
        EXPECT_EQ(f->soundOnWarningCriticalE->text(), QStringLiteral("/snd/crit.wav"));
        // No validation: zero and negative numbers are stored as typed.
        clear(f->warningDurationE);
        QTest::keyClicks(f->warningDurationE, QStringLiteral("-5"));
        clear(f->warningDurationCriticalE);
        QTest::keyClicks(f->warningDurationCriticalE, QStringLiteral("0"));
        clear(f->fontSizeE);
        // Typed with leading zeros, this is read back as "16", so the zeros do not survive the
        // trip through the font size field.
        QTest::keyClicks(f->fontSizeE, QStringLiteral("0016"));
        // Each sound field is a composite widget; text goes into its inner line edit, returned by
        // edit().
        clear(f->soundOnWarningE->edit());
        QTest::keyClicks(f->soundOnWarningE->edit(), QStringLiteral("/other.wav"));
        // Unticks the box that "1" ticked.
        QTest::mouseClick(f->showObjectsCB, Qt::LeftButton);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFunctionalSettingsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    EXPECT_EQ(value(cfg::warningDuration), QStringLiteral("-5"));
    EXPECT_EQ(value(cfg::warningDurationCritical), QStringLiteral("0"));
    EXPECT_EQ(value(cfg::defaultFontSize), QStringLiteral("16"));
    // Fields that were not touched are written back unchanged.
    EXPECT_EQ(value(cfg::columnWidth), QStringLiteral("180"));
    EXPECT_EQ(value(cfg::settingsPassword), QStringLiteral("pw"));
    EXPECT_EQ(value(cfg::soundNewWarning), QStringLiteral("/other.wav"));
    // An unticked box removes the key rather than storing a value for it.
    EXPECT_FALSE(hasKey(cfg::showObject));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// Cancel after edits changes nothing. OK with every field cleared and the box unticked removes
// every key in kSettings.
TEST_F(FunctionalSettingsTest, ClearedFieldsRemoveTheirKeysAndCancelStoresNothing) {
    // Every setting, the modifier list and the sound paths included, starts as "7", so any key
    // that survives or changes is easy to spot.
    for (const cfg::TSetting& setting : kSettings)
        TicketSession::setting(setting, QStringLiteral("7"));
    // Cancel after changes: nothing stored.
    {
        ModalScript script;
        script.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
            auto* f = static_cast<TFunctionalSettingsF*>(w);
            clear(f->warningDurationE);
            clear(f->passwordE);
            // Escape cancels the dialog, so the two cleared fields must not reach the store.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        TFunctionalSettingsF::execute();
        EXPECT_EQ(script.stepsLeft(), 0);
        // Each setting must still read "7" after the cancel.
        for (const cfg::TSetting& setting : kSettings)
            EXPECT_EQ(value(setting), QStringLiteral("7")) << setting.key().toStdString();
    }
    ModalScript script;
    script.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
        auto* f = static_cast<TFunctionalSettingsF*>(w);
        // Clears each text field, including the three inner sound edits. The modifier list is not
        // touched, yet its key still goes on OK.
        for (QLineEdit* edit :
             {static_cast<QLineEdit*>(f->warningDurationE),
              static_cast<QLineEdit*>(f->warningDurationCriticalE), static_cast<QLineEdit*>(f->fontSizeE),
              static_cast<QLineEdit*>(f->columnWidthE), f->passwordE, f->soundOnNewE->edit(),
              f->soundOnWarningE->edit(), f->soundOnWarningCriticalE->edit()})
            clear(edit);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFunctionalSettingsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    // "show_object" holds "7", which is not "1": the box was unticked and OK removes the key.
    for (const cfg::TSetting& setting : kSettings)
        EXPECT_FALSE(hasKey(setting)) << setting.key().toStdString();
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// Rows come only from stocked items whose two flags are both true. Ticks come from the stored
// comma-separated ids, matched as whole ids.
TEST_F(FunctionalSettingsTest, GroupModifiersTickByWholeIds) {
    // PosBuilder fills the point-of-sale data the list is read from. The last argument is the item
    // id used in the stored list.
    PosBuilder& pos = FSession->pos();
    pos.stock(QStringLiteral("Extra cheese"), true, true, QString(), 1);
    pos.stock(QStringLiteral("No onion"), true, true, QString(), 2);
    pos.stock(QStringLiteral("Spicy"), true, true, QString(), 5);
    pos.stock(QStringLiteral("Well done"), true, true, QString(), 12);
    // Its third flag is false, so this item never appears as a row.
    pos.stock(QStringLiteral("Retired"), true, false, QString(), 15);
    // Its second flag is false, so this item never appears either.
    pos.stock(QStringLiteral("Burger"), false, true, QString(), 20);
    // 99 names no modifier and is dropped by OK.
    TicketSession::setting(cfg::groupModifiers, QStringLiteral("12,5,99"));
    ModalScript script;
    script.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
        auto* f = static_cast<TFunctionalSettingsF*>(w);
        // Ticked rows come first, then unticked ones, each group in name order rather than
        // stored-id order.
        EXPECT_EQ(modifierRows(f), (QStringList{"Spicy+", "Well done+", "Extra cheese", "No onion"}));
        // The id column is kept in the grid but hidden.
        EXPECT_TRUE(f->groupModifiersG->isColumnHidden(f->groupModifiersGId));
        // Row 0 has the focus when the dialog opens.
        EXPECT_EQ(f->groupModifiersG->focusedRow(), 0);
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFunctionalSettingsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0);
    // OK writes the ticked ids in ascending order, joined by commas, and drops 99 because it
    // matched no row.
    EXPECT_EQ(value(cfg::groupModifiers), QStringLiteral("5,12"));

    // Untick both: the key goes.
    ModalScript untick;
    untick.thenDialog("TFunctionalSettingsF", [](QWidget* w) {
        auto* f = static_cast<TFunctionalSettingsF*>(w);
        // The ticked rows are the first two; an unticked row moves down once the list sorts again.
        for (int i = 0; i < 2; ++i) {
            // The step picks row 0 each time. After the first untick the list re-sorts, and the
            // remaining ticked row moves up to the top.
            f->groupModifiersG->setFocusedRow(0);
            QTest::keyClick(f->groupModifiersG, Qt::Key_Space);
            // Lets pending events run, so the re-sort finishes before the next row is picked.
            QTest::qWait(0);
        }
        // With nothing ticked, all four rows are in name order.
        EXPECT_EQ(modifierRows(f), (QStringList{"Extra cheese", "No onion", "Spicy", "Well done"}));
        QTest::mouseClick(f->okBtn, Qt::LeftButton);
    });
    TFunctionalSettingsF::execute();
    EXPECT_EQ(untick.stepsLeft(), 0);
    // With no ticks, OK removes the key instead of storing an empty list.
    EXPECT_FALSE(hasKey(cfg::groupModifiers));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

// For each numeric setting, a stored value that is not an integer makes execute throw
// EConvertError before any dialog shows.
TEST_F(FunctionalSettingsTest, StoredNonNumberStopsTheDialog) {
    for (const cfg::TSetting& setting : std::initializer_list<cfg::TSetting>{
             cfg::warningDuration, cfg::warningDurationCritical, cfg::defaultFontSize, cfg::columnWidth}) {
        SCOPED_TRACE(setting.key().toStdString());
        // Blanks all the others, so only the setting under test is malformed.
        for (const cfg::TSetting& other : kSettings)
            TicketSession::setting(other, QString());
        TicketSession::setting(setting, QStringLiteral("12a"));
        int opened = 0;
        ModalScript script;
        // countAndReject counts and rejects any QDialog that shows. opened staying 0 proves no
        // dialog appeared.
        script.thenDialog("QDialog", ModalScript::countAndReject(opened));
        try {
            TFunctionalSettingsF::execute();
            // Execution reaches this line only if execute returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            // The message quotes the stored text as it stands.
            EXPECT_EQ(e.message(), QStringLiteral("'12a' is not a valid integer value"));
        }
        EXPECT_EQ(opened, 0);
    }
}

// checkSettings opens the dialog only when warningDuration is empty.
TEST_F(FunctionalSettingsTest, CheckSettingsOpensOnlyWithoutWarningDuration) {
    TicketSession::setting(cfg::warningDuration, QStringLiteral("5"));
    // execute would reject this value with EConvertError. No error here shows checkSettings never
    // reads columnWidth.
    TicketSession::setting(cfg::columnWidth, QStringLiteral("not a number"));
    int opened = 0;
    {
        ModalScript script;
        script.thenDialog("QDialog", ModalScript::countAndReject(opened));
        // The other keys are not looked at.
        EXPECT_NO_THROW(TFunctionalSettingsF::checkSettings());
        EXPECT_EQ(opened, 0);
    }
    // With warningDuration empty, the dialog opens exactly once. Escape then cancels it.
    TicketSession::setting(cfg::warningDuration, QString());
    TicketSession::setting(cfg::columnWidth, QString());
    ModalScript script;
    script.thenDialog("TFunctionalSettingsF", [&opened](QWidget* w) {
        ++opened;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TFunctionalSettingsF::checkSettings();
    EXPECT_EQ(opened, 1);
    // The cancelled dialog writes no keys, not even the "150" that OK would store for columnWidth.
    EXPECT_FALSE(hasKey(cfg::warningDuration));
    EXPECT_FALSE(hasKey(cfg::columnWidth));
}

// The field's button opens a wave-file chooser. A choice fills the field with the absolute path,
// but it is stored only on OK. A rejected chooser leaves the field as it was.
TEST_F(FunctionalSettingsTest, SoundFileChooser) {
    QTemporaryDir sounds;
    ASSERT_TRUE(sounds.isValid());
    // Both files must exist, because the chooser accepts only existing files.
    const QString first = sounds.filePath(QStringLiteral("first.wav"));
    const QString chosen = sounds.filePath(QStringLiteral("bell.wav"));
    for (const QString& path : {first, chosen}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The first chooser opens on this stored file and its folder.
    TicketSession::setting(cfg::soundNewBon, first);
    QString shownAfterChoice;
    QString keptAfterCancel;
    ModalScript script;
    script
        .thenDialog("TFunctionalSettingsF",
                    [](QWidget* w) {
                        // button(0) is the field's first button, the one that opens the chooser.
                        QTest::mouseClick(static_cast<TFunctionalSettingsF*>(w)->soundOnNewE->button(0),
                                          Qt::LeftButton);
                    })
        .thenDialog(
            "QFileDialog",
            [&](QWidget* w) {
                auto* dialog = static_cast<QFileDialog*>(w);
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Sound File"));
                EXPECT_EQ(dialog->nameFilters(), (QStringList{"Wave Files (*.wav)", "All Files (*)"}));
                EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
                // Opens on the field's file and its folder.
                EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(sounds.path()).canonicalPath());
                EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                          QStringLiteral("first.wav"));
                // Typed as a user would, then Enter.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                // Selecting all first makes the typed path replace the preselected name.
                name->selectAll();
                QTest::keyClicks(name, chosen);
                QTest::keyClick(name, Qt::Key_Return);
            })
        .thenDialog("TFunctionalSettingsF",
                    [&](QWidget* w) {
                        auto* f = static_cast<TFunctionalSettingsF*>(w);
                        // Saved and checked after execute returns, together with the other
                        // outcomes.
                        shownAfterChoice = f->soundOnNewE->text();
                        // Not stored before OK.
                        EXPECT_EQ(value(cfg::soundNewBon), first);
                        // Opens a second chooser, this time for the warning sound; the script
                        // rejects it.
                        QTest::mouseClick(f->soundOnWarningE->button(0), Qt::LeftButton);
                    })
        .thenDialog("QFileDialog", [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); })
        .thenDialog("TFunctionalSettingsF", [&](QWidget* w) {
            auto* f = static_cast<TFunctionalSettingsF*>(w);
            keptAfterCancel = f->soundOnWarningE->text();
            QTest::mouseClick(f->okBtn, Qt::LeftButton);
        });
    // Set after the script is built but before execute, so the dialog loads "/kept.wav" into the
    // warning field.
    TicketSession::setting(cfg::soundNewWarning, QStringLiteral("/kept.wav"));
    TFunctionalSettingsF::execute();
    EXPECT_EQ(script.stepsLeft(), 0) << script.pending().join(u',').toStdString();
    EXPECT_TRUE(script.failures.isEmpty()) << script.failures.join(u';').toStdString();
    // The field holds the absolute path of the typed file.
    EXPECT_EQ(shownAfterChoice, QFileInfo(chosen).absoluteFilePath());
    EXPECT_EQ(keptAfterCancel, QStringLiteral("/kept.wav"));
    // OK stores the chosen path.
    EXPECT_EQ(value(cfg::soundNewBon), QFileInfo(chosen).absoluteFilePath());
    EXPECT_EQ(value(cfg::soundNewWarning), QStringLiteral("/kept.wav"));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(u';').toStdString();
}

} // namespace
