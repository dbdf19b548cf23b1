// The controls of the main window body and where they stand.
#include <QActionGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <array>

#include "app/form1.h"
#include "app/key_hints.h"
#include "app/pictures.h"
#include "app/widgets/option_combo_box.h"
#include "app/widgets/pass_focus_line_edit.h"
#include "app/widgets/picture_combo_box.h"
#include "jobs/job_list_view.h"
#include "presets/option_lists.h"
#include "preview/screen_panel.h"

namespace velmora::app {
namespace {

// Both right-column group boxes get this fixed width, so the preset panel and the preview panel
// line up one above the other and the left column takes all the spare width.
constexpr int kRightColumnWidthPx = 236;
// The category list keeps this fixed width. Grid column 2 of the output panel stretches, so extra
// width goes to the format list beside it.
constexpr int kCategoryBoxWidthPx = 150;
// The preview screen keeps this size whatever the window does. build_preview_panel centres it
// horizontally in the 236 px wide box.
constexpr QSize kScreenSizePx(200, 124);
constexpr QSize kSmallPictureSizePx(18, 18);
constexpr QSize kEmptyListPictureSizePx(240, 150);

// Each button is created as a child of parent, so Qt deletes it with that parent. The object name
// is how other code finds it again: connect_preview_controls looks up the player buttons with
// findChild by these names, so renaming one breaks that lookup.
QPushButton* small_button(QWidget* parent, const QString& name, const QString& caption,
                          const QString& hint, const QIcon& picture) {
    auto* button = new QPushButton(picture, caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setIconSize(kSmallPictureSizePx);
    return button;
}

// Player buttons show only a picture, loaded from the "buttons/" folder with the given name
// appended (e.g. "play" becomes "buttons/play"). Their caption is empty, so the tooltip is the
// only text. NoFocus keeps a click from pulling the keyboard focus away from the job list.
QPushButton* player_button(QWidget* parent, const QString& name, const QString& hint,
                           const QString& picture) {
    auto* button = small_button(parent, name, QString(), hint,
                                picture_icon(QStringLiteral("buttons/") + picture));
    button->setFixedSize(26, 24);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// The left column gives its spare height to the list area (stretch 1), above the output panel. The
// right column gives its spare height to the preview panel. fill_category_selector is called last,
// after every panel and control here has been built.
void TForm1::build_body() {
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    setCentralWidget(body);

    auto* left = new QVBoxLayout;
    left->setSpacing(5);
    left->addWidget(build_list_area(), 1);
    left->addWidget(build_output_panel());

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(build_preset_panel());
    right->addWidget(build_preview_panel(), 1);

    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(6, 6, 6, 6);
    columns->setSpacing(6);
    // Only the left column stretches, so the fixed-width right column keeps its width when the
    // window is wider.
    columns->addLayout(left, 1);
    columns->addLayout(right);

    // The diagnostic log lies outside the visible area of the window.
    log_ = new QPlainTextEdit(body);
    log_->setObjectName(QStringLiteral("mmoLog"));
    log_->setReadOnly(true);
    log_->setFocusPolicy(Qt::NoFocus);
    // The log is added to no layout, so nothing moves it from this manual geometry. It starts 40
    // px past kClientWidthPx, which fix_client_size makes the window's fixed width.
    log_->setGeometry(kClientWidthPx + 40, 0, 240, 120);

    fill_category_selector();
}

QWidget* TForm1::build_list_area() {
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // The list and the picture panel share one place; the panel lies on top while the list
    // is empty.
    auto* place = new QWidget(area);
    // A grid with both widgets in cell (0, 0) makes them share the same rectangle. The empty-list
    // panel is created after the list as a sibling, so it is stacked above it. Only hiding the
    // panel through set_empty_list_panel_visible uncovers the list.
    auto* stack = new QGridLayout(place);
    stack->setContentsMargins(0, 0, 0, 0);
    // The list view is built on the shared jobs_ collection, so it shows the same jobs the rest of
    // the window works with.
    lvFiles_ = new jobs::JobListView(jobs_, place);
    stack->addWidget(lvFiles_, 0, 0);

    empty_list_panel_ = new QFrame(place);
    empty_list_panel_->setObjectName(QStringLiteral("bsSkinPanel5"));
    empty_list_panel_->setFrameShape(QFrame::StyledPanel);
    // A dark card like the skinned list it covers; its own colours keep it readable in any skin.
    empty_list_panel_->setStyleSheet(QStringLiteral(
        "QFrame#bsSkinPanel5 { border: 1px solid #1f1f1f; background-color: qlineargradient("
        "x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3b4048, stop: 1 #2b2f35); }"
        "QFrame#bsSkinPanel5 QLabel { color: #e8edf3; background: transparent; border: none; }"
        "QFrame#bsSkinPanel5 QLabel#emptyListHint { color: #aeb8c4; }"));
    auto* picture = new QLabel(empty_list_panel_);
    picture->setObjectName(QStringLiteral("Image5"));
    picture->setPixmap(picture_pixmap(QStringLiteral("empty_list"), kEmptyListPictureSizePx));
    picture->setAlignment(Qt::AlignCenter);
    auto* invitation =
        new QLabel(QStringLiteral("在这里添加需要转换的视频或音频文件"), empty_list_panel_);
    invitation->setAlignment(Qt::AlignCenter);
    QFont big = invitation->font();
    // The invitation is 1.3 times the label's default size and bold; a 9 pt font becomes 11.7 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    invitation->setFont(big);
    auto* how = new QLabel(QStringLiteral("点击工具栏上的“添加”按钮，选择文件或整个目录"),
                           empty_list_panel_);
    // This object name matches the style sheet's emptyListHint rule, which gives this line the
    // lighter grey instead of the panel's main text colour.
    how->setObjectName(QStringLiteral("emptyListHint"));
    how->setAlignment(Qt::AlignCenter);
    auto* panel_layout = new QVBoxLayout(empty_list_panel_);
    // Equal stretches above and below centre the picture and both lines vertically in the panel.
    panel_layout->addStretch(1);
    panel_layout->addWidget(picture);
    panel_layout->addSpacing(8);
    panel_layout->addWidget(invitation);
    panel_layout->addWidget(how);
    panel_layout->addStretch(1);
    stack->addWidget(empty_list_panel_, 0, 0);
    layout->addWidget(place, 1);

    auto* down = small_button(area, QStringLiteral("bsSkinButton4"), QStringLiteral("下移"),
                              QStringLiteral("把选中的文件下移一行"),
                              picture_icon_with_grey(QStringLiteral("buttons/down")));
    auto* up = small_button(area, QStringLiteral("bsSkinButton3"), QStringLiteral("上移"),
                            QStringLiteral("把选中的文件上移一行"),
                            picture_icon_with_grey(QStringLiteral("buttons/up")));
    // action() looks N26 up in the menu bar, so build_menus has to run before this for the key
    // hint to find the rename item.
    auto* rename = small_button(
        area, QStringLiteral("bsSkinButton21"), QStringLiteral("重命名"),
        hint_with_keys(QStringLiteral("修改选中文件的输出文件名"), action(QStringLiteral("N26"))),
        picture_icon_with_grey(QStringLiteral("buttons/rename")));
    // These are the same slots the Edit menu items N2221, N111 and N26 use, so the buttons and the
    // menu act alike.
    connect(down, &QPushButton::clicked, this, &TForm1::bsSkinButton4Click);
    connect(up, &QPushButton::clicked, this, &TForm1::bsSkinButton3Click);
    connect(rename, &QPushButton::clicked, this, &TForm1::bsSkinButton21Click);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(down);
    buttons->addWidget(up);
    buttons->addWidget(rename);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return area;
}

// The grid has five columns: the format list spans columns 2 to 4 in row 0, and the folder field
// spans 1 and 2 in row 1. Stretching column 2 gives extra width to both of these at once.
QWidget* TForm1::build_output_panel() {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("bsSkinPanel2"));
    panel->setFrameShape(QFrame::StyledPanel);

    category_box_ = new PictureComboBox(panel);
    category_box_->setObjectName(QStringLiteral("bsSkinOfficeComboBox2"));
    category_box_->setFixedWidth(kCategoryBoxWidthPx);
    format_box_ = new PictureComboBox(panel);
    format_box_->setObjectName(QStringLiteral("bsSkinOfficeComboBox1"));
    // The format list asks for room for at least 20 characters plus its picture, rather than
    // sizing itself to its longest entry.
    format_box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    format_box_->setMinimumContentsLength(20);

    folder_edit_ = new PassFocusLineEdit(panel);
    folder_edit_->setObjectName(QStringLiteral("Video_OutPut_Folder_Edit"));
    // When the folder field emits pressed, the keyboard focus goes back to the job list.
    connect(folder_edit_, &PassFocusLineEdit::pressed, this, &TForm1::focus_job_list);

    browse_button_ = new QPushButton(QStringLiteral("浏览..."), panel);
    browse_button_->setObjectName(QStringLiteral("bsSkinButton5"));
    browse_button_->setToolTip(QStringLiteral("选择输出目录"));
    connect(browse_button_, &QPushButton::clicked, this, &TForm1::bsSkinButton5Click);
    auto* open = new QPushButton(QStringLiteral("打开"), panel);
    open->setObjectName(QStringLiteral("bsSkinButton6"));
    open->setToolTip(QStringLiteral("在文件管理器中打开输出目录"));
    connect(open, &QPushButton::clicked, this, &TForm1::bsSkinButton6Click);

    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 7, 8, 7);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    grid->addWidget(new QLabel(QStringLiteral("输出格式："), panel), 0, 0);
    grid->addWidget(category_box_, 0, 1);
    grid->addWidget(format_box_, 0, 2, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("输出目录："), panel), 1, 0);
    grid->addWidget(folder_edit_, 1, 1, 1, 2);
    grid->addWidget(browse_button_, 1, 3);
    grid->addWidget(open, 1, 4);
    grid->setColumnStretch(2, 1);
    return panel;
}

QWidget* TForm1::build_preset_panel() {
    auto* panel = new QGroupBox(QStringLiteral("预置选项"), this);
    panel->setObjectName(QStringLiteral("bsSkinGroupBox1"));
    panel->setFixedWidth(kRightColumnWidthPx);
    auto* grid = new QGridLayout(panel);
    // Tight margins leave the lists room for their longest entries ("保持原视频模式").
    grid->setContentsMargins(4, 12, 4, 10);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(9);
    // One row per list, in box-number order.
    for (size_t i = 0; i < presets::kComboBoxOrder.size(); ++i) {
        const presets::OptionListFacts& facts = presets::facts_of(presets::kComboBoxOrder[i]);
        auto* list = new OptionComboBox(panel);
        list->setObjectName(QStringLiteral("bsSkinComboBox") + QString::number(facts.box_number));
        option_boxes_[i] = list;
        auto* label = new QLabel(
            QString::fromUtf8(facts.caption.data(), static_cast<qsizetype>(facts.caption.size())),
            panel);
        // The buddy is the list that gets the focus when the label's shortcut letter is used.
        label->setBuddy(list);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(list, static_cast<int>(i), 1);
    }
    grid->setColumnStretch(1, 1);
    return panel;
}

QWidget* TForm1::build_preview_panel() {
    auto* panel = new QGroupBox(QStringLiteral("视频预览"), this);
    panel->setObjectName(QStringLiteral("bsSkinPanel3"));
    panel->setFixedWidth(kRightColumnWidthPx);

    // The black screen the player draws into; it shows its logo while nothing plays.
    screen_panel_ = new preview::ScreenPanel(panel);
    screen_panel_->setFixedSize(kScreenSizePx);

    seek_slider_ = new QSlider(Qt::Horizontal, panel);
    seek_slider_->setObjectName(QStringLiteral("bsSkinSlider1"));
    // The slider works in the range 0 to 100; a press on the groove sets a value in this range.
    seek_slider_->setRange(0, 100);
    seek_slider_->setFocusPolicy(Qt::NoFocus);

    auto* play = player_button(panel, QStringLiteral("bsSkinButton13"), QStringLiteral("播放"),
                               QStringLiteral("play"));
    auto* pause = player_button(panel, QStringLiteral("bsSkinButton14"), QStringLiteral("暂停"),
                                QStringLiteral("pause"));
    auto* stop = player_button(panel, QStringLiteral("bsSkinButton15"), QStringLiteral("停止"),
                               QStringLiteral("stop"));
    // The mute pair shares one spot: the sound-on button shows until muted.
    auto* mute = player_button(panel, QStringLiteral("bsSkinButton16"), QStringLiteral("静音"),
                               QStringLiteral("sound"));
    auto* unmute = player_button(panel, QStringLiteral("bsSkinButton20"), QStringLiteral("静音"),
                                 QStringLiteral("muted"));
    // Both mute buttons are handed to PreviewController, which switches between them. Hidden
    // widgets take no room in a layout, so the two share one spot.
    unmute->hide();
    auto* snapshot = player_button(panel, QStringLiteral("bsSkinButton22"), QStringLiteral("快照"),
                                   QStringLiteral("snapshot"));
    auto* snapshot_settings = player_button(panel, QStringLiteral("bsSkinButton23"),
                                            QStringLiteral("设置"), QStringLiteral("settings"));

    // The snapshot settings menu: folder commands and the picture type.
    snapshot_menu_ = new QMenu(this);
    snapshot_menu_->setObjectName(QStringLiteral("bsSkinPopupMenu2"));
    snapshot_menu_->addAction(QStringLiteral("打开快照目录"))
        ->setObjectName(QStringLiteral("MenuItem1"));
    snapshot_menu_->addAction(QStringLiteral("设置快照目录"))
        ->setObjectName(QStringLiteral("MenuItem2"));
    snapshot_menu_->addSeparator()->setObjectName(QStringLiteral("MenuItem3"));
    QMenu* types = snapshot_menu_->addMenu(QStringLiteral("快照保存类型"));
    types->setObjectName(QStringLiteral("N27"));
    // The exclusive group lets only one picture type be checked. The first one added, BMP, starts
    // checked.
    auto* type_group = new QActionGroup(types);
    type_group->setExclusive(true);
    for (const auto& [name, caption] :
         {std::pair{"BMP1", "BMP文件"}, std::pair{"JPG1", "JPG文件"}, std::pair{"GIF1", "GIF文件"},
          std::pair{"PNG1", "PNG文件"}}) {
        QAction* type = types->addAction(QString::fromUtf8(caption));
        type->setObjectName(QString::fromUtf8(name));
        type->setCheckable(true);
        type_group->addAction(type);
    }
    type_group->actions().first()->setChecked(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    // The hidden unmute button is added right after mute, so it takes the same place when the two
    // swap.
    for (QPushButton* button : {play, pause, stop, mute, unmute}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(snapshot);
    buttons->addWidget(snapshot_settings);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 10, 8, 8);
    layout->setSpacing(6);
    // Stretches above and below keep the screen, slider and buttons vertically centred as the
    // preview box takes the column's spare height.
    layout->addStretch(1);
    layout->addWidget(screen_panel_, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(seek_slider_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return panel;
}

// Searches the list order for the box with this number and returns the list built for it. A number
// that is in no entry gives nullptr.
OptionComboBox* TForm1::bsSkinComboBox(int number) const {
    for (size_t i = 0; i < presets::kComboBoxOrder.size(); ++i) {
        if (presets::facts_of(presets::kComboBoxOrder[i]).box_number == number) {
            return option_boxes_[i];
        }
    }
    return nullptr;
}

void TForm1::set_empty_list_panel_visible(bool visible) {
    empty_list_panel_->setVisible(visible);
}

// The fixed height adds the menu bar's and status bar's size hints to the client height. This
// needs both bars to be built first, or their height is not counted correctly.
void TForm1::fix_client_size() {
    setFixedSize(kClientWidthPx, kClientHeightPx + menuBar()->sizeHint().height() +
                                     statusBar()->sizeHint().height());
}

}  // namespace velmora::app
