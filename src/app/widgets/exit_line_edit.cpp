/*
 * Lets the output-name editor finish on focus loss or Enter and give up on Escape, through its
 * exited and cancelled signals.
 */
#include "app/widgets/exit_line_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace velmora::app {

ExitLineEdit::ExitLineEdit(QWidget* parent) : QLineEdit(parent) {}

void ExitLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) {
        return;
    }
    emit exited();
}

void ExitLineEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter and Escape are accepted and not passed on, so neither the base editor nor a
            // parent widget acts on them.
            event->accept();
            emit exited();
            return;
        case Qt::Key_Escape:
            event->accept();
            emit cancelled();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

}  // namespace velmora::app
