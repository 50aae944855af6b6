#pragma once

class QDialog;
class QWidget;
class TActionButton;
class TcxTreeList;

// The arrow buttons beside a dialog's list: the actions "Up" (ActionUp) and "Down" (ActionDown), on the Up
// and Down keys in an action list of the dialog (so the keys work wherever the dialog's focus is), move the
// list's focused row to the previous / next one (nothing moves at the ends) and give the list the keyboard.
// Their buttons (cxButton1, cxButton2), 80 by 65, stand one below the other, spacing pixels apart, at the top
// of a panel (FlowPanel1). Tab reaches the buttons; a click leaves the keyboard with the list.
struct TArrowButtons {
    QWidget* panel;
    TActionButton* up;
    TActionButton* down;
};
TArrowButtons makeArrowButtons(QDialog* dialog, TcxTreeList* list, QWidget* parent, int spacing);
