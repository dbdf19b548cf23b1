// The preview pane's controls and the player's events, forwarded to preview/preview_controller.h.
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <functional>
#include <utility>

#include <QItemSelectionModel>

#include "app/form1.h"
#include "jobs/job_list_view.h"
#include "media/encoder.h"
#include "preview/screen_panel.h"

namespace velmora::app {
namespace {

// Runs a handler for the mouse presses and releases a widget receives, before the widget
// itself handles them; the handler returns true to keep the event from the widget.
class MouseHook final : public QObject {
  public:
    using Handler = std::function<bool(QEvent::Type, QMouseEvent&)>;

    MouseHook(QWidget& watched, Handler handler) : QObject(&watched), handler_(std::move(handler)) {
        watched.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick) {
            return handler_(type, *static_cast<QMouseEvent*>(event));
        }
        return false;
    }

  private:
    Handler handler_;
};

// The style option that describes the slider as it is drawn now.
QStyleOptionSlider slider_style_option(const QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    return option;
}

// The slider value under a point of the slider's groove.
int slider_value_at(const QSlider& slider, const QPoint& point) {
    const QStyleOptionSlider option = slider_style_option(slider);
    const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderGroove, &slider);
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderHandle, &slider);
    const int span = groove.width() - handle.width();
    const int offset = point.x() - groove.x() - handle.width() / 2;
    return QStyle::sliderValueFromPosition(slider.minimum(), slider.maximum(), offset, span,
                                           option.upsideDown);
}

// Whether a point lies on the slider's handle.
bool on_slider_handle(const QSlider& slider, const QPoint& point) {
    const QStyleOptionSlider option = slider_style_option(slider);
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .contains(point);
}

}  // namespace

void TForm1::connect_preview_controls() {
    // The player hands its events to this thread through the engine's notification queue.
    preview_player_ = std::make_unique<QueuedPreviewPlayer>(
        encoder_.notification_queue(),
        PreviewPlayerEvents{
            [this](int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                   int& AScreenHeight) {
                FFPlayerFileOpen(ADuration, AFrameWidth, AFrameHeight, AScreenWidth, AScreenHeight);
            },
            [this](int64_t APTS) { FFPlayerPosition(APTS); },
            [this](media::TPlayState AState) { FFPlayerState(AState); },
            [this](const std::string& AErrorText) { FFPlayerOpenFailed(AErrorText); },
        });
    preview_screen_ = std::make_unique<ScreenPanelScreen>(*screen_panel_);

    const auto button = [this](const char* name) {
        return findChild<QPushButton*>(QString::fromLatin1(name));
    };
    preview_ = std::make_unique<PreviewController>(
        *preview_player_, *preview_screen_,
        PreviewControls{*seek_slider_, *button("bsSkinButton16"), *button("bsSkinButton20")},
        *lvFiles_,
        PreviewSteps{
            [this](int code, const QString& option_indices) {
                // While an add command runs, the preset controls show and hold the format its
                // files are added with; a job selected meanwhile is previewed only.
                if (!adding()) {
                    restore_job_choices(code, option_indices);
                }
            },
            [this] { return T_Movie_PLayer_FileName; },
            [this](const QString& file) { T_Movie_PLayer_FileName = file; },
            [this](const QString& line) { append_log(line); },
            [this] { focus_job_list(); },
            paths_.data_dir,
        });

    connect(lvFiles_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm1::lvFilesSelectItem);
    new MouseHook(*lvFiles_->viewport(), [this](QEvent::Type type, QMouseEvent& event) {
        if (type == QEvent::MouseButtonPress &&
            !lvFiles_->indexAt(event.position().toPoint()).isValid()) {
            // A press beside the rows leaves no row selected, as in the system's list views.
            lvFiles_->clearSelection();
        } else if (type == QEvent::MouseButtonRelease) {
            // After the list has handled the release itself.
            QMetaObject::invokeMethod(this, &TForm1::lvFilesClick, Qt::QueuedConnection);
        }
        return false;
    });

    connect(button("bsSkinButton13"), &QPushButton::clicked, this, &TForm1::bsSkinButton13Click);
    connect(button("bsSkinButton14"), &QPushButton::clicked, this, &TForm1::bsSkinButton14Click);
    connect(button("bsSkinButton15"), &QPushButton::clicked, this, &TForm1::bsSkinButton15Click);
    connect(button("bsSkinButton16"), &QPushButton::clicked, this, &TForm1::bsSkinButton16Click);
    connect(button("bsSkinButton20"), &QPushButton::clicked, this, &TForm1::bsSkinButton20Click);

    new MouseHook(*seek_slider_, [this](QEvent::Type type, QMouseEvent& event) {
        if (type == QEvent::MouseButtonRelease) {
            bsSkinSlider1MouseUp();
            return false;
        }
        bsSkinSlider1MouseDown();
        if (event.button() == Qt::LeftButton &&
            !on_slider_handle(*seek_slider_, event.position().toPoint())) {
            // A press on the groove puts the handle under the pointer, ready to be dragged.
            seek_slider_->setValue(slider_value_at(*seek_slider_, event.position().toPoint()));
        }
        return false;
    });

    connect_snapshot_controls();
}

void TForm1::detach_preview() {
    if (preview_player_) {
        preview_player_->detach();
    }
}

media::Player& TForm1::FFPlayer() {
    return preview_player_->player();
}

int64_t TForm1::FDuration() const {
    return preview_->duration_us();
}

const QString& TForm1::bsSkinSlider1_down_UP() const {
    return preview_->slider_drag();
}

void TForm1::lvFilesSelectItem() {
    preview_->job_selected();
}

void TForm1::lvFilesClick() {
    preview_->list_clicked();
}

void TForm1::Button31Click() {
    preview_->open();
}

void TForm1::bsSkinButton13Click() {
    preview_->play();
}

void TForm1::bsSkinButton14Click() {
    preview_->pause();
}

void TForm1::bsSkinButton15Click() {
    preview_->stop();
}

void TForm1::bsSkinButton16Click() {
    preview_->mute();
}

void TForm1::bsSkinButton20Click() {
    preview_->unmute();
}

void TForm1::bsSkinSlider1MouseDown() {
    preview_->slider_pressed();
}

void TForm1::bsSkinSlider1MouseUp() {
    preview_->slider_released();
}

void TForm1::FFPlayerFileOpen(int64_t ADuration, int AFrameWidth, int AFrameHeight,
                              int& AScreenWidth, int& AScreenHeight) {
    preview_->file_opened(ADuration, AFrameWidth, AFrameHeight, AScreenWidth, AScreenHeight);
}

void TForm1::FFPlayerOpenFailed(const std::string& AErrorText) {
    preview_->open_failed(AErrorText);
}

void TForm1::FFPlayerPosition(int64_t APTS) {
    preview_->position(APTS);
}

void TForm1::FFPlayerState(media::TPlayState AState) {
    preview_->state_changed(AState);
}

void TForm1::FormWindowPosChanged() {
    if (preview_) {
        preview_->window_moved();
    }
}

}  // namespace velmora::app
