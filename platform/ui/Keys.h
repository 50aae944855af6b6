#pragma once

#include <QChar>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QKeyEvent;
class QWidget;

// The one character a key press types, as a window's key preview passes it on; null for a key held with
// Ctrl, Alt or Meta (a shortcut, not text) and for a key that types no single character.
QChar typedCharacter(const QKeyEvent* event);

// The key preview of the program's windows: a key press sent to a widget goes first to the handlers
// registered for the widget's window, in the order they were registered, and only then to the widget. It
// is previewed once, where it was first sent, however far it then travels up the window and also when a
// handler or a widget sends the same event on to another widget (as an item view hands the key that opened
// an editor to the editor); a window opened over another (a modal dialog) has its own keys. The application
// object hands every key press to dispatch.
class TKeyPreview final {
public:
    // True: the handler took the key, and nothing else sees it.
    using Handler = std::function<bool(QKeyEvent*)>;

    // The handler previews the keys of window until owner (the window or a part of it) is destroyed.
    static void add(QWidget* window, QObject* owner, Handler handler);
    // The window's handler of typed characters (see typedCharacter), run under TApplication::guarded; the
    // key goes on to the widget.
    static void addKeyPress(QWidget* window, std::function<void(QChar)> onKeyPress);
    // Runs the handlers of the receiver's window and, when none took the key, deliver (the widget's own
    // handling); true when a handler took it, else what deliver returns. The key sent on while this runs
    // for it goes to deliver alone.
    static bool dispatch(QWidget* receiver, QKeyEvent* event, const std::function<bool()>& deliver);
};

// The actions of one window, in list order, with the keys they answer. A key pressed anywhere in the window
// runs the first action of the list whose shortcut or secondary shortcut it matches, before the focused
// control sees it; so two actions may share a key and the first one wins (Qt's own shortcut map would fire
// neither).
class TKeyActionList final : public QObject {
    Q_OBJECT
public:
    explicit TKeyActionList(QWidget* window);

    // A new action owned by the list; shortcuts are the primary one followed by the secondary ones.
    QAction* addAction(const QString& text, const QList<QKeySequence>& shortcuts);
    // The first enabled action answering the key, or null.
    QAction* actionForKey(const QKeySequence& key) const;

private:
    bool previewKey(const QKeyEvent* keyEvent);

    QWidget* FWindow;
    QList<QAction*> FActions;
};
