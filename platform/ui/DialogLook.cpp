/*
 * Gives the program's dialogs their look. applyDialogLook makes the dialog frameless and fills it
 * with the frame colour, then lays a button-face panel inside a 2-pixel margin, so the colour
 * shows as a frame. A filter owned by the dialog restyles it and its descendants and centres it on
 * every show, which reaches controls added after the look was applied. The button factories build
 * the fixed-size OK and Cancel buttons; the Cancel button's filter and clicked connection turn Esc
 * straight into a reject.
 */
#include "DialogLook.h"

#include "Dialog.h"
#include "Fonts.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace {
// When the application's style already is the "Windows" one it is returned and nothing is cached,
// so that check repeats on each call; otherwise one "Windows" style is created and kept for later
// calls, and a failed creation is tried again next time.
QStyle* classicStyle() {
    static QStyle* style = nullptr;
    if (!style) {
        if (QApplication::style() &&
            QApplication::style()->name().compare(u"windows", Qt::CaseInsensitive) == 0)
            return QApplication::style();
        style = QStyleFactory::create(QStringLiteral("Windows"));
        // Parented to the application, which then owns and deletes it.
        if (style)
            style->setParent(qApp);
    }
    return style;
}

// Centres the dialog and gives late-added controls the classic style each time it is shown.
class DialogLookFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the dialog the filter belongs to is handled; returning false lets the show reach
        // the dialog as usual.
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* w = static_cast<QWidget*>(watched);
            applyClassicStyle(w);
            centreOnDesktop(w);
        }
        return false;
    }
};

// A shortcut only shows the button pressed and clicks it 100 ms later; a key typed meanwhile would still go
// to the dialog. Esc clicks the cancel button at once instead.
class ClickAtOnce final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Ambiguous shortcuts are left to Qt; an unambiguous one is clicked here and consumed, so
        // Qt's delayed click does not follow.
        if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
            // The filter is installed only on buttons, by makeCancelButton, so the cast holds.
            static_cast<QAbstractButton*>(watched)->click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

QColor dialogFrameColor() {
    return QColor(95, 88, 73);
}

QColor buttonFaceColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

QFont dialogFont() {
    registerTahoma();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    return font;
}

void centreOnDesktop(QWidget* window) {
    // Only the primary screen counts, whichever screen the window is on; with no screen or no
    // window nothing moves.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !window)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // Example: an available area of 0,0 1920 by 1040 and a 600 by 400 frame give the position 660,
    // 320.
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

void applyClassicStyle(QWidget* widget) {
    QStyle* style = classicStyle();
    if (!style || !widget)
        return;
    const auto restyle = [style](QWidget* w) {
        // Widgets already on the style are skipped, so repeated shows only walk the tree.
        if (w->style() == style)
            return;
        // A style set on a widget with a style sheet resets its font: it keeps the one it had.
        const QFont font = w->font();
        w->setStyle(style);
        if (w->font() != font)
            w->setFont(font);
    };
    restyle(widget);
    // findChildren reaches descendants at any depth, also those created since an earlier call.
    for (QWidget* child : widget->findChildren<QWidget*>())
        restyle(child);
}

QWidget* applyDialogLook(TDialog* dialog) {
    // Replaces every window flag the dialog had with a frameless dialog window.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setFont(dialogFont());

    QPalette framePalette = dialog->palette();
    framePalette.setColor(QPalette::Window, dialogFrameColor());
    dialog->setPalette(framePalette);
    // The layout's 2-pixel margins leave this filled background visible around the panel as the
    // frame.
    dialog->setAutoFillBackground(true);

    auto* panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Starts from the application palette and only overrides Window, so the panel covers the frame
    // colour everywhere inside the margins.
    QPalette panelPalette = QApplication::palette();
    panelPalette.setColor(QPalette::Window, buttonFaceColor());
    panel->setPalette(panelPalette);
    panel->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(panel);

    // The filter is a child of the dialog and goes with it.
    dialog->installEventFilter(new DialogLookFilter(dialog));
    // Styles what exists now; controls added later get the style from the filter when the dialog
    // is shown.
    applyClassicStyle(dialog);
    return panel;
}

QPushButton* makeOkButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("OK"), parent);
    button->setObjectName(QStringLiteral("okBtn"));
    button->setFixedSize(kDialogButtonWidth, kDialogButtonHeight);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    // The default button is what QDialog presses on Enter when the focus is not on a push or tool
    // button.
    button->setDefault(true);
    return button;
}

QPushButton* makeCancelButton(QWidget* parent) {
    auto* button = new QPushButton(QStringLiteral("Cancel (Esc)"), parent);
    button->setObjectName(QStringLiteral("cancelBtn"));
    button->setFixedSize(kDialogButtonWidth, kDialogButtonHeight);
    // Esc reaches the button as a Shortcut event, which the ClickAtOnce filter turns into an
    // immediate click.
    button->setShortcut(QKeySequence(Qt::Key_Escape));
    button->installEventFilter(new ClickAtOnce(button));
    // The window is looked up at click time, so it rejects whichever dialog the button is on then;
    // on a window that is not a dialog nothing happens. The connection ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        if (auto* dialog = qobject_cast<QDialog*>(button->window()))
            dialog->reject();
    });
    return button;
}

TOkCancelPanel makeOkCancelPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    QPushButton* ok = makeOkButton(panel);
    QPushButton* cancel = makeCancelButton(panel);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // The stretch takes the free width, pushing both buttons to the right end.
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    return {panel, ok, cancel};
}
