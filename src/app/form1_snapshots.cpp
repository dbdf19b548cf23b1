// The snapshot button and the settings button's menu, forwarded to
// preview/snapshot_controller.h.
#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include "app/form1.h"

namespace velmora::app {
namespace {

// Shows the menu when the left button is pressed on the settings button.
class PressHook final : public QObject {
  public:
    PressHook(QPushButton& button, std::function<void()> on_left_press)
        : QObject(&button), on_left_press_(std::move(on_left_press)) {
        button.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if ((event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonDblClick) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            on_left_press_();
            // The menu takes the mouse from here; the button never sees the release.
            return true;
        }
        return false;
    }

  private:
    std::function<void()> on_left_press_;
};

}  // namespace

void TForm1::connect_snapshot_controls() {
    snapshots_ = std::make_unique<SnapshotController>(
        *preview_player_, *snapshot_menu_,
        SnapshotServices{ini_, paths_.default_snapshot_folder, boxes_, this, kProgramTitle,
                         desktop_, folder_dialog_},
        [this] { return T_Movie_PLayer_FileName; });

    auto* snapshot = findChild<QPushButton*>(QStringLiteral("bsSkinButton22"));
    connect(snapshot, &QPushButton::clicked, this, &TForm1::bsSkinButton22Click);

    auto* settings_button = findChild<QPushButton*>(QStringLiteral("bsSkinButton23"));
    // A click on the button marks the stored type; since the menu opens at the press, before
    // any release could make a click, the press does both.
    new PressHook(*settings_button, [this] {
        bsSkinButton23Click();
        bsSkinButton23MouseDown();
    });
    connect(settings_button, &QPushButton::clicked, this, &TForm1::bsSkinButton23Click);
    settings_button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(settings_button, &QWidget::customContextMenuRequested, this,
            [this, settings_button](const QPoint& at) {
                snapshots_->show_menu(settings_button->mapToGlobal(at));
            });

    const auto item = [this](const char* name) {
        return snapshot_menu_->findChild<QAction*>(QString::fromLatin1(name));
    };
    connect(item("MenuItem1"), &QAction::triggered, this, &TForm1::MenuItem1Click);
    connect(item("MenuItem2"), &QAction::triggered, this, &TForm1::MenuItem2Click);
    connect(item("BMP1"), &QAction::triggered, this, &TForm1::BMP1Click);
    connect(item("JPG1"), &QAction::triggered, this, &TForm1::JPG1Click);
    connect(item("GIF1"), &QAction::triggered, this, &TForm1::GIF1Click);
    connect(item("PNG1"), &QAction::triggered, this, &TForm1::PNG1Click);
}

void TForm1::bsSkinButton22Click() {
    snapshots_->take();
}

void TForm1::bsSkinButton23MouseDown() {
    snapshots_->show_menu(QCursor::pos());
}

void TForm1::bsSkinButton23Click() {
    snapshots_->mark_stored_type();
}

void TForm1::MenuItem1Click() {
    snapshots_->open_folder();
}

void TForm1::MenuItem2Click() {
    snapshots_->choose_folder();
}

void TForm1::BMP1Click() {
    snapshots_->choose_type(settings::PictureType::Bmp);
}

void TForm1::JPG1Click() {
    snapshots_->choose_type(settings::PictureType::Jpg);
}

void TForm1::GIF1Click() {
    snapshots_->choose_type(settings::PictureType::Gif);
}

void TForm1::PNG1Click() {
    snapshots_->choose_type(settings::PictureType::Png);
}

}  // namespace velmora::app
