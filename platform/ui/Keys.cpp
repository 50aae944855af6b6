/*
 * Runs key previews per window ahead of normal key delivery. TKeyPreview keeps one global list of
 * handlers, each tied to a window and an owner through QPointer; dispatch, which the application's
 * notify calls for each key press, runs the handlers of the receiver's window and delivers the key
 * only when none takes it. eventsUnderWay keeps an event met again while it is under way from
 * being previewed twice. TKeyActionList registers one such handler that triggers the enabled
 * action whose shortcut matches the key.
 */
#include "Keys.h"

#include "Application.h"

#include <QAction>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>

// Ctrl, Alt or Meta make any key count as no character; an empty text or one of more than one unit
// also gives a null QChar.
QChar typedCharacter(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QChar();
    const QString text = event->text();
    return text.size() == 1 ? text.at(0) : QChar();
}

// --- TKeyPreview

namespace {
struct PreviewEntry {
    QPointer<QWidget> window;
    QPointer<QObject> owner;
    TKeyPreview::Handler handler;
};

std::vector<PreviewEntry>& previewEntries() {
    static std::vector<PreviewEntry> entries;
    return entries;
}
} // namespace

void TKeyPreview::add(QWidget* window, QObject* owner, Handler handler) {
    // Entries are only appended here; dead ones are dropped in runHandlers.
    previewEntries().push_back({window, owner, std::move(handler)});
}

void TKeyPreview::addKeyPress(QWidget* window, std::function<void(QChar)> onKeyPress) {
    // Always returns false, so typed characters are only observed and still reach the widget; an
    // exception in onKeyPress goes to guarded and does not stop delivery.
    add(window, window, [onKeyPress = std::move(onKeyPress)](QKeyEvent* event) {
        const QChar ch = typedCharacter(event);
        if (!ch.isNull())
            TApplication::guarded([&] { onKeyPress(ch); });
        return false;
    });
}

namespace {
// The key events being previewed or handled after their preview, innermost last.
std::vector<const QKeyEvent*>& eventsUnderWay() {
    static std::vector<const QKeyEvent*> events;
    return events;
}

bool runHandlers(const QWidget* receiver, QKeyEvent* event) {
    std::vector<PreviewEntry>& all = previewEntries();
    // An entry goes once its window or owner is destroyed; that is the only way to unregister.
    std::erase_if(all, [](const PreviewEntry& e) { return !e.window || !e.owner; });
    const QWidget* window = receiver->window();
    // A copy: a handler may open a window whose handlers come and go while this one runs.
    std::vector<PreviewEntry> mine;
    for (const PreviewEntry& e : all)
        if (e.window == window)
            mine.push_back(e);
    // Handlers run in registration order and the first that returns true takes the key; the
    // pointers are checked again because an earlier handler may destroy a window or owner.
    for (const PreviewEntry& e : mine)
        if (e.window && e.owner && e.handler(event))
            return true;
    return false;
}
} // namespace

bool TKeyPreview::dispatch(QWidget* receiver, QKeyEvent* event, const std::function<bool()>& deliver) {
    std::vector<const QKeyEvent*>& underWay = eventsUnderWay();
    // An event already on the stack is only delivered, so no key gets a second preview.
    if (std::ranges::find(underWay, event) != underWay.end())
        return deliver();
    underWay.push_back(event);
    // Pops even when a handler or the delivery throws.
    const auto done = qScopeGuard([&underWay] { underWay.pop_back(); });
    // deliver runs only when no handler took the key.
    return runHandlers(receiver, event) || deliver();
}

// --- TKeyActionList

TKeyActionList::TKeyActionList(QWidget* window) : QObject(window), FWindow(window) {
    // The owner is this list, a child of the window, so destroying either ends the entry.
    TKeyPreview::add(window, this, [this](QKeyEvent* event) { return previewKey(event); });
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
        // Disabled actions are skipped; the first enabled match in the order added wins.
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            if (shortcut == key)
                return action;
    }
    return nullptr;
}

bool TKeyActionList::previewKey(const QKeyEvent* keyEvent) {
    // A hidden window's list takes no keys.
    if (!FWindow->isVisible())
        return false;
    const int key = keyEvent->key();
    // Lone modifier presses and unknown keys never match a shortcut.
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control ||
        key == Qt::Key_Alt || key == Qt::Key_Meta)
        return false;
    // Keypad keys count as their plain keys.
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    // Example: keypad Enter with Ctrl gives Ctrl+Enter, which matches a Ctrl+Enter shortcut but
    // not Ctrl+Return.
    QAction* action = actionForKey(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    if (!action)
        return false;
    // The key counts as taken, so the widget never receives it.
    action->trigger();
    return true;
}
