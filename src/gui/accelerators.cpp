#include "gui/accelerators.h"

#include "core/accelerators.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>

#include <vector>

namespace {

bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() &&
           widget->focusPolicy() != Qt::NoFocus;
}

} // namespace

ClassicAccelerators::ClassicAccelerators(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

bool ClassicAccelerators::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter also sees keys sent to other windows and to objects that are no widgets; those
    // pass untouched.
    if (!widget || widget->window() != window_)
        return false;
    const QChar letter = letterFor(static_cast<QKeyEvent*>(event));
    QWidget* target = letter.isNull() ? nullptr : targetFor(letter);
    if (!target)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes back as a key press, to us
        return true;
    }
    trigger(target);
    return true;
}

QChar ClassicAccelerators::letterFor(const QKeyEvent* event) const {
    const int key = event->key();
    if (key < Qt::Key_A || key > Qt::Key_Z)
        return QChar();
    // Shift and keypad are ignored, so Alt+Shift+S counts as Alt+S, while Ctrl+Alt+S does not.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool alt = modifiers == Qt::AltModifier;
    const bool plainOnButton =
        modifiers == Qt::NoModifier && qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!alt && !plainOnButton)
        return QChar();
    return QChar(QLatin1Char(static_cast<char>('a' + (key - Qt::Key_A))));
}

QWidget* ClassicAccelerators::targetFor(QChar letter) const {
    std::vector<QWidget*> controls;
    for (QObject* child : window_->children())
        if (qobject_cast<QLabel*>(child) || qobject_cast<QAbstractButton*>(child))
            controls.push_back(static_cast<QWidget*>(child));
    const std::size_t at = accelerators::targetFor(
        letter.toLatin1(), controls.size(),
        [&](std::size_t i) {
            auto* label = qobject_cast<QLabel*>(controls[i]);
            return (label ? label->text() : static_cast<QAbstractButton*>(controls[i])->text())
                .toStdString();
        },
        [&](std::size_t i) {
            auto* label = qobject_cast<QLabel*>(controls[i]);
            return canTakeFocus(label ? label->buddy() : controls[i]);
        });
    return at == accelerators::npos ? nullptr : controls[at];
}

void ClassicAccelerators::trigger(QWidget* target) {
    if (auto* label = qobject_cast<QLabel*>(target)) {
        label->buddy()->setFocus(Qt::ShortcutFocusReason);
    } else if (auto* checkBox = qobject_cast<QCheckBox*>(target)) {
        // A QCheckBox is also a QAbstractButton, so this case must come before the general one,
        // which would not move the focus.
        checkBox->setFocus(Qt::ShortcutFocusReason);
        checkBox->toggle();
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->click();
    }
}
