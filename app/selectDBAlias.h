#pragma once

#include "Dialog.h"

#include <QString>

class QLabel;
class QPushButton;
class TActionButton;
class TcxTreeList;

// The dialog in which the point-of-sale database is chosen by its alias (setting "alias"), among the
// aliases that the configuration database lists for this station.
class TselectDBAliasF final : public TDialog {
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
    TActionButton* cxButton1;
    TActionButton* cxButton2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Focuses the stored alias's row, else the first row.
    void FormActivate() override;

private:
    void buildArrowButtons();
    void layOut();
    void okBtnClick();
    void dataGDblClick();
    void validate();
    void loadData();
    void saveData();
};
