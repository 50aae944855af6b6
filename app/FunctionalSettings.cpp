/*
 * Edits the local functional settings. loadData fills each field from its cfg setting and fills
 * the modifier list from TmonitorDMF, with ticks taken from cfg::groupModifiers. OK first calls
 * postEdits so pending input reaches the edits, then saveData writes every field back. Number
 * fields pass through loadNumber and numberText, so an empty field is stored as empty text. The
 * three sound rows share one file dialog and one click handler. checkSettings opens the dialog
 * only while the warning duration is empty.
 */
#include "FunctionalSettings.h"

#include "Application.h"
#include "DialogLook.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Strings.h"
#include "cfgSettings.h"
#include "idCheckList.h"
#include "monitorDM.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A stored whole number into the field; a text that is no whole number stops with the conversion error.
void loadNumber(TcxIntegerEdit* edit, const cfg::TSetting& setting, const Variant& fallback = Variant()) {
    const QString stored = setting.text();
    // An empty stored value gives the fallback, and the default invalid Variant leaves the field
    // empty. A stored "15" becomes the number 15.
    edit->setValue(stored.isEmpty() ? fallback : Variant(StrToInt(stored)));
}

QString numberText(const TcxIntegerEdit* edit) {
    const Variant value = edit->value();
    // An empty field gives empty text; the value 15 gives "15".
    return value.isValid() ? QString::number(value.toInt()) : QString();
}
} // namespace

TFunctionalSettingsF::TFunctionalSettingsF(QWidget* parent) : TDialog(parent) {
    setWindowTitle(QStringLiteral("Functional Settings"));
    Panel1 = applyDialogLook(this);
    setDialogSize(784, 623);

    auto* layout = new QVBoxLayout(Panel1);
    // The bottom margin is 0 so the OK/Cancel panel reaches the bottom edge.
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    layout->addLayout(grid);
    // This stretch sits between the grid and the button panel, so the fields stay at the top.
    layout->addStretch(1);
    buildFields(grid);

    const TOkCancelPanel bottom = makeOkCancelPanel(Panel1);
    bottom.panel->setFixedHeight(72);
    okBtn = bottom.ok;
    cancelBtn = bottom.cancel;
    layout->addWidget(bottom.panel);
    connect(okBtn, &QPushButton::clicked, this, TApplication::guardedSlot([this] { okBtnClick(); }));

    selectSounDlg.Title = QStringLiteral("Select Sound File");
    // The filter alternates description and pattern, separated by "|": WAV files first, then all
    // files.
    selectSounDlg.Filter = QStringLiteral("Wave Files (*.wav)|*.wav|All Files (*.*)|*.*");

    setTabOrderOfFields();
    warningDurationE->setFocus();
}

