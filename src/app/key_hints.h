// Tooltips that name the keyboard shortcut of the command a control runs.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>

namespace velmora::app {

// "hint (keys)" with the action's first shortcut written as the menus write it; the hint alone
// when the action has no shortcut.
inline QString hint_with_keys(const QString& hint, const QAction* action) {
    if (action == nullptr || action->shortcut().isEmpty()) {
        return hint;
    }
    return QStringLiteral("%1 (%2)").arg(hint,
                                         action->shortcut().toString(QKeySequence::NativeText));
}

}  // namespace velmora::app
