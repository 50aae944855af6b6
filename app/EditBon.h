#pragma once

#include "Dialog.h"

#include <QString>

class QAction;
class QGridLayout;
class QLabel;
class TActionButton;
class TKeyActionList;
class TrenderFr;

// The ticket editor: the header of one ticket and its lines as cards; touching a line toggles it.
class TEditBonF final : public TDialog {
    Q_OBJECT
public:
    explicit TEditBonF(QWidget* parent = nullptr);
    ~TEditBonF() override;

    // Opens the editor for the ticket with that id, showing seqNo as its number; returns when it closes.
    static void execute(int id, int seqNo);

    QWidget* Panel1 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* headerP = nullptr;
    QLabel* seqNoL = nullptr;
    QLabel* inventsL = nullptr;
    QLabel* objectL = nullptr;
    QLabel* startDTL = nullptr;
    QLabel* numberL = nullptr;
    QLabel* waiterL = nullptr;
    QLabel* tableL = nullptr;
    QLabel* timeL = nullptr;
    QWidget* Panel2 = nullptr;
    TActionButton* cxButton1 = nullptr;
    TActionButton* cxButton2 = nullptr;
    TrenderFr* renderFr = nullptr;
    TKeyActionList* ActionList1 = nullptr;
    QAction* ActionCompleteAll = nullptr;
    QAction* ActionClose = nullptr;

private:
    void buildHeader();
    void buildActions();
    void buildButtons();
    void FormCreate();
    void FormKeyPress(QChar key);
    void ActionCompleteAllExecute();
    void ActionCloseExecute();
    void loadBon();

    int FId = 0;
    int FseqNo = 0;
};
