#pragma once

#include "Dialog.h"

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class TActionButton;
class TIdCheckList;

// The production point chooser: the ticked ids go to "selected_invents".
class TFindInventsF final : public TDialog {
    Q_OBJECT
public:
    explicit TFindInventsF(QWidget* parent = nullptr);

    // Shows the chooser; the outcome is in "selected_invents".
    static void execute();
    // Shows the chooser while no production point is chosen; raises "No invents selected!" when none is
    // chosen afterwards.
    static void checkInvents();

    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QWidget* FlowPanel1 = nullptr;
    TActionButton* cxButton1 = nullptr;
    TActionButton* cxButton2 = nullptr;
    TIdCheckList* dataG = nullptr;
    int dataGINCLUDED = -1;
    int dataGName = -1;
    int dataGId = -1;

protected:
    // Focuses the first row when none has the focus.
    void FormActivate() override;

private:
    void buildList(QBoxLayout* box);
    void buildArrowButtons(QBoxLayout* box);
    void buildButtons(QBoxLayout* box);
    void loadInvents();
    void checkSelection();
    void saveInvents();
    void okBtnClick();
};
