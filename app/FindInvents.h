#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class TActionButton;
class TKeyActionList;
class TcxTreeList;

// The production point chooser: the ticked ids go to "selected_invents".
class TFindInventsF : public QDialog {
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
    TcxTreeList* dataG = nullptr;
    int dataGINCLUDED = -1;
    int dataGName = -1;
    int dataGId = -1;
    TKeyActionList* Actions = nullptr;
    QAction* ActionUp = nullptr;
    QAction* ActionDown = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadInvents();
    void checkSelection();
    void saveInvents();
    void FormActivate();
    void okBtnClick();
    void cancelBtnClick();
    void ActionUpExecute();
    void ActionDownExecute();
};
