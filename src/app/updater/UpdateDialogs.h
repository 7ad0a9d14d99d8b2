#pragma once
// How the updater asks and tells the user. The application uses native message boxes of the
// information kind, without a parent window, opened without blocking: the application keeps
// running while one is open. Texts are shown as plain text, never as markup.

#include <QString>

#include <functional>

namespace app {

class UpdateDialogs
{
  public:
    virtual ~UpdateDialogs() = default;
    virtual void showInformation(const QString& title, const QString& text) = 0;
    // `onAnswer(true)` when the accepting button was pressed; false for the other button, Escape
    // or closing the dialog.
    virtual void ask(const QString& title, const QString& text, const QString& acceptLabel,
                     const QString& rejectLabel, std::function<void(bool consent)> onAnswer) = 0;
};

// QMessageBox, each dialog deleted when it closes.
class MessageBoxDialogs : public UpdateDialogs
{
  public:
    void showInformation(const QString& title, const QString& text) override;
    void ask(const QString& title, const QString& text, const QString& acceptLabel,
             const QString& rejectLabel, std::function<void(bool consent)> onAnswer) override;
};

} // namespace app
