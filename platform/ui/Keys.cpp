#include "Keys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

QChar typedCharacter(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    const QString text = event->text();
    return text.size() == 1 ? text.at(0) : QChar();
}

// --- TKeyActionList

TKeyActionList::TKeyActionList(QWidget* window) : QObject(window), FWindow(window) {
    qApp->installEventFilter(this);
}

TKeyActionList::~TKeyActionList() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QAction* TKeyActionList::addAction(const QString& text, const QList<QKeySequence>& shortcuts) {
    auto* action = new QAction(text, this);
    // Not added to any widget, so Qt's shortcut map never sees the keys: this list dispatches them.
    action->setShortcuts(shortcuts);
    FActions.append(action);
    return action;
}

QAction* TKeyActionList::actionForKey(const QKeySequence& key) const {
    for (QAction* action : FActions) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut == key)
                return action;
    }
    return nullptr;
}

bool TKeyActionList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != FWindow || !FWindow->isVisible())
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    // Keypad keys count as their plain keys.
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    QAction* action = actionForKey(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    if (!action)
        return false;
    action->trigger();
    return true;
}
