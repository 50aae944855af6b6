#pragma once

#include "Variant.h"

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QFileDialog;

// A one-line edit for whole numbers that may also be empty (a currency edit without decimals, shown as
// "0;-0"). The typed text becomes the value with postEditValue.
class TcxIntegerEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit TcxIntegerEdit(QWidget* parent = nullptr);

    // The posted value: an empty Variant when the field is empty, else an int.
    Variant value() const { return FValue; }
    // An empty or null Variant clears the field; anything else is shown as a whole number.
    void setValue(const Variant& value);
    // Takes the text being edited into the value and shows it in the display form ("007" as "7").
    void postEditValue();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    Variant FValue;
};

// A push button that can be bound to an action: it shows the action's text, follows its enabled and
// visible state and triggers it when clicked. Its text can wrap onto several lines. Bound to a checkable
// action it works as a speed button: it is down exactly when the action is checked, and a click only runs
// the action, so the selected button of an exclusive group stays down when it is clicked again.
class TActionButton final : public QPushButton {
    Q_OBJECT
public:
    explicit TActionButton(QWidget* parent = nullptr);
    explicit TActionButton(const QString& text, QWidget* parent = nullptr);

    void setAction(QAction* action);
    QAction* action() const { return FAction; }
    void setWordWrap(bool on);
    bool wordWrap() const { return FWordWrap; }
    // A caption of the button's own, shown instead of the action's (empty: the action's).
    void setCaption(const QString& caption);
    // The face colour while the button is down or checked (invalid: the style's own).
    void setPressedColor(const QColor& color);
    QColor pressedColor() const { return FPressedColor; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void syncFromAction();

    QAction* FAction = nullptr;
    bool FWordWrap = false;
    QString FCaption;
    QColor FPressedColor;
};

// A one-line edit with buttons at its right edge (a button edit with one ellipsis button).
class TcxButtonEdit final : public QWidget {
    Q_OBJECT
public:
    explicit TcxButtonEdit(QWidget* parent = nullptr, int buttonWidth = 100);

    QString text() const;
    void setText(const QString& text);
    // Makes the editor's text the posted value (a line edit has no separate pending state).
    void postEditValue() {}
    QLineEdit* edit() const { return FEdit; }
    QPushButton* button(int index) const;
    int buttonCount() const { return int(FButtons.size()); }

signals:
    // A button was pressed; index counts from 0.
    void buttonClick(int index);

private:
    QLineEdit* FEdit;
    QList<QPushButton*> FButtons;
};

// A file-open dialog set up like the platform's open dialog: a title, a filter given as
// "Description|pattern|Description|pattern", a file name to start on, and only existing files.
class TOpenDialog final {
public:
    QString Title;
    QString Filter;
    QString FileName;

    // The filter as Qt name filters ("*.*" is every file here).
    static QStringList nameFilters(const QString& filter);

    // Shows the dialog over parent; true and FileName set to the chosen file's full path when a file was
    // chosen.
    bool Execute(QWidget* parent);
};
