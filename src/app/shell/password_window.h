#pragma once
// The set-password window (File menu). OK checks the old password against the
// stored one (while none is set the old field must be left blank), then that the
// new password and its repetition agree; it stores a salted hash of the trimmed
// new password, or the empty value when the new password trims to nothing (no
// login from the next start). A wrong old password empties the old field only;
// differing new entries empty those two fields only; both show the error
// message and keep the window open. Cancel closes without writing.

#include <string>

#include <QDialog>

class QLineEdit;

namespace tallyon {
class Prompter;
}

namespace tallyon::app {

class AppContext;

class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    PasswordWindow(const AppContext& context, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* oldField() const { return m_old; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* repeatField() const { return m_repeat; }

public Q_SLOTS:
    void confirm();

private:
    const AppContext& m_context;
    Prompter& m_prompter;
    std::string m_stored; // the stored value, trimmed
    QLineEdit* m_old;
    QLineEdit* m_new;
    QLineEdit* m_repeat;
};

} // namespace tallyon::app
