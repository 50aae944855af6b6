/*
 * Builds the Up and Down arrow column that sits beside a dialog's list. Each arrow is an action in
 * a key action list over the dialog, bound to a button that is added to a vertical layout on a new
 * panel. Triggering either action moves the list's focused row by that arrow's delta and gives the
 * list the keyboard.
 */
#include "RowMoves.h"

#include "Keys.h"
#include "cxEdits.h"
#include "cxTreeList.h"

#include <QAction>
#include <QDialog>
#include <QVBoxLayout>

TArrowButtons makeArrowButtons(QDialog* dialog, TcxTreeList* list, QWidget* parent, int spacing) {
    // The list of actions lives on the dialog, so the Up and Down keys reach the actions from any
    // of its controls before that control sees them.
    auto* actions = new TKeyActionList(dialog);
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("FlowPanel1"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    const auto arrow = [&](const char* action, const QString& text, Qt::Key key, int delta,
                           const char* name) {
        QAction* a = actions->addAction(text, {QKeySequence(key)});
        a->setObjectName(QString::fromLatin1(action));
        // The list is the context object, so the connection goes with the list; setFocus brings
        // the keyboard back after a click on the button.
        QObject::connect(a, &QAction::triggered, list, [list, delta] {
            list->moveFocus(delta);
            list->setFocus();
        });
        auto* button = new TActionButton(panel);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::TabFocus);
        button->setAction(a);
        button->setFixedSize(80, 65);
        column->addWidget(button);
        return button;
    };
    TActionButton* up = arrow("ActionUp", QStringLiteral("Up"), Qt::Key_Up, -1, "cxButton1");
    TActionButton* down = arrow("ActionDown", QStringLiteral("Down"), Qt::Key_Down, +1, "cxButton2");
    column->addStretch(1);
    return {panel, up, down};
}
