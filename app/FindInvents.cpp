/*
 * Lets the user tick production points (invents) from the list enumerated by TmonitorDMF. The
 * ticks start from the ids in cfg::selectedInvents. OK requires at least one selected row, then
 * writes the checked ids back to that setting. checkInvents opens the chooser only when the
 * setting is empty, and throws if it is still empty afterwards, for example after Cancel. The
 * layout has a bold caption, the list with its arrow buttons beside it, and an OK/Cancel panel at
 * the bottom.
 */
#include "FindInvents.h"

#include "Application.h"
#include "DialogLook.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "RowMoves.h"
#include "Strings.h"
#include "cfgSettings.h"
#include "idCheckList.h"
#include "monitorDM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The button panels show the form's own colour, not the inner panel's.
void setFormColour(QWidget* panel) {
    setPaletteColor(panel, QPalette::Window, dialogFrameColor());
    // Auto-fill is needed for the Window colour to be painted behind the panel.
    panel->setAutoFillBackground(true);
}

QString noInventsSelected() {
    return QStringLiteral("No invents selected!");
}
} // namespace

TFindInventsF::TFindInventsF(QWidget* parent) : TDialog(parent) {
    setWindowTitle(QStringLiteral("Selected Inventories"));
    Panel1 = applyDialogLook(this);
    setDialogSize(611, 613);

    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Label1 = new QLabel(QStringLiteral("Select Inventories"), Panel1);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(Label1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    // Stretch 1 gives the list row all the height the caption and the bottom panel leave.
    layout->addLayout(middle, 1);
    buildList(middle);
    buildArrowButtons(middle);
    buildButtons(layout);

    setTabOrder(dataG, okBtn);
    setTabOrder(okBtn, cancelBtn);
    dataG->setFocus();
}

void TFindInventsF::buildList(QBoxLayout* box) {
    dataG = new TIdCheckList(QStringLiteral("dataG"), Panel1);
    // The column indexes are read from the list once and kept as fields.
    dataGINCLUDED = dataG->includedColumn();
    dataGName = dataG->nameColumn();
    dataGId = dataG->idColumn();
    auto* listBox = new QVBoxLayout;
    listBox->setContentsMargins(3, 0, 10, 10);
    listBox->addWidget(dataG);
    box->addLayout(listBox, 1);
}

void TFindInventsF::buildArrowButtons(QBoxLayout* box) {
    // The arrow buttons are built for dataG and placed in their own panel to the right of the
    // list.
    const TArrowButtons arrows = makeArrowButtons(this, dataG, Panel1, 0);
    FlowPanel1 = arrows.panel;
    cxButton1 = arrows.up;
    cxButton2 = arrows.down;
    setFormColour(FlowPanel1);
    box->addWidget(FlowPanel1);
}

void TFindInventsF::buildButtons(QBoxLayout* box) {
    const TOkCancelPanel bottom = makeOkCancelPanel(Panel1);
    Panel2 = bottom.panel;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    setFormColour(Panel2);
    okBtn = bottom.ok;
    cancelBtn = bottom.cancel;
    box->addWidget(Panel2);
    connect(okBtn, &QPushButton::clicked, this, TApplication::guardedSlot([this] { okBtnClick(); }));
}

void TFindInventsF::loadInvents() {
    const QString selected = cfg::selectedInvents.text();
    TStringList list;
    TmonitorDMF::enumerateInvents(list);
    // The second argument is the stored id text; it decides which enumerated rows start ticked.
    dataG->load(list, selected);
}

void TFindInventsF::FormActivate() {
    dataG->focusFirstRowIfNone();
}

void TFindInventsF::checkSelection() {
    // Throws before saveInvents and done, so an empty selection stores nothing and the dialog
    // stays open.
    if (dataG->selectedRows().isEmpty())
        throw Exception(noInventsSelected());
}

void TFindInventsF::saveInvents() {
    cfg::selectedInvents.setText(dataG->checkedIds());
}

void TFindInventsF::okBtnClick() {
    checkSelection();
    saveInvents();
    done(mrOk);
}

void TFindInventsF::execute() {
    TFindInventsF form;
    form.loadInvents();
    form.exec();
}

void TFindInventsF::checkInvents() {
    // A setting that already holds ids skips the chooser entirely.
    if (!cfg::selectedInvents.text().isEmpty())
        return;
    execute();
    // Checked again after the dialog, because Cancel leaves the setting unchanged.
    if (cfg::selectedInvents.text().isEmpty())
        throw Exception(noInventsSelected());
}
