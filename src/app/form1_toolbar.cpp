// The main toolbar: large buttons with a picture over the caption.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/form1.h"
#include "app/key_hints.h"
#include "app/pictures.h"

namespace velmora::app {
namespace {

// The same picture size is given to each button and to the bar, so the two agree.
constexpr QSize kToolbarPictureSizePx(32, 32);
// This is only a minimum: a longer caption can still make a button wider.
constexpr int kToolbarButtonWidthPx = 58;

// `hint` is the button's tooltip: what it does, with its keys.
QToolButton* make_button(QToolBar* bar, const QString& name, const QString& caption,
                         const QString& picture, const QString& hint) {
    // The bar parents the button, and the object name is what tool_button later looks it up by.
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    // The normal picture, and the greyed one while the button is disabled.
    button->setIcon(picture_icon_with_grey(QStringLiteral("toolbar/") + picture));
    button->setIconSize(kToolbarPictureSizePx);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(kToolbarButtonWidthPx);
    // NoFocus keeps a toolbar click from taking keyboard focus away from the list or an editor.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

void TForm1::build_toolbar() {
    tool_bar_ = new QToolBar(QStringLiteral("工具栏"), this);
    tool_bar_->setObjectName(QStringLiteral("mainToolBar"));
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    tool_bar_->setIconSize(kToolbarPictureSizePx);
    // With its toggle action hidden, the window's context menu offers no entry to hide the
    // toolbar.
    tool_bar_->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, tool_bar_);

    // The add button has no click handler of its own: its menu holds the three add actions. The
    // tooltip shows the keys of the same "N2222" action that the menu offers, so the keys and the
    // menu entry stay the same.
    auto* add = make_button(
        tool_bar_, QStringLiteral("btnAdd"), QStringLiteral("添加"), QStringLiteral("add"),
        hint_with_keys(QStringLiteral("添加文件或整个目录"), action(QStringLiteral("N2222"))));
    auto* add_menu = new QMenu(add);
    add_menu->setObjectName(QStringLiteral("bsSkinPopupMenu1"));
    add_menu->addAction(action(QStringLiteral("N3")));
    add_menu->addAction(action(QStringLiteral("N2222")));
    add_menu->addAction(action(QStringLiteral("N21")));
    add->setMenu(add_menu);
    // InstantPopup opens the menu on a press anywhere on the button, not only on a separate arrow.
    add->setPopupMode(QToolButton::InstantPopup);
    tool_bar_->addWidget(add);

    auto* remove = make_button(
        tool_bar_, QStringLiteral("bsSkinButton7"), QStringLiteral("删除"),
        QStringLiteral("remove"),
        hint_with_keys(QStringLiteral("删除选中的文件"), action(QStringLiteral("N13"))));
    connect(remove, &QToolButton::clicked, this, &TForm1::btnRemoveClick);
    tool_bar_->addWidget(remove);

    auto* clear = make_button(tool_bar_, QStringLiteral("bsSkinButton8"), QStringLiteral("清空"),
                              QStringLiteral("clear"), QStringLiteral("清空文件列表"));
    connect(clear, &QToolButton::clicked, this, &TForm1::btnClearClick);
    tool_bar_->addWidget(clear);

    tool_bar_->addSeparator();

    auto* start = make_button(
        tool_bar_, QStringLiteral("btnStart"), QStringLiteral("开始"), QStringLiteral("start"),
        hint_with_keys(QStringLiteral("开始转换列表中的文件"), action(QStringLiteral("N15"))));
    connect(start, &QToolButton::clicked, this, &TForm1::btnStartClick);
    tool_bar_->addWidget(start);

    auto* stop = make_button(tool_bar_, QStringLiteral("btnStop"), QStringLiteral("停止"),
                             QStringLiteral("stop"), QStringLiteral("停止转换"));
    connect(stop, &QToolButton::clicked, this, &TForm1::btnStopClick);
    tool_bar_->addWidget(stop);

    // "暂停" and "继续" share one place: one of the two is visible at a time.
    auto* pause = make_button(tool_bar_, QStringLiteral("btnPause"), QStringLiteral("暂停"),
                              QStringLiteral("pause"), QStringLiteral("暂停转换"));
    connect(pause, &QToolButton::clicked, this, &TForm1::PauseButtonClick);
    // addWidget returns the QAction that holds the widget in the bar. Keeping both actions lets
    // show_pause_button hide one and show the other, which is how a toolbar widget is hidden.
    pause_place_ = tool_bar_->addWidget(pause);
    auto* resume = make_button(tool_bar_, QStringLiteral("btnResume"), QStringLiteral("继续"),
                               QStringLiteral("resume"), QStringLiteral("继续转换"));
    connect(resume, &QToolButton::clicked, this, &TForm1::ResumeButtonClick);
    resume_place_ = tool_bar_->addWidget(resume);
    // The bar starts with pause visible and resume hidden.
    show_pause_button(true);

    tool_bar_->addSeparator();

    auto* options = make_button(tool_bar_, QStringLiteral("btnOption"), QStringLiteral("选项"),
                                QStringLiteral("options"), QStringLiteral("选项设置"));
    connect(options, &QToolButton::clicked, this, &TForm1::btnOptionClick);
    tool_bar_->addWidget(options);
}

// This returns null before build_toolbar has run; findChild searches all of the bar's descendants
// by object name.
QToolButton* TForm1::tool_button(const QString& object_name) const {
    return tool_bar_ ? tool_bar_->findChild<QToolButton*>(object_name) : nullptr;
}

}  // namespace velmora::app
