/*
 * Shows the undo confirmation as a message box that blocks in a nested event loop until a button
 * is chosen, and takes its caption from the frontend's shared text.
 */
#include "undo_question.h"

#include "window_controller.h"

#include <QMessageBox>
#include <QPushButton>

QString UndoCaption() {
    return QString::fromStdString(mirvex::frontend::UndoCaption());
}

bool AskToUndo(QWidget* parent, const QString& description) {
    QMessageBox box(QMessageBox::Question, UndoCaption(), description, QMessageBox::NoButton,
                    parent);
    QPushButton* undo = box.addButton(QStringLiteral("撤销"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Closing the box reports `cancel`, its escape button.
    return box.clickedButton() == undo;
}
