/*
 * Builds and runs a modal dialog for one ticket: a header of labels filled from the ticket's
 * editor, and a board (TrenderFr) that draws the ticket's lines. The static execute sets FId and
 * FseqNo before loadBon, because loadBon fetches the editor by FId. The constructor stacks three
 * parts top to bottom: the header panel, the button panel and the board. FormCreate then stops the
 * board's own refresh, so the board changes only when loadBon or ActionCompleteAllExecute gives it
 * lines. Digit keys go to the board, F2 or Ctrl+2 completes every line and redraws, and Esc closes
 * with mrCancel.
 */
#include "EditBon.h"

#include "Application.h"
#include "DialogLook.h"
#include "Graphics.h"
#include "Keys.h"
#include "bon.h"
#include "cfgDM.h"
#include "cxEdits.h"
#include "dateparsing.h"
#include "ifcobj.h"
#include "monitorDM.h"
#include "renderFrame.h"
#include "touchElement.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

namespace {
// A panel in its parent's colour placed with margins of 3 pixels on each side.
QVBoxLayout* withMargins(QWidget* child) {
    auto* box = new QVBoxLayout;
    box->setContentsMargins(3, 3, 3, 3);
    box->addWidget(child);
    return box;
}
} // namespace

TEditBonF::TEditBonF(QWidget* parent) : TDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Bon"));
    // Panel1 is the content panel returned by applyDialogLook; every later widget is placed in it.
    Panel1 = applyDialogLook(this);
    setDialogSize(708, 704);

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    // Panel3 holds the header and is fixed at 137 pixels high. The order of the addLayout calls
    // sets the vertical order: header, then buttons, then board.
    Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(137);
    panelLayout->addLayout(withMargins(Panel3));

    buildHeader();
    // Must run before buildButtons, because the two buttons are bound to ActionCompleteAll and
    // ActionClose.
    buildActions();

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    panelLayout->addLayout(withMargins(Panel2));
    buildButtons();

    // The board's parent is the panel: its reload requests go there and are ignored.
    renderFr = new TrenderFr(Panel1);
    renderFr->setObjectName(QStringLiteral("renderFr"));
    renderFr->setFont(dialogFont());
    // Stretch factor 1 gives the board all the height left over by the two fixed-height panels
    // above it.
    panelLayout->addWidget(renderFr, 1);

    // Typed characters from the key preview go to FormKeyPress, which passes only digits on.
    TKeyPreview::addKeyPress(this, [this](QChar ch) { FormKeyPress(ch); });
    // Runs last because it works on renderFr, which exists only from the lines above.
    FormCreate();
}

TEditBonF::~TEditBonF() = default;

void TEditBonF::buildHeader() {
    headerP = new QWidget(Panel3);
    headerP->setObjectName(QStringLiteral("headerP"));
    auto* panel3Layout = new QVBoxLayout(Panel3);
    panel3Layout->setContentsMargins(0, 0, 0, 0);
    panel3Layout->addWidget(headerP);

    auto* grid = new QGridLayout(headerP);
    grid->setContentsMargins(10, 2, 10, 2);
    grid->setSpacing(0);
    // Equal stretch on the five rows splits the header's height evenly: row 0 holds the sequence
    // number and rows 1 to 4 hold label pairs.
    for (int row = 0; row < 5; ++row)
        grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(headerP);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    seqNoL = label("seqNoL");
    QFont seqFont = dialogFont();
    seqFont.setPixelSize(19);
    seqFont.setBold(true);
    seqNoL->setFont(seqFont);
    seqNoL->setAlignment(Qt::AlignCenter);
    // Without auto-fill, the Window colour that loadBon sets on this label would not be painted.
    seqNoL->setAutoFillBackground(true);
    // Row 0 spans both columns so the number is centred over the whole header.
    grid->addWidget(seqNoL, 0, 0, 1, 2);
    inventsL = label("inventsL");
    objectL = label("objectL");
    startDTL = label("startDTL");
    numberL = label("numberL");
    waiterL = label("waiterL");
    tableL = label("tableL");
    timeL = label("timeL");
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    grid->addWidget(inventsL, 1, 0, left);
    grid->addWidget(objectL, 1, 1, right);
    grid->addWidget(startDTL, 2, 0, left);
    grid->addWidget(numberL, 2, 1, right);
    grid->addWidget(waiterL, 3, 0, left);
    grid->addWidget(tableL, 3, 1, right);
    // timeL sits alone in row 4, so column 1 of that row stays empty.
    grid->addWidget(timeL, 4, 0, left);
}

