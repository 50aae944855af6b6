#include "renderFrame.h"

#include <QTimer>

// Placeholder until the board is built: keeps the tree building.
TrenderFr::TrenderFr(QWidget* parent) : QWidget(parent) {
    refreshTimer = new QTimer(this);
    contentP = new QWidget(this);
}
TrenderFr::~TrenderFr() = default;
void TrenderFr::refreshData(const IInterfaceList&) {}
void TrenderFr::setColumnWidth(int) {}
void TrenderFr::checkNewBons() {}
void TrenderFr::numberCharPresssed(QChar) {}
void TrenderFr::setContentMargins(int) {}
