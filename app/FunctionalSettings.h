#pragma once

#include "Dialog.h"
#include "cxEdits.h"

#include <QString>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TIdCheckList;

// The functional settings: warning durations, grouping modifiers, the sales object display, font size,
// column width, the settings password and the three sounds, all local settings.
class TFunctionalSettingsF final : public TDialog {
    Q_OBJECT
public:
    explicit TFunctionalSettingsF(QWidget* parent = nullptr);

    // Shows the dialog; OK stores what it shows.
    static void execute();
    // Shows the dialog while "warning_duration" is empty.
    static void checkSettings();

    QWidget* Panel1 = nullptr;
    TcxIntegerEdit* warningDurationE = nullptr;
    TcxIntegerEdit* warningDurationCriticalE = nullptr;
    TIdCheckList* groupModifiersG = nullptr;
    int groupModifiersGINCLUDED = -1;
    int groupModifiersGName = -1;
    int groupModifiersGId = -1;
    QCheckBox* showObjectsCB = nullptr;
    TcxIntegerEdit* fontSizeE = nullptr;
    TcxIntegerEdit* columnWidthE = nullptr;
    QLineEdit* passwordE = nullptr;
    TcxButtonEdit* soundOnNewE = nullptr;
    TcxButtonEdit* soundOnWarningE = nullptr;
    TcxButtonEdit* soundOnWarningCriticalE = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    TOpenDialog selectSounDlg;

protected:
    // Focuses the first modifier row when none has the focus.
    void FormActivate() override;

private:
    void buildFields(QGridLayout* grid);
    void buildModifierList(QGridLayout* grid, int row);
    void setTabOrderOfFields();
    void okBtnClick();
    void soundOnNewEPropertiesButtonClick(TcxButtonEdit* Sender, int AButtonIndex);
    void postEdits();
    void loadData();
    void saveData();
};