void TEditBonF::buildActions() {
    ActionList1 = new TKeyActionList(this);
    // F2 and Ctrl+2 both trigger this action.
    ActionCompleteAll =
        ActionList1->addAction(QStringLiteral("Complete All (F2)"),
                               {QKeySequence(Qt::Key_F2), QKeySequence(QStringLiteral("Ctrl+2"))});
    ActionClose = ActionList1->addAction(QStringLiteral("Close (Esc)"), {QKeySequence(Qt::Key_Escape)});
    connect(ActionCompleteAll, &QAction::triggered, this,
            TApplication::guardedSlot([this] { ActionCompleteAllExecute(); }));
    connect(ActionClose, &QAction::triggered, this,
            TApplication::guardedSlot([this] { ActionCloseExecute(); }));
}

void TEditBonF::buildButtons() {
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // Each button has a fixed width but expands in height to fill the 41-pixel panel. Word wrap
    // lets long captions break onto two lines.
    const auto button = [this](const char* name, QAction* action, int width) {
        auto* b = new TActionButton(Panel2);
        b->setObjectName(QString::fromLatin1(name));
        b->setAction(action);
        b->setWordWrap(true);
        b->setFixedWidth(width);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        return b;
    };
    cxButton1 = button("cxButton1", ActionCompleteAll, 329);
    cxButton2 = button("cxButton2", ActionClose, 334);
    buttons->addWidget(cxButton1);
    // The stretch pushes the two buttons to opposite ends of the panel.
    buttons->addStretch(1);
    buttons->addWidget(cxButton2);
}

void TEditBonF::FormCreate() {
    // With the timer stopped, the board shows only the lines that loadBon and
    // ActionCompleteAllExecute pass to refreshData.
    renderFr->refreshTimer->stop();
    renderFr->setContentMargins(6);
    // Fixed here: the "column.width" setting is the main board's.
    renderFr->setColumnWidth(200);
}

void TEditBonF::FormKeyPress(QChar key) {
    // Only '0' to '9' reach the board; for example, '7' is forwarded and 'a' is dropped.
    if (key >= u'0' && key <= u'9')
        renderFr->numberCharPresssed(key);
}

void TEditBonF::loadBon() {
    // Depends on FId, which execute sets before calling this.
    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(FId);
    startDTL->setText(formatRelativeToToday(editor->getBonStart()));
    numberL->setText(editor->getBonNumber());
    waiterL->setText(editor->getWaiterName());
    tableL->setText(TBon::tablePrefix() + editor->getTableNo());
    inventsL->setText(editor->getInventName());
    objectL->setText(editor->getObjectName());
    // The number shown comes from the caller's seqNo, not from the editor.
    seqNoL->setText(QString::number(FseqNo));

    // The elapsed time is computed once here and nothing shown updates it while the dialog is
    // open.
    timeL->setText(TBonRowTime::elapsedSince(editor->getBonStart()));

    renderFr->refreshData(editor->getLines());

    // A void ticket recolours the text of the whole header through headerP's palette. seqNoL keeps
    // its own text colour because that is set explicitly on the next lines.
    if (editor->isVoid())
        setPaletteColor(headerP, QPalette::WindowText, toQColor(TcfgDMF::getFontColorVoid()));
    setPaletteColor(seqNoL, QPalette::Window, toQColor(TcfgDMF::getBackgroundColorHeaderSeqNo()));
    setPaletteColor(seqNoL, QPalette::WindowText, toQColor(TcfgDMF::getFontColorHeaderSeqNo()));

    ITouchElementPtr element;
    // The editor may also provide ITouchElement. If the cast yields nothing, the board keeps its
    // current colour.
    castInterface(editor, ITouchElement::IID, element);
    if (element)
        renderFr->contentP->setColor(element->getBackgroundColor());
}

void TEditBonF::ActionCompleteAllExecute() {
    // A fresh copy: lines added since the editor opened are completed too.
    const IBonEditorPtr editor = TmonitorDMF::getBonEditor(FId);
    // Shown also when a write fails: the lines written before it are committed, and a touch on a line still
    // shown open would write it once more.
    std::exception_ptr failure;
    try {
        editor->completeAll();
    } catch (...) {
        failure = std::current_exception();
    }
    // The board is redrawn on both success and failure, so lines completed before a failure show
    // as done.
    renderFr->refreshData(editor->getLines());
    if (failure)
        std::rethrow_exception(failure);
}

void TEditBonF::ActionCloseExecute() {
    // Closes the modal loop with mrCancel; nothing is saved here.
    done(mrCancel);
}

void TEditBonF::execute(int id, int seqNo) {
    // The form has no parent and lives on the stack. exec blocks until the dialog closes, and the
    // form is destroyed when execute returns.
    TEditBonF form;
    form.FId = id;
    form.FseqNo = seqNo;
    form.loadBon();
    form.exec();
}
