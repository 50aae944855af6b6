/*
 * Lists the database aliases found under the configuration's databases node in a one-column sorted
 * list, and stores the chosen one as the alias setting. The static entry points build the dialog,
 * fill it with loadData and run it modally. OK validates that a row is focused, writes that row's
 * text to the setting and closes with mrOk; a double click on the list does the same by clicking
 * OK. getConnectionAlias shows the dialog only when no alias is stored and the monitor has not
 * started, and turns anything but OK into Abort.
 */
#include "selectDBAlias.h"

#include "Application.h"
#include "DialogLook.h"
#include "Exceptions.h"
#include "RowMoves.h"
#include "Strings.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "cxTreeList.h"
#include "monitorDM.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TselectDBAliasF::TselectDBAliasF(QWidget* parent) : TDialog(parent) {
    setObjectName(QStringLiteral("selectDBAliasF"));
    setWindowTitle(QStringLiteral("Select Database"));
    Panel1 = applyDialogLook(this);
    setDialogSize(611, 613, false);

    Label1 = new QLabel(QStringLiteral("Select Database"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    dataG = new TcxTreeList(Panel1);
    dataG->setObjectName(QStringLiteral("dataG"));
    dataGKey = dataG->addColumn(QStringLiteral("dataGKey"));
    // Rows show in ascending alias order whatever order loadData adds them in.
    dataG->setSortKeys({{dataGKey, Qt::AscendingOrder}});
    // Mouse events of the list arrive at its viewport, so the filter is installed there for
    // eventFilter to catch the double click.
    dataG->viewport()->installEventFilter(this);

    const TOkCancelPanel bottom = makeOkCancelPanel(Panel1);
    Panel2 = bottom.panel;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    okBtn = bottom.ok;
    cancelBtn = bottom.cancel;
    // A double click on the list also ends up here, through okBtn->click().
    connect(okBtn, &QPushButton::clicked, this, TApplication::guardedSlot([this] { okBtnClick(); }));

    buildArrowButtons();
    layOut();

    setTabOrder(dataG, okBtn);
    setTabOrder(okBtn, cancelBtn);
    setTabOrder(cancelBtn, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    dataG->setFocus();
}

TselectDBAliasF::~TselectDBAliasF() = default;

void TselectDBAliasF::buildArrowButtons() {
    const TArrowButtons arrows = makeArrowButtons(this, dataG, Panel1, 6);
    FlowPanel1 = arrows.panel;
    cxButton1 = arrows.up;
    cxButton2 = arrows.down;
}

void TselectDBAliasF::layOut() {
    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addWidget(dataG, 1);
    middle->addWidget(FlowPanel1);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(6);
    layout->addWidget(Label1);
    layout->addLayout(middle, 1);
    layout->addSpacing(10);
    layout->addWidget(Panel2);
}

QString TselectDBAliasF::getConnectionAlias() {
    const QString alias = cfg::alias.text();
    // Once the monitor has started, an empty stored alias is returned without asking;
    // getConnectionString then aborts on it.
    if (!alias.isEmpty() || TmonitorDMF::isStarted())
        return alias;
    {
        TselectDBAliasF dialog;
        dialog.loadData();
        // Only okBtnClick writes the setting before closing with mrOk, so past this check the
        // alias read back below is the one just saved.
        if (dialog.exec() != mrOk)
            Abort();
    }
    return cfg::alias.text();
}

QString TselectDBAliasF::getConnectionString() {
    const QString alias = getConnectionAlias();
    // An empty alias can only come back here when the monitor has already started.
    if (alias.isEmpty())
        Abort();
    return cfg::databaseConnection(alias);
}

void TselectDBAliasF::execute() {
    TselectDBAliasF dialog;
    dialog.loadData();
    dialog.exec();
}

bool TselectDBAliasF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dataG->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        dataGDblClick();
        // Returning true consumes the double click, so the list does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TselectDBAliasF::loadData() {
    TStringList aliases;
    const auto update = dataG->updateScope();
    TcfgDMF::enumerateNodes(cfg::databasesNode.toString(), aliases);
    for (int i = 0; i < aliases.Count(); ++i)
        dataG->setCellText(dataG->addRow(), dataGKey, aliases[i]);
}

void TselectDBAliasF::FormActivate() {
    // Row 0 is focused first, so a stored alias missing from the list still leaves a row focused;
    // an empty list leaves none, which validate rejects.
    if (dataG->rowCount() > 0)
        dataG->setFocusedRow(0);
    const QString alias = cfg::alias.text();
    for (int i = 0; i < dataG->rowCount(); ++i)
        if (dataG->cellText(i, dataGKey) == alias) {
            dataG->setFocusedRow(i);
            break;
        }
}

void TselectDBAliasF::okBtnClick() {
    validate();
    saveData();
    done(mrOk);
}

void TselectDBAliasF::dataGDblClick() {
    okBtn->click();
}

void TselectDBAliasF::validate() {
    // Throwing here stops okBtnClick before saveData and done, so the setting stays unchanged and
    // the dialog stays open.
    if (dataG->focusedRow() < 0)
        throw Exception(QStringLiteral("No database selected!"));
}

void TselectDBAliasF::saveData() {
    cfg::alias.setText(dataG->cellText(dataG->focusedRow(), dataGKey));
}
