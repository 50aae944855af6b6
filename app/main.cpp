#include "main.h"

#include "Application.h"
#include "Clock.h"
#include "DialogLook.h"
#include "Graphics.h"
#include "Keys.h"
#include "Settings.h"
#include "cfgDM.h"
#include "cfgSettings.h"
#include "cxEdits.h"
#include "dateparsing.h"
#include "monitorDM.h"
#include "renderFrame.h"
#include "vdkFileUtils.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBackingStore>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

QString& logFileOverride() {
    static QString name;
    return name;
}

QByteArray utf16LittleEndian(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar ch : text) {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}

// A box of margins around a panel that takes no room while the panel is hidden.
class CollapsingBox final : public QVBoxLayout {
public:
    QSize sizeHint() const override { return isEmpty() ? QSize(0, 0) : QVBoxLayout::sizeHint(); }
    QSize minimumSize() const override { return isEmpty() ? QSize(0, 0) : QVBoxLayout::minimumSize(); }
};

// Lays its items out from left to right in their order and starts a new row where the next one does not fit;
// hidden items take no room. It asks for no width of its own: however many items are shown, the window's
// minimum width stays as it was, and the items that do not fit are the panel's affair.
class FlowBox final : public QLayout {
public:
    explicit FlowBox(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~FlowBox() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { FItems.append(item); }
    int count() const override { return int(FItems.size()); }
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    QSize sizeHint() const override {
        QSize row(0, 0);
        for (const QLayoutItem* item : FItems)
            if (!item->isEmpty()) {
                const QSize size = item->sizeHint();
                row = QSize(row.width() + size.width(), std::max(row.height(), size.height()));
            }
        return row;
    }
    QSize minimumSize() const override { return QSize(0, sizeHint().height()); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        QPoint at = rect.topLeft();
        int rowHeight = 0;
        for (QLayoutItem* item : FItems) {
            if (item->isEmpty())
                continue;
            const QSize size = item->sizeHint();
            if (at.x() > rect.left() && at.x() + size.width() > rect.left() + rect.width()) {
                at = QPoint(rect.left(), at.y() + rowHeight);
                rowHeight = 0;
            }
            item->setGeometry(QRect(at, size));
            at.rx() += size.width();
            rowHeight = std::max(rowHeight, size.height());
        }
    }

private:
    QList<QLayoutItem*> FItems;
};

} // namespace

TmainF::TmainF(QWidget* parent) : QWidget(parent) {
    buildForm();
    FormCreate();
}

TmainF::~TmainF() {
    TApplication::setExceptionHandler(nullptr);
}

void TmainF::buildForm() {
    // The work area as the size, also where no window manager maximises the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
    setAutoFillBackground(true);
    setPaletteColor(this, QPalette::Window, QColor(201, 196, 186));
    setFont(dialogFont());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    buildTopBar(root);
    // The board sits directly on the window: its reload requests go to its parent.
    renderFr = new TrenderFr(this);
    renderFr->setObjectName(QStringLiteral("renderFr"));
    root->addWidget(renderFr, 1);
    buildErrorBar(root);
    buildTimers();
    buildActions();
    buildViewButtons();

    TKeyPreview::addKeyPress(this, [this](QChar ch) { FormKeyPress(ch); });
    refreshTimer->start();
}

