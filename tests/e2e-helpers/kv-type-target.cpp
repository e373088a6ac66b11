// A Qt window that end-to-end tests type into: a login and a password line edit under the
// caption given as the first argument; a second argument is the login field's text at the start. Enter in the password
// field prints "login|password" (as zenity does) and ends it; closing the window prints the same.
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Type target"));
    auto* form = new QFormLayout(&window);
    auto* login = new QLineEdit(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(), &window);
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Login:"), login);
    form->addRow(QStringLiteral("Password:"), password);
    bool finished = false;
    const auto finish = [&] {
        if (finished)
            return;
        finished = true;
        const QByteArray line = (login->text() + QLatin1Char('|') + password->text()).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        app.quit();
    };
    QObject::connect(password, &QLineEdit::returnPressed, &app, finish);
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, finish);
    window.resize(360, 120);
    window.show();
    login->setFocus();
    return app.exec();
}
