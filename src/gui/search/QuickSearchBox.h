#pragma once

#include "core/tree/Search.h"

#include <QFrame>

#include <functional>

class QLabel;
class QLineEdit;

namespace kv {

inline constexpr int kQuickSearchHeight = 34;
inline constexpr int kMaxQuickSearchLength = 100;

// The one-line quick-search box under the tree: each change of the text focuses the first item
// whose name begins with it. It closes on Enter, Escape or when it loses the activation.
class TfrmQuickSearch : public QFrame {
    Q_OBJECT
public:
    // `focused` is the tree's focused item; the caret stands after `initialText`.
    TfrmQuickSearch(const TKVTree& tree, TNodeId focused, const QString& prompt, const QString& initialText,
                    QWidget* parent = nullptr);

    // The item to focus and select in the tree.
    std::function<void(TNodeId)> OnFocusItem;
    // The box closed; the tree takes the keyboard focus again.
    std::function<void()> OnClosed;

    // Places the box directly under `tree` at its left edge and shows it.
    void ShowUnder(QWidget* tree);
    // The item the box last focused.
    TNodeId Current() const { return FCurrent; }

    QLabel* lblPrompt;
    QLineEdit* edtText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Focus(TNodeId id);
    void Finish();

    TQuickSearch FSearch;
    TNodeId FCurrent;
    bool FClosing = false;
};

} // namespace kv
