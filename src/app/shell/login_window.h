#pragma once
// The login window: asked at start-up when an administrator password is set.
// OK compares the typed password with the stored one (both trimmed, letter case
// significant; the stored value is a salted hash, or the clear text an older
// installation left); a wrong one is reported, the field emptied and focused
// again, with no limit on attempts. Cancel (or closing the window) rejects it,
// which ends the program.

#include <string>

#include <QDialog>

class QLineEdit;

namespace tallyon {
class Prompter;
}

namespace tallyon::app {

class AppContext;

class LoginWindow : public QDialog {
    Q_OBJECT
public:
    // Reads "admin"/"pwd" from the settings file when it is created.
    LoginWindow(const AppContext& context, Prompter& prompter, QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }

    // True when a password is set in the settings file (login is needed).
    static bool PasswordIsSet(const AppContext& context);

public Q_SLOTS:
    void confirm();

private:
    Prompter& m_prompter;
    std::string m_stored; // the stored value, trimmed
    QLineEdit* m_password;
};

} // namespace tallyon::app