// The production point names, the time of day, the view buttons and the settings button.
void TmainF::buildTopBar(QBoxLayout* root) {
    actionsP = new QWidget(this);
    actionsP->setObjectName(QStringLiteral("actionsP"));
    actionsP->setFixedHeight(81);
    actionsP->setAutoFillBackground(true);
    setPaletteColor(actionsP, QPalette::Window, QApplication::palette().color(QPalette::Base));
    auto* topBox = new QVBoxLayout;
    topBox->setContentsMargins(3, 3, 3, 3);
    topBox->addWidget(actionsP);
    root->addLayout(topBox);

    auto* actionsBox = new QVBoxLayout(actionsP);
    actionsBox->setContentsMargins(3, 3, 3, 3);
    actionsBox->setSpacing(0);

    Panel1 = new QWidget(actionsP);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(29);
    auto* stripBox = new QHBoxLayout(Panel1);
    stripBox->setContentsMargins(0, 0, 0, 0);
    inventsL = new QLabel(QStringLiteral("База"), Panel1);
    inventsL->setObjectName(QStringLiteral("inventsL"));
    inventsL->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Clipped to the strip: no list of names widens the window.
    inventsL->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stripBox->addWidget(inventsL, 1);
    timeL = new QLabel(Panel1);
    timeL->setObjectName(QStringLiteral("timeL"));
    timeL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = dialogFont();
    bold.setBold(true);
    timeL->setFont(bold);
    timeL->hide();
    stripBox->addWidget(timeL);
    actionsBox->addWidget(Panel1);

    auto* buttonsBox = new QHBoxLayout;
    buttonsBox->setContentsMargins(0, 0, 0, 0);
    buttonsBox->setSpacing(0);
    FlowPanel1 = new QWidget(actionsP);
    FlowPanel1->setObjectName(QStringLiteral("FlowPanel1"));
    new FlowBox(FlowPanel1); // the panel's layout, owned by it
    buttonsBox->addWidget(FlowPanel1, 1);
    ActionSettingsBtn = new TActionButton(actionsP);
    ActionSettingsBtn->setObjectName(QStringLiteral("ActionSettingsBtn"));
    buttonsBox->addWidget(ActionSettingsBtn, 0, Qt::AlignTop);
    actionsBox->addLayout(buttonsBox, 1);
}

// The red message at the bottom, hidden until an error comes.
void TmainF::buildErrorBar(QBoxLayout* root) {
    msgP = new QWidget(this);
    msgP->setObjectName(QStringLiteral("msgP"));
    msgP->setAutoFillBackground(true);
    setPaletteColor(msgP, QPalette::Window, QApplication::palette().color(QPalette::Button));
    auto* msgInner = new QVBoxLayout(msgP);
    msgInner->setContentsMargins(3, 3, 3, 3);
    msgL = new QLabel(msgP);
    msgL->setObjectName(QStringLiteral("msgL"));
    msgL->setWordWrap(false);
    msgL->setTextFormat(Qt::PlainText);
    // Clipped to the bar: no message widens the window.
    msgL->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont msgFont(QStringLiteral("Tahoma"));
    msgFont.setPixelSize(13);
    msgL->setFont(msgFont);
    setPaletteColor(msgL, QPalette::WindowText, Qt::red);
    msgInner->addWidget(msgL);
    msgP->hide();
    msgP->installEventFilter(this);
    msgL->installEventFilter(this);
    auto* msgBox = new CollapsingBox;
    msgBox->setContentsMargins(3, 3, 3, 3);
    msgBox->addWidget(msgP);
    root->addLayout(msgBox);
}

void TmainF::buildTimers() {
    msgTimer = new QTimer(this);
    msgTimer->setObjectName(QStringLiteral("msgTimer"));
    msgTimer->setInterval(10000);
    connect(msgTimer, &QTimer::timeout, this, TApplication::guardedSlot([this] { msgTimerTimer(); }));

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setInterval(1000);
    connect(refreshTimer, &QTimer::timeout, this, TApplication::guardedSlot([this] { refreshTimerTimer(); }));
}

