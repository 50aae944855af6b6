#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QPushButton;
class QWidget;
class TActionButton;
class TcxTreeList;

// The look of the program's dialogs: borderless, centred on the desktop, the frame colour (95, 88, 73)
// showing as a 2-pixel frame around a panel in the button-face colour that holds everything, Tahoma
// 16 px, the classic style.

QColor dialogFrameColor();
QColor buttonFaceColor();
// Tahoma, 16 pixels high, regular (registers the font files first).
QFont dialogFont();

// Applies the look to the dialog and returns the inner panel, on which every control of the dialog is
// placed (by the caller's own layout or by positions); the dialog sizes itself (TDialog::setDialogSize).
// The dialog is centred on the desktop each time it is shown.
QWidget* applyDialogLook(QDialog* dialog);

// Centres the window on the desktop (the primary screen's available area).
void centreOnDesktop(QWidget* window);
// The classic look ("Windows" style) for the widget and its descendants.
void applyClassicStyle(QWidget* widget);

constexpr int kDialogButtonWidth = 150;
constexpr int kDialogButtonHeight = 65;

// "OK", bold, 150 by 65, the dialog's default button (Enter presses it). The caller connects clicked.
QPushButton* makeOkButton(QWidget* parent);
// "Cancel (Esc)", 150 by 65, the cancel button: Esc presses it, and a click rejects the dialog it is on.
QPushButton* makeCancelButton(QWidget* parent);
// A panel with the OK and the Cancel button at its right end, 6 pixels apart.
struct TOkCancelPanel {
    QWidget* panel;
    QPushButton* ok;
    QPushButton* cancel;
};
TOkCancelPanel makeOkCancelPanel(QWidget* parent);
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
