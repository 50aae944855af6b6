/*
 * Implements the edit widgets. The integer edit posts its text as the value on focus loss or
 * through postEditValue. The action button mirrors a QAction's state through the action's changed
 * signal and triggers the action on click. The button edit reports clicks on its ellipsis button
 * by index. The open dialog turns a bar-separated filter into Qt name filters before showing a
 * non-native file dialog.
 */
#include "cxEdits.h"

#include "Exceptions.h"
#include "FormatSettings.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>
#include <QStylePainter>

// --- TcxIntegerEdit

TcxIntegerEdit::TcxIntegerEdit(QWidget* parent) : QLineEdit(parent) {
    // Nine digits keep every value inside 32 bits.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), this));
}

// An invalid or null value empties both the value and the text; any other value is stored as its
// toInt.
void TcxIntegerEdit::setValue(const Variant& value) {
    if (!value.isValid() || value.isNull()) {
        FValue = Variant();
        clear();
        return;
    }
    FValue = Variant(value.toInt());
    setText(QString::number(FValue.toInt()));
}

// Text that TryStrToInt accepts is shown again through setValue, so "007" becomes "7"; rejected
// text clears the field.
void TcxIntegerEdit::postEditValue() {
    qint32 number = 0;
    if (TryStrToInt(text(), number))
        setValue(Variant(number));
    else
        setValue(Variant());
}

// The value is posted before Qt's own focus-out handling runs.
void TcxIntegerEdit::focusOutEvent(QFocusEvent* event) {
    postEditValue();
    QLineEdit::focusOutEvent(event);
}

// --- TActionButton

TActionButton::TActionButton(QWidget* parent) : QPushButton(parent) {
    // Not auto-default, so focusing the button inside a dialog does not make it the button that
    // Enter presses.
    setAutoDefault(false);
}

TActionButton::TActionButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAutoDefault(false);
}

void TActionButton::setAction(QAction* action) {
    if (FAction == action)
        return;
    // Both directions are cut, so the old action neither updates this button nor is triggered by
    // it.
    if (FAction) {
        disconnect(FAction, nullptr, this, nullptr);
        disconnect(this, &QPushButton::clicked, FAction, nullptr);
    }
    FAction = action;
    if (!FAction)
        return;
    connect(FAction, &QAction::changed, this, &TActionButton::syncFromAction);
    // Cleared on destruction, so later clicks and syncs never reach a deleted action.
    connect(FAction, &QObject::destroyed, this, [this] { FAction = nullptr; });
    // The enabled state is checked at click time, since the action may be disabled while the
    // button still shows enabled.
    connect(this, &QPushButton::clicked, FAction, [this] {
        if (FAction && FAction->isEnabled())
            FAction->trigger();
    });
    syncFromAction();
}

void TActionButton::setWordWrap(bool on) {
    FWordWrap = on;
    update();
}

void TActionButton::setCaption(const QString& caption) {
    FCaption = caption;
    // An empty caption falls back to the action's text; with no action either, the current text
    // stays.
    if (!FCaption.isEmpty())
        setText(FCaption);
    else if (FAction)
        setText(FAction->text());
}

void TActionButton::setPressedColor(const QColor& color) {
    FPressedColor = color;
    update();
}

// Skipping the toggle leaves the checked state to the action: trigger toggles it, and changed then
// runs syncFromAction to set the button.
void TActionButton::nextCheckState() {
    // The action decides: it toggles, or stays checked as the selected one of its group, and the
    // button follows it.
    if (FAction && FAction->isCheckable())
        return;
    QPushButton::nextCheckState();
}

void TActionButton::syncFromAction() {
    if (!FAction)
        return;
    setText(FCaption.isEmpty() ? FAction->text() : FCaption);
    setEnabled(FAction->isEnabled());
    setVisible(FAction->isVisible());
    setCheckable(FAction->isCheckable());
    setChecked(FAction->isChecked());
}

void TActionButton::paintEvent(QPaintEvent* event) {
    // The custom face needs a valid colour and a button that is down or checked.
    const bool pressedFace = FPressedColor.isValid() && (isDown() || isChecked());
    if (!FWordWrap && !pressedFace) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (pressedFace) {
        // Sunken and filled with the pressed colour rather than the style's pattern of a checked button.
        option.state |= QStyle::State_Sunken;
        option.palette.setColor(QPalette::Button, FPressedColor);
    }
    if (!FWordWrap) {
        p.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    const QString caption = option.text;
    // The style draws the bevel without text; the caption is then drawn wrapped inside the
    // contents rectangle, narrowed by 2 pixels on each side.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    // Pressed text shifts by the style's offsets, as a plain push button's text does.
    if (isDown() || isChecked())
        r.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                    style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    p.drawItemText(r, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(), caption,
                   QPalette::ButtonText);
}

// --- TcxButtonEdit

TcxButtonEdit::TcxButtonEdit(QWidget* parent, int buttonWidth) : QWidget(parent), FEdit(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit, 1);
    auto* ellipsis = new QPushButton(QStringLiteral("..."), this);
    ellipsis->setAutoDefault(false);
    ellipsis->setFocusPolicy(Qt::NoFocus);
    ellipsis->setFixedWidth(buttonWidth);
    layout->addWidget(ellipsis);
    FButtons.append(ellipsis);
    // There is only one button, so every click reports index 0.
    connect(ellipsis, &QPushButton::clicked, this, [this] { emit buttonClick(0); });
    // Focus given to this widget goes to the line edit.
    setFocusProxy(FEdit);
}

QString TcxButtonEdit::text() const {
    return FEdit->text();
}

void TcxButtonEdit::setText(const QString& text) {
    FEdit->setText(text);
}

QPushButton* TcxButtonEdit::button(int index) const {
    // An index out of range gives null.
    return FButtons.value(index, nullptr);
}

// --- TOpenDialog

QStringList TOpenDialog::nameFilters(const QString& filter) {
    // For example, "Text (*.txt)|*.txt;*.log|All|*.*" splits into four parts and gives "Text
    // (*.txt *.log)" and "All (*)"; an odd trailing part has no pattern and is dropped.
    QStringList result;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        const QString joined = patterns.join(u' ');
        // Qt reads the patterns from the description's last parentheses.
        const qsizetype open = description.lastIndexOf(u'(');
        // Parentheses already in the description are removed, so the patterns appear only once.
        if (open >= 0 && description.endsWith(u')'))
            description = description.left(open).trimmed();
        result.append(QStringLiteral("%1 (%2)").arg(description, joined));
    }
    return result;
}

bool TOpenDialog::Execute(QWidget* parent) {
    QFileDialog dialog(parent, Title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setSizeGripEnabled(true);
    const QStringList filters = nameFilters(Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // The start folder is set only when it exists, but the file name is always preselected.
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        if (info.absoluteDir().exists())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    // Stored as an absolute path, whatever form the dialog returned.
    FileName = QFileInfo(files.first()).absoluteFilePath();
    return true;
}
