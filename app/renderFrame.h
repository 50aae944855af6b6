#pragma once

#include "Interfaces.h"
#include "touchElement.h"

#include <QEvent>
#include <QWidget>

class QTimer;

// Message 1555: to the board's parent, a reload request; to the board itself, lay the cards out again.
constexpr QEvent::Type WM_RENDER_REFRESH = QEvent::Type(1555);

// The ticket board: cards laid out top-down in columns above a navigation bar.
class TrenderFr : public QWidget {
    Q_OBJECT
public:
    explicit TrenderFr(QWidget* parent = nullptr);
    ~TrenderFr() override;

    // Replaces the content; every item must support ITouchElement.
    void refreshData(const IInterfaceList& touchElements);
    // The minimum column width for the next layout.
    void setColumnWidth(int value);
    // The new-ticket check over every ticket the board holds.
    void checkNewBons();
    // One typed character of a sequence number.
    void numberCharPresssed(QChar ch);
    // The margins of the content area (3 in the board's own form).
    void setContentMargins(int margin);

    QTimer* refreshTimer = nullptr; // 5000 ms, running from creation
    QWidget* contentP = nullptr;
};
