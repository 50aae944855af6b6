#pragma once

#include <QChar>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QEvent;
class QKeyEvent;
class QWidget;

// The one character a key press types, as a window's key preview passes it on; null for a key held with
// Ctrl, Alt or Meta (a shortcut, not text) and for a key that types no single character.
QChar typedCharacter(const QKeyEvent* event);

// The actions of one window, in list order, with the keys they answer. A key pressed anywhere in the window
// runs the first action of the list whose shortcut or secondary shortcut it matches, before the focused
// control sees it; so two actions may share a key and the first one wins (Qt's own shortcut map would fire
// neither).
class TKeyActionList final : public QObject {
    Q_OBJECT
public:
    explicit TKeyActionList(QWidget* window);
    ~TKeyActionList() override;

    // A new action owned by the list; shortcuts are the primary one followed by the secondary ones.
    QAction* addAction(const QString& text, const QList<QKeySequence>& shortcuts);
    const QList<QAction*>& actions() const { return FActions; }
    // The first enabled action answering the key, or null.
    QAction* actionForKey(const QKeySequence& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FWindow;
    QList<QAction*> FActions;
};
