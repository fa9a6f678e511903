// Keyboard accelerators of one window, as in a classic dialog.
#pragma once

#include <QChar>
#include <QObject>

class QKeyEvent;
class QWidget;

// Alt+letter, or the letter alone while a button or check box has the focus, goes to the first
// control in the window's creation order (labels first) whose text carries the letter: a
// button is pressed, a check box gets the focus and toggles, a label moves the focus to its
// buddy. Qt's own shortcut map would instead report two controls with the same letter as
// ambiguous (during a run "&Select Files" and "&Stop" share the S), so these keys are taken
// before the shortcut map sees them. Owned by the window.
class ClassicAccelerators : public QObject {
public:
    explicit ClassicAccelerators(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QChar letterFor(const QKeyEvent* event) const;
    QWidget* targetFor(QChar letter) const;
    static void trigger(QWidget* target);

    QWidget* window_;
};
