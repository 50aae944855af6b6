#pragma once

#include <QColor>
#include <QFont>

class QPushButton;
class QWidget;
class TDialog;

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
QWidget* applyDialogLook(TDialog* dialog);

// Centres the window on the desktop (the primary screen's available area).
void centreOnDesktop(QWidget* window);
// The classic look ("Windows" style) for the widget and its descendants.
void applyClassicStyle(QWidget* widget);

constexpr int kDialogButtonWidth = 150;
constexpr int kDialogButtonHeight = 65;

// "OK", bold, 150 by 65, the dialog's default button (Enter presses it). The caller connects clicked.
QPushButton* makeOkButton(QWidget* parent);
// "Cancel (Esc)", 150 by 65, the cancel button: Esc clicks it at once; a click rejects the dialog it is on.
QPushButton* makeCancelButton(QWidget* parent);
// A panel with the OK and the Cancel button at its right end, 6 pixels apart.
struct TOkCancelPanel {
    QWidget* panel;
    QPushButton* ok;
    QPushButton* cancel;
};
TOkCancelPanel makeOkCancelPanel(QWidget* parent);
