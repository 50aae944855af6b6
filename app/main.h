#pragma once

#include "Exceptions.h"
#include "Types.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QActionGroup;
class QBoxLayout;
class QColor;
class QLabel;
class QTimer;
class TActionButton;
class TrenderFr;

// The main window: the board, the production point names, the time of day, the view buttons, the settings
// button and, at the bottom, the error bar.
class TmainF final : public QWidget {
    Q_OBJECT
public:
    explicit TmainF(QWidget* parent = nullptr);
    ~TmainF() override;

    // The application's exception event: shows the message in the error bar and appends it to the log.
    void handleException(QObject* sender, const Exception& e);
    // Appends one entry to the error log; raises EFileError when the log cannot be written.
    static void writeLog(const QString& message);

    // The error log: beside the program, named like it with ".log"; tests point it elsewhere (empty: the
    // default).
    static QString logFileName();
    static void setLogFileName(const QString& fileName);
    // The log is moved aside before a write when it is larger than this.
    static constexpr qint64 LogSizeLimit = 4000000;

    // The default date-time text of the platform: short date, a blank, long time.
    static QString dateTimeText(TDateTime value);
    // The time of day as the time label shows it ("hh:nn:ss" with the system's time separator).
    static QString timeOfDayText(TDateTime value);

    QWidget* actionsP = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* inventsL = nullptr;
    QLabel* timeL = nullptr;
    TActionButton* ActionSettingsBtn = nullptr;
    QWidget* FlowPanel1 = nullptr;
    TActionButton* ActionMonitorBtn = nullptr;
    TActionButton* ActionHistoryBtn = nullptr;
    TActionButton* ActionNotCompletedOnlyBtn = nullptr;
    TActionButton* ActionFullContentBtn = nullptr;
    TActionButton* ActionSortByTimeBtn = nullptr;
    TActionButton* ActionSortByWaiterBtn = nullptr;
    TActionButton* ActionSortByTableBtn = nullptr;
    TActionButton* ActionSortByInventBtn = nullptr;
    TrenderFr* renderFr = nullptr;
    QWidget* msgP = nullptr;
    QLabel* msgL = nullptr;
    QTimer* msgTimer = nullptr;
    QTimer* refreshTimer = nullptr;

    QAction* ActionExit = nullptr;
    QAction* ActionSettings = nullptr;
    QAction* ActionMonitor = nullptr;
    QAction* ActionHistory = nullptr;
    QAction* ActionFullContent = nullptr;
    QAction* ActionNotCompletedOnly = nullptr;
    QAction* ActionSortByTime = nullptr;
    QAction* ActionSortByWaiter = nullptr;
    QAction* ActionSortByTable = nullptr;
    QAction* ActionSortByInvent = nullptr;

protected:
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void buildTopBar(QBoxLayout* root);
    void buildErrorBar(QBoxLayout* root);
    void buildTimers();
    void buildActions();
    void buildViewButtons();
    TActionButton* addViewButton(QAction* action, int width, int leftMargin, bool wordWrap,
                                 const QColor& pressedColour, const QString& caption = QString());
    void FormCreate();
    void FormKeyPress(QChar key);
    void ActionExitExecute();
    void ActionSettingsExecute();
    void selectView(QAction* view);
    void refreshTimerTimer();
    void msgTimerTimer();
    void msgLClick();
    void updateActions();
    // Reloads the board; an error is told here and then raised as the silent abort.
    void reloadBons(bool fromTick = false);
    void loadBons();
    void updateInventsLabel();
    // Some window of the application is in the middle of painting.
    static bool isPainting();

    QActionGroup* viewGroup = nullptr;
    QActionGroup* contentGroup = nullptr;
    QActionGroup* sortGroup = nullptr;
    // The modal window (none: null) on top when each running reload started, innermost last.
    QList<const QWidget*> FReloadLoops;
    bool FReloadAgain = false;
};
