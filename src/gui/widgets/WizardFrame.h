#pragma once

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kv {

// The frame every wizard of the program shares: a white band with the page's title, the pages
// between two lines, and the buttons "< Back", "Next >", "Finish" and "Cancel" (none of them a
// default button). The caller adds its pages and connects the buttons.
struct TWizardFrame {
    QLabel* Title = nullptr;
    QStackedWidget* Pages = nullptr;
    QPushButton* Back = nullptr;
    QPushButton* Next = nullptr;
    QPushButton* Finish = nullptr;
    QPushButton* Cancel = nullptr;
};

// Lays `dialog` out as a wizard; the controls are named as the language files know them.
TWizardFrame BuildWizardFrame(QDialog* dialog);

} // namespace kv
