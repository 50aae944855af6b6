#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class TcxTreeList;

// The dialog in which the point-of-sale database is chosen by its alias (setting "alias"), among the
// aliases that the configuration database lists for this station.
class TselectDBAliasF : public QDialog {
    Q_OBJECT
public:
    explicit TselectDBAliasF(QWidget* parent = nullptr);
    ~TselectDBAliasF() override;

    // The stored alias; before start the dialog asks for one when none is stored (cancelled: the silent
    // abort).
    static QString getConnectionAlias();
    // The connection string of the chosen database; the silent abort when no alias is stored once started.
    static QString getConnectionString();
    // Shows the dialog modally (the settings menu).
    static void execute();

    QWidget* Panel1;
    QLabel* Label1;
    TcxTreeList* dataG;
    int dataGKey;
    QWidget* Panel2;
    QPushButton* okBtn;
    QPushButton* cancelBtn;
    QWidget* FlowPanel1;
    QToolButton* cxButton1;
    QToolButton* cxButton2;
    QAction* ActionUp;
    QAction* ActionDown;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void okBtnClick();
    void dataGDblClick();
    void FormActivate();
    void ActionUpExecute();
    void ActionDownExecute();
    void validate();
    void loadData();
    void saveData();
};