// The actions in list order, their exclusive groups and what they run.
void TmainF::buildActions() {
    auto makeAction = [this](const char* name, const QString& caption) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    ActionExit = makeAction("ActionExit", QStringLiteral("Exit"));
    ActionSettings = makeAction("ActionSettings", QStringLiteral("Settings (F8)"));
    ActionSettings->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::CTRL | Qt::Key_8)});
    ActionMonitor = makeAction("ActionMonitor", QStringLiteral("Monitor"));
    ActionMonitor->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_2)});
    ActionHistory = makeAction("ActionHistory", QStringLiteral("History"));
    ActionHistory->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_3)});
    ActionFullContent = makeAction("ActionFullContent", QStringLiteral("Full Content"));
    ActionNotCompletedOnly = makeAction("ActionNotCompletedOnly", QStringLiteral("Not Completed Only"));
    ActionSortByTime = makeAction("ActionSortByTime", QStringLiteral("Sort By Time"));
    ActionSortByWaiter = makeAction("ActionSortByWaiter", QStringLiteral("Sort By Waiter"));
    ActionSortByTable = makeAction("ActionSortByTable", QStringLiteral("Sort By Table"));
    ActionSortByInvent = makeAction("ActionSortByInvent", QStringLiteral("Sort By Inventory"));

    auto makeGroup = [this](std::initializer_list<QAction*> actions, QAction* selected) {
        auto* g = new QActionGroup(this);
        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (QAction* a : actions) {
            a->setCheckable(true);
            g->addAction(a);
        }
        selected->setChecked(true);
        return g;
    };
    viewGroup = makeGroup({ActionMonitor, ActionHistory}, ActionMonitor);
    contentGroup = makeGroup({ActionFullContent, ActionNotCompletedOnly}, ActionNotCompletedOnly);
    sortGroup = makeGroup({ActionSortByTime, ActionSortByWaiter, ActionSortByTable, ActionSortByInvent},
                          ActionSortByTime);

    const auto run = [this](QAction* action, auto work) {
        connect(action, &QAction::triggered, this, TApplication::guardedSlot(std::move(work)));
    };
    run(ActionExit, [this] { ActionExitExecute(); });
    run(ActionSettings, [this] { ActionSettingsExecute(); });
    run(ActionMonitor, [this] { selectView(ActionMonitor); });
    run(ActionHistory, [this] { selectView(ActionHistory); });
    for (QAction* a : {ActionFullContent, ActionNotCompletedOnly, ActionSortByTime, ActionSortByWaiter,
                       ActionSortByTable, ActionSortByInvent})
        run(a, [this] { reloadBons(); });
}

void TmainF::buildViewButtons() {
    const QColor gray(128, 128, 128);
    const QColor grayText(109, 109, 109);
    // The buttons leave the keyboard with the board.
    ActionSettingsBtn->setFocusPolicy(Qt::TabFocus);
    ActionSettingsBtn->setAction(ActionSettings);
    ActionSettingsBtn->setFixedSize(111, 40);
    ActionSettingsBtn->setPressedColor(gray);

    ActionMonitorBtn = addViewButton(ActionMonitor, 100, 3, false, grayText, QStringLiteral("Monitor (F2)"));
    ActionHistoryBtn = addViewButton(ActionHistory, 100, 3, false, gray, QStringLiteral("History (F3)"));
    ActionNotCompletedOnlyBtn = addViewButton(ActionNotCompletedOnly, 174, 20, true, gray);
    ActionFullContentBtn = addViewButton(ActionFullContent, 174, 3, false, gray);
    ActionSortByTimeBtn = addViewButton(ActionSortByTime, 140, 20, true, gray);
    ActionSortByWaiterBtn = addViewButton(ActionSortByWaiter, 140, 3, true, gray);
    ActionSortByTableBtn = addViewButton(ActionSortByTable, 140, 3, true, gray);
    ActionSortByInventBtn = addViewButton(ActionSortByInvent, 140, 3, true, gray);
}

// A grouped view button: follows its action (caption, checked, enabled, visible) and, hidden, takes no room.
TActionButton* TmainF::addViewButton(QAction* action, int width, int leftMargin, bool wordWrap,
                                     const QColor& pressedColour, const QString& caption) {
    auto* slot = new QWidget(FlowPanel1);
    auto* box = new QHBoxLayout(slot);
    box->setContentsMargins(leftMargin, 3, 3, 3);
    auto* btn = new TActionButton(slot);
    btn->setObjectName(action->objectName() + QStringLiteral("Btn"));
    btn->setFocusPolicy(Qt::TabFocus);
    btn->setAction(action);
    btn->setCaption(caption);
    btn->setWordWrap(wordWrap);
    btn->setPressedColor(pressedColour);
    btn->setFixedSize(width, 40);
    box->addWidget(btn);
    FlowPanel1->layout()->addWidget(slot);
    slot->setVisible(action->isVisible());
    connect(action, &QAction::visibleChanged, slot,
            [slot, action] { slot->setVisible(action->isVisible()); });
    return btn;
}

