#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QLineEdit;
class QTimer;

namespace kv {

class TWindowPort;

// The window catcher: a small always-on-top window that shows the caption of whatever window
// the user makes active, so an auto-fill item can name it exactly. The program's own windows
// step aside while it is shown, so the user can reach the window behind them.
class TfrmActiveWindowCatcher : public QDialog {
    Q_OBJECT
public:
    TfrmActiveWindowCatcher(TWindowPort* windows, QWidget* parent = nullptr);

    // Shows the catcher with `aside` moved out of the way meanwhile; true with the caption on OK.
    static bool Catch(TWindowPort* windows, const QList<QWidget*>& aside, QWidget* parent, QString& caption);

    // Reads the foreground window's caption once (the timer does so every 100 ms).
    void Poll();
    QString Caption() const;

    static constexpr int kPollMs = 100;
    static constexpr int kMaxTypedLength = 100;
    static constexpr int kMaxCaptionLength = 255;

    QLineEdit* edtCaption;

private:
    TWindowPort* FWindows;
    QTimer* FTimer;
};

} // namespace kv
