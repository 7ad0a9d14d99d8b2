/*
 * Builds the updater's message boxes. One shared helper makes an information box that has no
 * parent, shows plain text and deletes itself when closed. The two entry points add their buttons
 * to it and open it without blocking. An answer, when one is wanted, comes back through a callback
 * once the box finishes.
 */
#include "app/updater/UpdateDialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

QMessageBox* informationBox(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton, nullptr);
    box->setObjectName(QStringLiteral("updateDialog"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

void MessageBoxDialogs::showInformation(const QString& title, const QString& text)
{
    QMessageBox* box = informationBox(title, text);
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void MessageBoxDialogs::ask(const QString& title, const QString& text, const QString& acceptLabel,
                            const QString& rejectLabel, std::function<void(bool consent)> onAnswer)
{
    QMessageBox* box = informationBox(title, text);
    QPushButton* accept = box->addButton(acceptLabel, QMessageBox::AcceptRole);
    QPushButton* reject = box->addButton(rejectLabel, QMessageBox::RejectRole);
    box->setDefaultButton(accept);
    box->setEscapeButton(reject);
    // The answer is read when the box finishes, because open() returns at once. Comparing the
    // clicked button with accept makes Escape and closing the window count as refusal.
    QObject::connect(box, &QMessageBox::finished, box, [box, accept, onAnswer = std::move(onAnswer)](int) {
        if (onAnswer) onAnswer(box->clickedButton() == accept);
    });
    box->open();
}

} // namespace app
