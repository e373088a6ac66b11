#include <QApplication>
#include <QMainWindow>

#include <sys/prctl.h>

int main(int argc, char* argv[]) {
    // Secrets live in this process's memory: keep it out of core dumps and debuggers of others.
    prctl(PR_SET_DUMPABLE, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("frmMain"));
    window.setWindowTitle(QStringLiteral("Korvane"));
    window.setMinimumSize(600, 400);
    window.show();
    return app.exec();
}