void TmainF::FormCreate() {
    try {
        // The error bar comes first, so that a failing first load is shown and logged there too.
        TApplication::setExceptionHandler([this](const Exception& e) { handleException(this, e); });
        setWindowTitle(TApplication::title());
        // A width below 1 leaves no room for any column.
        const int columnWidth = cfg::columnWidth.value();
        renderFr->setColumnWidth(columnWidth >= 1 ? columnWidth : cfg::columnWidth.defaultValue());
        updateActions();
        reloadBons();
        updateInventsLabel();
    } catch (const std::exception& e) {
        TApplication::handleException(e);
    }
    renderFr->contentP->setFocus();
}

void TmainF::FormKeyPress(QChar key) {
    if (key >= u'0' && key <= u'9')
        renderFr->numberCharPresssed(key);
}

void TmainF::ActionExitExecute() {
    close();
}

void TmainF::ActionSettingsExecute() {
    bool bexit = false;
    TSettingsF::execute(bexit);
    if (bexit) {
        close();
        return;
    }
    TcfgDMF::invalidate();
    TmonitorDMF::invalidate();
    updateActions();
    reloadBons();
    updateInventsLabel();
}

void TmainF::selectView(QAction* view) {
    view->setChecked(true);
    updateActions();
    repaint();
    reloadBons();
}

void TmainF::refreshTimerTimer() {
    refreshTimer->stop();
    const auto restart = qScopeGuard([this] { refreshTimer->start(); });
    timeL->setText(timeOfDayText(Now()));
    timeL->show();
    repaint();
    renderFr->checkNewBons();
}

void TmainF::msgTimerTimer() {
    msgP->hide();
    msgTimer->stop();
}

void TmainF::msgLClick() {
    msgP->hide();
}

void TmainF::updateActions() {
    const QList<QAction*> contentAndSort = {ActionNotCompletedOnly, ActionFullContent, ActionSortByTime,
                                            ActionSortByWaiter,     ActionSortByTable, ActionSortByInvent};
    for (QAction* a : contentAndSort)
        a->setShortcuts(QList<QKeySequence>());
    const bool monitor = ActionMonitor->isChecked();
    const bool history = ActionHistory->isChecked();
    ActionFullContent->setVisible(monitor);
    ActionNotCompletedOnly->setVisible(monitor);
    for (QAction* a : {ActionSortByTime, ActionSortByWaiter, ActionSortByTable, ActionSortByInvent})
        a->setVisible(history);
    const int fkeys[] = {Qt::Key_F4, Qt::Key_F5, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7};
    const int digits[] = {Qt::Key_4, Qt::Key_5, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7};
    for (int i = 0; i < contentAndSort.size(); ++i) {
        QAction* a = contentAndSort[i];
        if (a->isVisible())
            a->setShortcuts({QKeySequence(fkeys[i]), QKeySequence(Qt::CTRL | digits[i])});
    }
}

void TmainF::reloadBons(bool fromTick) {
    // Reporting a reload's error lets waiting events run; a reload started there would run inside the first
    // one, and in an outage every tick would nest one deeper. A dialog opened meanwhile has a loop of its
    // own, where reloads run as anywhere else.
    const QWidget* const loop = QApplication::activeModalWidget();
    if (FReloadLoops.contains(loop)) {
        // The board asks again at its next tick; a key gets its reload after the running one.
        if (!fromTick)
            FReloadAgain = true;
        return;
    }
    FReloadLoops.append(loop);
    const auto done = qScopeGuard([this] {
        FReloadLoops.removeLast();
        if (FReloadAgain) {
            FReloadAgain = false;
            QMetaObject::invokeMethod(
                this, [this] { TApplication::guarded([this] { reloadBons(); }); }, Qt::QueuedConnection);
        }
    });
    try {
        loadBons();
    } catch (...) {
        // Told while the guard holds (the silent abort tells nothing); the caller then stops as it would
        // have on the error.
        TApplication::handleCurrentException();
        throw EAbort();
    }
}