void TFunctionalSettingsF::buildFields(QGridLayout* grid) {
    // The row counter is captured by reference and shared by both row lambdas. Each row they add
    // moves it on by one.
    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* field, const char* unit = nullptr) {
        // A null caption leaves column 0 empty; the check box uses this.
        if (caption)
            grid->addWidget(new QLabel(QString::fromLatin1(caption), Panel1), row, 0,
                            Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(field, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        if (unit)
            grid->addWidget(new QLabel(QString::fromLatin1(unit), Panel1), row, 2,
                            Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    };
    const auto numberEdit = [this](const char* name) {
        auto* edit = new TcxIntegerEdit(Panel1);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(169);
        return edit;
    };
    const auto addSoundRow = [&](const char* caption, const char* name) {
        auto* edit = new TcxButtonEdit(Panel1, 100);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(500);
        // The handler receives the edit whose button was clicked, so one handler serves all three
        // sound rows.
        connect(edit, &TcxButtonEdit::buttonClick, this, TApplication::guardedSlot([this, edit](int index) {
                    soundOnNewEPropertiesButtonClick(edit, index);
                }));
        grid->addWidget(new QLabel(QString::fromLatin1(caption), Panel1), row, 0);
        // The sound edit spans columns 1 and 2 because it is 500 pixels wide, wider than the
        // number fields.
        grid->addWidget(edit, row++, 1, 1, 2, Qt::AlignLeft);
        return edit;
    };

    warningDurationE = numberEdit("warningDurationE");
    addRow("Duration Warning", warningDurationE, "minutes");
    warningDurationCriticalE = numberEdit("warningDurationCriticalE");
    addRow("Duration Warning Critical", warningDurationCriticalE, "minutes");
    // Passes the current row and then moves the shared counter past the modifier list.
    buildModifierList(grid, row++);
    showObjectsCB = new QCheckBox(QStringLiteral("Show Objects"), Panel1);
    showObjectsCB->setObjectName(QStringLiteral("showObjectsCB"));
    addRow(nullptr, showObjectsCB);
    fontSizeE = numberEdit("fontSizeE");
    addRow("Font Size", fontSizeE);
    columnWidthE = numberEdit("columnWidthE");
    addRow("Column Width", columnWidthE);
    passwordE = new QLineEdit(Panel1);
    passwordE->setObjectName(QStringLiteral("passwordE"));
    passwordE->setEchoMode(QLineEdit::Password);
    passwordE->setFixedWidth(169);
    addRow("Password", passwordE);
    soundOnNewE = addSoundRow("Sound on new", "soundOnNewE");
    soundOnWarningE = addSoundRow("Sound on warning", "soundOnWarningE");
    soundOnWarningCriticalE = addSoundRow("Sound on warning critical", "soundOnWarningCriticalE");
    // Stretching only the last column keeps the fields and units packed to the left.
    grid->setColumnStretch(2, 1);
}

void TFunctionalSettingsF::buildModifierList(QGridLayout* grid, int row) {
    groupModifiersG = new TIdCheckList(QStringLiteral("groupModifiersG"), Panel1);
    groupModifiersGINCLUDED = groupModifiersG->includedColumn();
    groupModifiersGName = groupModifiersG->nameColumn();
    groupModifiersGId = groupModifiersG->idColumn();
    groupModifiersG->setFixedSize(500, 249);
    grid->addWidget(new QLabel(QStringLiteral("Group Modifiers"), Panel1), row, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(groupModifiersG, row, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
}

void TFunctionalSettingsF::setTabOrderOfFields() {
    QWidget* order[] = {okBtn,
                        cancelBtn,
                        warningDurationE,
                        warningDurationCriticalE,
                        groupModifiersG,
                        showObjectsCB,
                        fontSizeE,
                        columnWidthE,
                        passwordE,
                        soundOnNewE->edit(),
                        soundOnWarningE->edit(),
                        soundOnWarningCriticalE->edit()};
    // Links each entry to the next. With 12 entries this makes 11 calls, from okBtn to cancelBtn
    // through to the inner edit of soundOnWarningCriticalE.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TFunctionalSettingsF::FormActivate() {
    groupModifiersG->focusFirstRowIfNone();
}

void TFunctionalSettingsF::loadData() {
    const QString grouped = cfg::groupModifiers.text();
    TStringList modifiers;
    TmonitorDMF::enumerateModifiers(modifiers);
    groupModifiersG->load(modifiers, grouped);

    // A stored value that is not a whole number throws here, before exec, so the dialog does not
    // open.
    loadNumber(warningDurationE, cfg::warningDuration);
    loadNumber(warningDurationCriticalE, cfg::warningDurationCritical);
    soundOnNewE->setText(cfg::soundNewBon.text());
    soundOnWarningE->setText(cfg::soundNewWarning.text());
    soundOnWarningCriticalE->setText(cfg::soundNewWarningCritical.text());
    // Only the exact text "1" ticks the box.
    showObjectsCB->setChecked(cfg::showObject.text() == QLatin1String("1"));
    loadNumber(fontSizeE, cfg::defaultFontSize);
    // Only column width falls back to its setting's default; the other numbers stay empty when
    // nothing is stored.
    loadNumber(columnWidthE, cfg::columnWidth, Variant(cfg::columnWidth.defaultValue()));
    passwordE->setText(cfg::settingsPassword.value());
}

void TFunctionalSettingsF::postEdits() {
    // Commits any pending input in each edit before saveData reads value() or text().
    warningDurationE->postEditValue();
    warningDurationCriticalE->postEditValue();
    soundOnNewE->postEditValue();
    soundOnWarningE->postEditValue();
    soundOnWarningCriticalE->postEditValue();
    fontSizeE->postEditValue();
    columnWidthE->postEditValue();
}

void TFunctionalSettingsF::saveData() {
    cfg::groupModifiers.setText(groupModifiersG->checkedIds());
    cfg::warningDuration.setText(numberText(warningDurationE));
    cfg::warningDurationCritical.setText(numberText(warningDurationCriticalE));
    cfg::soundNewBon.setText(soundOnNewE->text());
    cfg::soundNewWarning.setText(soundOnWarningE->text());
    cfg::soundNewWarningCritical.setText(soundOnWarningCriticalE->text());
    // An unticked box stores empty text rather than "0", which matches loadData's test for "1".
    cfg::showObject.setText(showObjectsCB->isChecked() ? QStringLiteral("1") : QString());
    cfg::defaultFontSize.setText(numberText(fontSizeE));
    cfg::columnWidth.setText(numberText(columnWidthE));
    cfg::settingsPassword.setText(passwordE->text());
}

void TFunctionalSettingsF::okBtnClick() {
    postEdits();
    saveData();
    done(mrOk);
}

void TFunctionalSettingsF::soundOnNewEPropertiesButtonClick(TcxButtonEdit* Sender, int AButtonIndex) {
    Q_UNUSED(AButtonIndex);
    // The file dialog opens on the current path. If it is cancelled, the field keeps its text.
    selectSounDlg.FileName = Sender->text();
    if (selectSounDlg.Execute(this))
        Sender->setText(selectSounDlg.FileName);
}

void TFunctionalSettingsF::execute() {
    TFunctionalSettingsF form;
    form.loadData();
    form.exec();
}

void TFunctionalSettingsF::checkSettings() {
    // A cancel leaves the setting empty and nothing throws, so the next call opens the dialog
    // again.
    if (cfg::warningDuration.text().isEmpty())
        execute();
}
