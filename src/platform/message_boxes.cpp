/*
 * Shows real Qt message boxes behind the MessageBoxes seam. Three kinds use QMessageBox's static
 * calls, which block until OK is pressed. notice instead shows a box that does not block and frees
 * itself.
 */
#include "platform/message_boxes.h"

#include <QMessageBox>

namespace velmora::platform {

void QtMessageBoxes::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

void QtMessageBoxes::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void QtMessageBoxes::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void QtMessageBoxes::notice(QWidget* parent, const QString& title, const QString& text) {
    // The box is allocated on the heap because it outlives this call; WA_DeleteOnClose frees it
    // when the user closes it, and a non-null parent also deletes it along with itself.
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("notice"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

}  // namespace velmora::platform