void TmainF::loadBons() {
    TBonSort sort = bsTime;
    if (ActionSortByWaiter->isChecked())
        sort = bsWaiter;
    else if (ActionSortByTable->isChecked())
        sort = bsTable;
    else if (ActionSortByInvent->isChecked())
        sort = bsInvent;
    const bool showEmpty = ActionHistory->isChecked();
    const bool fullContent = ActionHistory->isChecked() || ActionFullContent->isChecked();
    try {
        renderFr->refreshData(TmonitorDMF::getBons(fullContent, showEmpty, sort));
    } catch (...) {
        renderFr->refreshData(newInterfaceList());
        throw;
    }
}

void TmainF::updateInventsLabel() {
    inventsL->setText(TmonitorDMF::getSelectedInventNames());
}

void TmainF::customEvent(QEvent* event) {
    if (event->type() == WM_RENDER_REFRESH) {
        TApplication::guarded([this] { reloadBons(true); });
        return;
    }
    QWidget::customEvent(event);
}

bool TmainF::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == msgP || watched == msgL) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        TApplication::guarded([this] { msgLClick(); });
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

bool TmainF::isPainting() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QBackingStore* store = top->backingStore();
        if (store && store->paintDevice() && store->paintDevice()->paintingActive())
            return true;
    }
    return false;
}

void TmainF::handleException(QObject* /*sender*/, const Exception& e) {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    // An error raised while a window paints (a card that cannot draw itself) is shown once the paint is
    // over: laying the window out and painting again from inside the paint would recurse.
    if (isPainting()) {
        QMetaObject::invokeMethod(
            this, [this, message = e.message()] { handleException(this, Exception(message)); },
            Qt::QueuedConnection);
        return;
    }
    msgL->setText(e.message() + QStringLiteral("\r\n") + dateTimeText(Now()));
    msgP->show();
    if (layout())
        layout()->activate();
    // On the screen before the file work, without letting waiting events run yet.
    repaint();
    try {
        writeLog(e.message());
    } catch (const Exception& logError) {
        // The bar is all that is left to tell of it.
        msgL->setText(msgL->text() + QStringLiteral("\r\n") + logError.message());
    }
    // Both before the waiting events run: a dialog opened among them holds this call until it closes, and
    // the tick of an earlier error, due among them, would hide this one.
    msgTimer->start();
    QCoreApplication::processEvents();
}

QString TmainF::logFileName() {
    if (!logFileOverride().isEmpty())
        return logFileOverride();
    return TvdkFileUtils::getAppFileNameInAppDir(QString(), QStringLiteral(".log"));
}

void TmainF::setLogFileName(const QString& fileName) {
    logFileOverride() = fileName;
}

void TmainF::writeLog(const QString& message) {
    const QString entry =
        dateTimeText(Now()) + QStringLiteral("[error]: ") + message + QStringLiteral("\r\n");
    const QString name = logFileName();
    const QFileInfo info(name);
    if (info.exists() && info.size() > LogSizeLimit)
        // When the move fails the entry still goes to the end of the old log: nothing is lost.
        TvdkFileUtils::renameFileArchiving(name);
    QFile file(name);
    // Unbuffered, so that a failed write can be taken back: half an entry, or half a code unit, would garble
    // the entries that follow it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw EFileError(QStringLiteral("Cannot open the error log %1: %2").arg(name, file.errorString()));
    const auto fail = [&](const QString& reason) {
        throw EFileError(QStringLiteral("Cannot write the error log %1: %2").arg(name, reason));
    };
    const qint64 before = file.size();
    QString reason;
    if (!TvdkFileUtils::writeFully(file, utf16LittleEndian(entry), reason)) {
        if (!file.isSequential())
            file.resize(before);
        fail(reason);
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(file.errorString());
}

QString TmainF::dateTimeText(TDateTime value) {
    return formatDateTimeText(QStringLiteral("c"), value);
}

QString TmainF::timeOfDayText(TDateTime value) {
    return formatDateTimeText(QStringLiteral("hh:nn:ss"), value);
}
