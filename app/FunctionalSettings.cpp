#include "FunctionalSettings.h"

#include "Application.h"
#include "DialogLook.h"
#include "Exceptions.h"
#include "Strings.h"
#include "cfgSettings.h"
#include "cxTreeList.h"
#include "monitorDM.h"
#include "vdkStrUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// A stored whole number into the field; a text that is no whole number stops with the conversion error.
void loadNumber(TcxIntegerEdit* edit, const cfg::TSetting& setting, const Variant& fallback = Variant()) {
    const QString stored = setting.text();
    edit->setValue(stored.isEmpty() ? fallback : Variant(StrToInt(stored)));
}

QString numberText(const TcxIntegerEdit* edit) {
    const Variant value = edit->value();
    return value.isValid() ? QString::number(value.toInt()) : QString();
}
} // namespace

TFunctionalSettingsF::TFunctionalSettingsF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Functional Settings"));
    Panel1 = applyDialogLook(this, QSize(784, 623));
    setFixedSize(784, 623);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    layout->addLayout(grid);
    layout->addStretch(1);

    int row = 0;
    const auto addRow = [&](const char* caption, QWidget* field, const char* unit = nullptr) {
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
    const auto soundEdit = [this](const char* name) {
        auto* edit = new TcxButtonEdit(Panel1, 100);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(500);
        connect(edit, &TcxButtonEdit::buttonClick, this, [this, edit](int index) {
            TApplication::guarded([&] { soundOnNewEPropertiesButtonClick(edit, index); });
        });
        return edit;
    };

    warningDurationE = numberEdit("warningDurationE");
    addRow("Duration Warning", warningDurationE, "minutes");
    warningDurationCriticalE = numberEdit("warningDurationCriticalE");
    addRow("Duration Warning Critical", warningDurationCriticalE, "minutes");

    groupModifiersG = new TcxTreeList(Panel1);
    groupModifiersG->setObjectName(QStringLiteral("groupModifiersG"));
    groupModifiersGINCLUDED = groupModifiersG->addColumn(QStringLiteral("groupModifiersGINCLUDED"), 86);
    groupModifiersG->setColumnCheckBox(groupModifiersGINCLUDED, true);
    groupModifiersGName = groupModifiersG->addColumn(QStringLiteral("groupModifiersGName"), 265);
    groupModifiersGId = groupModifiersG->addColumn(QStringLiteral("groupModifiersGId"), 100);
    groupModifiersG->setColumnVisible(groupModifiersGId, false);
    groupModifiersG->setFitColumns(true);
    groupModifiersG->setShowHorizontalGrid(true);
    groupModifiersG->setMultiSelect(true);
    groupModifiersG->setSortKeys(
        {{groupModifiersGINCLUDED, Qt::DescendingOrder}, {groupModifiersGName, Qt::AscendingOrder}});
    groupModifiersG->setFixedSize(500, 249);
    grid->addWidget(new QLabel(QStringLiteral("Group Modifiers"), Panel1), row, 0,
                    Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(groupModifiersG, row, 1, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    ++row;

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
    soundOnNewE = soundEdit("soundOnNewE");
    grid->addWidget(new QLabel(QStringLiteral("Sound on new"), Panel1), row, 0);
    grid->addWidget(soundOnNewE, row++, 1, 1, 2, Qt::AlignLeft);
    soundOnWarningE = soundEdit("soundOnWarningE");
    grid->addWidget(new QLabel(QStringLiteral("Sound on warning"), Panel1), row, 0);
    grid->addWidget(soundOnWarningE, row++, 1, 1, 2, Qt::AlignLeft);
    soundOnWarningCriticalE = soundEdit("soundOnWarningCriticalE");
    grid->addWidget(new QLabel(QStringLiteral("Sound on warning critical"), Panel1), row, 0);
    grid->addWidget(soundOnWarningCriticalE, row++, 1, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    auto* buttonRow = new QWidget(Panel1);
    buttonRow->setFixedHeight(72);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    okBtn = makeOkButton(buttonRow);
    cancelBtn = makeCancelButton(buttonRow);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addWidget(buttonRow);
    connect(okBtn, &QPushButton::clicked, this, [this] { TApplication::guarded([this] { okBtnClick(); }); });

    selectSounDlg.Title = QStringLiteral("Select Sound File");
    selectSounDlg.Filter = QStringLiteral("Wave Files (*.wav)|*.wav|All Files (*.*)|*.*");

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
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    warningDurationE->setFocus();
}

void TFunctionalSettingsF::reject() {
    done(mrCancel);
}

void TFunctionalSettingsF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TFunctionalSettingsF::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFunctionalSettingsF::FormActivate() {
    if (groupModifiersG->focusedRow() < 0 && groupModifiersG->rowCount() > 0)
        groupModifiersG->setFocusedRow(0);
}

void TFunctionalSettingsF::loadData() {
    const QString grouped = QStringLiteral(",") + cfg::groupModifiers.text() + QStringLiteral(",");
    groupModifiersG->BeginUpdate();
    try {
        TStringList list;
        TmonitorDMF::enumerateModifiers(list);
        for (int i = 0; i < list.Count(); ++i) {
            const QString id = list.Names(i);
            QTreeWidgetItem* item = groupModifiersG->addRow();
            groupModifiersG->setCellText(item, groupModifiersGId, id);
            groupModifiersG->setCellText(item, groupModifiersGName, list.ValueFromIndex(i));
            // Whole ids only: "12,5" ticks neither 1 nor 2.
            groupModifiersG->setCellChecked(item, groupModifiersGINCLUDED,
                                            grouped.contains(QStringLiteral(",") + id + QStringLiteral(",")));
        }
    } catch (...) {
        groupModifiersG->EndUpdate();
        throw;
    }
    groupModifiersG->EndUpdate();

    loadNumber(warningDurationE, cfg::warningDuration);
    loadNumber(warningDurationCriticalE, cfg::warningDurationCritical);
    soundOnNewE->setText(cfg::soundNewBon.text());
    soundOnWarningE->setText(cfg::soundNewWarning.text());
    soundOnWarningCriticalE->setText(cfg::soundNewWarningCritical.text());
    showObjectsCB->setChecked(cfg::showObject.text() == QLatin1String("1"));
    loadNumber(fontSizeE, cfg::defaultFontSize);
    loadNumber(columnWidthE, cfg::columnWidth, Variant(cfg::columnWidth.defaultValue()));
    passwordE->setText(cfg::settingsPassword.value());
}

void TFunctionalSettingsF::postEdits() {
    warningDurationE->postEditValue();
    warningDurationCriticalE->postEditValue();
    soundOnNewE->postEditValue();
    soundOnWarningE->postEditValue();
    soundOnWarningCriticalE->postEditValue();
    fontSizeE->postEditValue();
    columnWidthE->postEditValue();
}

void TFunctionalSettingsF::saveData() {
    QString ids;
    for (int row = 0; row < groupModifiersG->rowCount(); ++row)
        if (groupModifiersG->isCellChecked(row, groupModifiersGINCLUDED))
            ids = TvdkStrUtils::concatenate({ids, groupModifiersG->cellText(row, groupModifiersGId)},
                                            QStringLiteral(","));
    cfg::groupModifiers.setText(ids);
    cfg::warningDuration.setText(numberText(warningDurationE));
    cfg::warningDurationCritical.setText(numberText(warningDurationCriticalE));
    cfg::soundNewBon.setText(soundOnNewE->text());
    cfg::soundNewWarning.setText(soundOnWarningE->text());
    cfg::soundNewWarningCritical.setText(soundOnWarningCriticalE->text());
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
    if (cfg::warningDuration.text().isEmpty())
        execute();
}
