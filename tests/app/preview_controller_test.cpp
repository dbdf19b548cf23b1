// The preview pane's controllers on fakes: a recording player and screen drive the preview
// controller; the snapshot controller writes real pictures from a fake player's frame into a
// temporary folder, with its settings in a temporary option.ini.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <filesystem>

#include "app/preview/preview_controller.h"
#include "app/preview/preview_player.h"
#include "app/preview/snapshot_controller.h"
#include "jobs/job_columns.h"
#include "jobs/job_list_view.h"
#include "platform/desktop_services.h"
#include "platform/message_boxes.h"
#include "settings/folder_dialog.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace app = velmora::app;
namespace jobs = velmora::jobs;
namespace media = velmora::media;
namespace settings = velmora::settings;
namespace fs = std::filesystem;

namespace {

// Drops every picture and every clear. The tests only compare which sink pointer the player was
// given, never what reached it.
class NullSink final : public media::VideoSink {
  public:
    void present(const media::VideoPicture&) override {}
    void clear() override {}
};

// Records what is asked of it, one line per call.
class RecordingPlayer final : public app::PreviewPlayer {
  public:
    // Reports the flag that decides whether the controller has to load the libraries first. It
    // starts true, so an open goes straight to the player unless a test clears it.
    bool libraries_loaded() const override { return loaded; }
    // Records the folder it was asked to load from and sets loaded from libraries_usable. A test
    // can make the first load fail and the next one succeed, since loaded stays false after a
    // failed load.
    bool load_libraries(const std::string& libav_dir) override {
        calls << "load " + QString::fromStdString(libav_dir);
        loaded = libraries_usable;
        return loaded;
    }
    std::string last_error() const override { return error; }
    // Records the file and whether it starts paused, keeps the screen it was handed so screen()
    // can report it back, and answers with opens, which lets a test refuse the open.
    bool open(const std::string& file, media::VideoSink* screen, media::OpenStart start) override {
        calls << "open " + QString::fromStdString(file) +
                     (start == media::OpenStart::paused ? " paused" : " playing");
        shown_on = screen;
        return opens;
    }
    void resume() override { calls << "resume"; }
    void pause() override { calls << "pause"; }
    // The two stop modes record different lines, so the tests can tell a waiting stop from any
    // other.
    void stop(media::StopMode mode) override {
        calls << (mode == media::StopMode::wait_for_stop ? "stop waiting" : "stop");
    }
    // Only the position and whether sfAny was asked for are recorded; the wait mode is dropped. A
    // seek to 3 s without sfAny records "seek 3000000".
    void seek(int64_t pts_us, media::SeekFlags flags, media::SeekWait) override {
        calls
            << QString("seek %1%2").arg(pts_us).arg(flags == media::SeekFlags::sfAny ? " any" : "");
    }
    void set_sound(app::PreviewSound sound) override {
        calls << (sound == app::PreviewSound::Muted ? "muted" : "sound on");
    }
    // Returns the screen of the last open. A test sets shown_on to null to make the player show on
    // no screen at all.
    media::VideoSink* screen() const override { return shown_on; }
    void update_screen_position() override { calls << "update screen"; }
    // A fixed text that file_opened is expected to log as its first line.
    std::string file_info_text() const override { return "Input #0, clip"; }
    // Returns whatever frame a test stored. Left at its default, it gives the snapshot controller
    // no picture, as the first take in the snapshot test expects.
    media::RgbPicture current_frame() const override { return frame; }

    // One line per call in call order; the tests compare the whole list, so extra or reordered
    // calls fail them.
    QStringList calls;
    bool loaded = true;
    bool libraries_usable = true;
    bool opens = true;
    std::string error;
    media::VideoSink* shown_on = nullptr;
    media::RgbPicture frame;
};

// A 320 by 240 screen whose sink is the null sink. file_opened is expected to size the picture to
// it, and repaint_now only counts, so the stop test can see an immediate repaint.
class RecordingScreen final : public app::PreviewScreen {
  public:
    media::VideoSink* sink() override { return &picture_sink; }
    QSize size() const override { return {320, 240}; }
    void repaint_now() override { ++repaints; }

    NullSink picture_sink;
    int repaints = 0;
};

// Keeps each text shown. An error keeps only its title behind an "error|" prefix, so tests count
// failures without matching their wording.
class Boxes final : public velmora::platform::MessageBoxes {
  public:
    void information(QWidget*, const QString&, const QString& text) override { shown << text; }
    void warning(QWidget*, const QString&, const QString& text) override { shown << text; }
    void error(QWidget*, const QString& title, const QString&) override {
        shown << "error|" + title;
    }
    void notice(QWidget*, const QString&, const QString& text) override { shown << text; }
    QStringList shown;
};

// Only open_url records anything, and it reports success; power_off, play_sound_async and notify
// do nothing and return false.
class Desktop final : public velmora::platform::DesktopServices {
  public:
    bool open_url(const QUrl& url) override {
        opened << url;
        return true;
    }
    bool power_off() override { return false; }
    bool play_sound_async(const QString&) override { return false; }
    bool notify(const QString&, const QString&) override { return false; }
    void show_taskbar_progress(std::optional<double>) override {}
    QList<QUrl> opened;
};

// A job of /in/a.avi with the given preset code and option indices.
jobs::Job job_with(int code, const QString& indices) {
    jobs::Job job;
    job.input_file = "/in/a.avi";
    job.preset_code = code;
    // The indices must be ones option_positions_of accepts, because its result is dereferenced
    // directly; every caller here passes twelve digits.
    job.option_positions = *jobs::option_positions_of(indices.toStdString());
    return job;
}

// Builds the preview controller over the recording player and screen, the slider, both sound
// buttons and a job list view. Its steps put restore requests and focus requests in seen and log
// lines in log, and they read and write played_file.
struct PreviewBench {
    PreviewBench()
        : preview(player, screen, {slider, mute_button, sound_on_button}, list,
                  app::PreviewSteps{
                      [this](int code, const QString& indices) {
                          // Records code and indices exactly as the controller passes them, so the
                          // test sees whether it changed them.
                          seen << QString("restore %1 %2").arg(code).arg(indices);
                      },
                      [this] { return played_file; },
                      [this](const QString& file) { played_file = file; },
                      [this](const QString& line) { log << line; },
                      [this] { seen << "focus"; },
                      "/data",
                  }) {
        // A range of 0 to 100 before any file is opened; file_opened is expected to replace the
        // maximum.
        slider.setRange(0, 100);
        // 200 pixels wide, so file_opened is expected to set the maximum to 200, one step per
        // pixel.
        slider.setFixedWidth(200);
        // The mute button starts shown and the sound-on button hidden; this is the pair mute and
        // unmute are expected to swap.
        sound_on_button.hide();
    }

    RecordingPlayer player;
    RecordingScreen screen;
    QSlider slider{Qt::Horizontal};
    QWidget mute_button;
    QWidget sound_on_button;
    jobs::JobList job_list;
    // The view wraps job_list; the tests add jobs through list.jobs() and select rows through the
    // view.
    jobs::JobListView list{job_list};
    QString played_file;
    QStringList seen;
    QStringList log;
    // Declared last, so every member it is given a reference to is already constructed when its
    // constructor runs.
    app::PreviewController preview;
};

// The menu's type items as the window builds them: checkable, one checked at a time.
struct SnapshotMenu {
    // The four type items share one QActionGroup, which is exclusive by default, so checking one
    // item unchecks the others. checked() relies on that, and the tests find items by their object
    // names.
    SnapshotMenu() {
        auto* group = new QActionGroup(&menu);
        for (const char* name : {"BMP1", "JPG1", "GIF1", "PNG1"}) {
            QAction* item = menu.addAction(name);
            item->setObjectName(name);
            item->setCheckable(true);
            group->addAction(item);
        }
    }
    // Returns the object name of the first checked item, or an empty string when no item is
    // checked.
    QString checked() const {
        for (const QAction* item : menu.actions()) {
            if (item->isChecked()) {
                return item->objectName();
            }
        }
        return {};
    }
    QMenu menu;
};

}  // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name without that ending.
class PreviewControllerTest : public QObject {
    Q_OBJECT
  private slots:
    void selecting_a_job_restores_its_choices_and_opens_its_input_data();
    void selecting_a_job_restores_its_choices_and_opens_its_input();
    void an_open_file_sets_the_slider_which_follows_the_position_unless_held();
    void unusable_libraries_and_refused_opens_go_to_the_log();
    void stopping_ending_and_emptying_the_list();
    void snapshots_are_numbered_in_the_stored_folder_and_type();
    void settings_that_cannot_be_written_leave_the_mark_and_say_so();
};

// Each row gives the job's code and indices, the restore line expected in seen, and whether the
// input is expected to open.
void PreviewControllerTest::selecting_a_job_restores_its_choices_and_opens_its_input_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("indices");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a preset and its positions")
        << 102 << "000102030405" << QStringList{"restore 102 000102030405"} << true;
    // Whether the code and the positions fit the catalogue is for the restoring to find.
    QTest::newRow("positions past the lists")
        << 102 << "999999999999" << QStringList{"restore 102 999999999999"} << true;
}

// With no row selected, job_selected must do nothing. Once row 0 is selected, it restores the
// job's choices, resets the slider and opens the job's input paused on the pane's own screen.
void PreviewControllerTest::selecting_a_job_restores_its_choices_and_opens_its_input() {
    QFETCH(int, code);
    QFETCH(QString, indices);
    QFETCH(QStringList, seen);
    QFETCH(bool, opened);
    PreviewBench bench;
    bench.played_file = "/in/added.avi";
    bench.list.jobs().append(job_with(code, indices));
    // A nonzero slider value, so the reset to 0 that comes with an open is visible.
    bench.slider.setValue(40);

    bench.preview.job_selected();  // nothing selected: nothing happens
    QVERIFY(bench.seen.isEmpty());

    bench.list.select_row(0);
    bench.preview.job_selected();
    QCOMPARE(bench.seen, seen);
    if (opened) {
        QCOMPARE(bench.slider.value(), 0);
        QCOMPARE(bench.played_file, QString("/in/a.avi"));
        QCOMPARE(bench.player.calls, QStringList{"open /in/a.avi paused"});
        // The player must be given the pane's sink, which screen() then reports back.
        QCOMPARE(bench.player.shown_on, bench.screen.sink());
    } else {
        QCOMPARE(bench.slider.value(), 40);
        QCOMPARE(bench.played_file, QString("/in/added.avi"));
        QVERIFY(bench.player.calls.isEmpty());
    }
}

void PreviewControllerTest::an_open_file_sets_the_slider_which_follows_the_position_unless_held() {
    PreviewBench bench;
    bench.played_file = "/in/a.avi";
    bench.preview.open();
    bench.slider.setValue(70);

    int width = 0;
    int height = 0;
    // Reports a 4 s clip of 64 by 48. The size to show the picture at comes back through width and
    // height.
    bench.preview.file_opened(4'000'000, 64, 48, width, height);
    // The picture is shown at the size of the pane's screen.
    QCOMPARE(width, 320);
    QCOMPARE(height, 240);
    QCOMPARE(bench.log, QStringList({"Input #0, clip", "duration: 4.00, frame size: 64x48"}));
    QCOMPARE(bench.preview.duration_us(), int64_t{4'000'000});
    // With a 4 s clip on 200 steps, each step is 20 ms.
    QCOMPARE(bench.slider.maximum(), 200);  // one step per pixel of the slider
    QCOMPARE(bench.slider.singleStep(), 5);
    QCOMPARE(bench.slider.value(), 0);

    // Positions map linearly: 1,000,000 of 4,000,000 us is a quarter of 200, which is 50.
    bench.preview.position(1'000'000);
    QCOMPARE(bench.slider.value(), 50);
    bench.preview.position(9'000'000);  // beyond the duration: the slider's end
    QCOMPARE(bench.slider.value(), 200);

    bench.player.calls.clear();
    // While the slider is held, slider_drag reads "Down" and position reports leave the slider
    // alone.
    bench.preview.slider_pressed();
    QCOMPARE(bench.preview.slider_drag(), QString("Down"));
    bench.preview.position(1'000'000);  // held: the slider stays where the user drags it
    QCOMPARE(bench.slider.value(), 200);
    bench.slider.setValue(150);
    // The press and the release together record two pauses. They are followed by a seek to 150/200
    // of 4 s, which is 3,000,000 us, and then a resume.
    bench.preview.slider_released();
    QCOMPARE(bench.preview.slider_drag(), QString("UP"));
    QCOMPARE(bench.player.calls, QStringList({"pause", "pause", "seek 3000000", "resume"}));
    // After the release, positions move the slider again: 2 s of 4 s is 100.
    bench.preview.position(2'000'000);
    QCOMPARE(bench.slider.value(), 100);
}

void PreviewControllerTest::unusable_libraries_and_refused_opens_go_to_the_log() {
    PreviewBench bench;
    bench.played_file = "/in/a.avi";
    // The libraries are neither loaded nor loadable, so open must try to load them from the data
    // folder's LibAV and log the player's last error instead of opening.
    bench.player.loaded = false;
    bench.player.libraries_usable = false;
    bench.player.error = "libraries missing";
    bench.preview.open();
    QCOMPARE(bench.player.calls, QStringList{"load /data/LibAV"});
    QCOMPARE(bench.log, QStringList{"libraries missing"});

    // Now the load succeeds but the open is refused. This open loads again because the failed load
    // left loaded false, and the refusal logs the player's error.
    bench.player.libraries_usable = true;
    bench.player.opens = false;
    bench.player.error = "cannot open";
    bench.preview.open();
    QCOMPARE(bench.player.calls,
             QStringList({"load /data/LibAV", "load /data/LibAV", "open /in/a.avi paused"}));
    // open_failed logs the text it is given unchanged.
    bench.preview.open_failed("no video");
    QCOMPARE(bench.log, QStringList({"libraries missing", "cannot open", "no video"}));
}

void PreviewControllerTest::stopping_ending_and_emptying_the_list() {
    PreviewBench bench;
    bench.played_file = "/in/a.avi";
    bench.list.jobs().append(job_with(102, "000000000000"));

    // "停止" without a selected job, and a click that leaves none selected.
    bench.preview.stop();
    // A stop with no selected job asks nothing of the player.
    QVERIFY(bench.player.calls.isEmpty());
    // A click that leaves no row selected stops the player and waits for it.
    bench.preview.list_clicked();
    QCOMPARE(bench.player.calls, QStringList{"stop waiting"});

    bench.list.select_row(0);
    bench.player.calls.clear();
    // The click and the stop together record one waiting stop and a paused open of the selected
    // input, and they ask for the focus once.
    bench.preview.list_clicked();
    bench.preview.stop();
    QCOMPARE(bench.player.calls, QStringList({"stop waiting", "open /in/a.avi paused"}));
    QCOMPARE(bench.seen, QStringList{"focus"});

    // A stop in the pane's screen shows the logo at once; the end waits at the start.
    bench.player.calls.clear();
    // psStop while the player shows on the pane's sink repaints at once. After shown_on is
    // cleared, the same state repaints nothing.
    bench.preview.state_changed(media::TPlayState::psStop);
    QCOMPARE(bench.screen.repaints, 1);
    bench.player.shown_on = nullptr;
    bench.preview.state_changed(media::TPlayState::psStop);
    QCOMPARE(bench.screen.repaints, 1);
    // psEnd seeks back to 0 with sfAny and pauses. Each state also logs its name.
    bench.preview.state_changed(media::TPlayState::psEnd);
    QCOMPARE(bench.player.calls, QStringList({"seek 0 any", "pause"}));
    QCOMPARE(bench.log, QStringList({"Stop", "Stop", "End"}));

    bench.player.calls.clear();
    // mute and unmute tell the player the sound state and swap which of the two buttons is hidden.
    bench.preview.mute();
    QVERIFY(bench.mute_button.isHidden() && !bench.sound_on_button.isHidden());
    bench.preview.unmute();
    QVERIFY(!bench.mute_button.isHidden() && bench.sound_on_button.isHidden());
    QCOMPARE(bench.player.calls, QStringList({"muted", "sound on"}));

    bench.slider.setValue(60);
    bench.player.calls.clear();
    // Emptying the list stops the player, waiting for it, and puts the slider back to 0.
    bench.preview.empty_list();
    QCOMPARE(bench.player.calls, QStringList{"stop waiting"});
    QCOMPARE(bench.slider.value(), 0);
}

void PreviewControllerTest::snapshots_are_numbered_in_the_stored_folder_and_type() {
    velmora::testing::TempDir dir;
    // The option.ini in the temporary folder holds the SnapShot settings that the test reads back.
    const settings::IniFile ini(dir.path() / "option.ini");
    // default_folder does not exist yet; the first take is expected to create it.
    const fs::path default_folder = dir.path() / "snaps";
    const fs::path chosen_folder = dir.path() / "chosen";
    // chosen_folder exists, and the folder dialog below always returns it.
    fs::create_directories(chosen_folder);
    RecordingPlayer player;
    SnapshotMenu menu;
    Boxes boxes;
    Desktop desktop;
    settings::FolderDialog folder_dialog(
        [&](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            return QString::fromStdString(chosen_folder.string());
        });
    // The last argument gives the played file. Shots are named from its stem plus a running
    // number, so /in/clip.part.mp4 gives clip.part_1.bmp.
    app::SnapshotController snapshots(player, menu.menu,
                                      {ini, QString::fromStdString(default_folder.string()), boxes,
                                       nullptr, "Velmora", desktop, folder_dialog},
                                      [] { return QString("/in/clip.part.mp4"); });

    // Without a picture nothing is written, but the folder and the type are settled.
    snapshots.take();
    // The first take settles the settings even without a picture: the default folder and BMP are
    // stored, the folder is created and BMP1 is checked.
    QCOMPARE(ini.read("SnapShot", "Dir", ""), default_folder.string());
    QCOMPARE(ini.read("SnapShot", "Picture", ""), std::string("BMP"));
    QVERIFY(fs::is_directory(default_folder));
    QVERIFY(fs::is_empty(default_folder));
    QCOMPARE(menu.checked(), QString("BMP1"));

    // A 2 by 2 picture of 12 bytes, three per pixel.
    player.frame = {2, 2, std::vector<uint8_t>(12, 200)};
    snapshots.take();
    // The png shots below number from _1 again, although clip.part_1.bmp already exists in the
    // same folder.
    QVERIFY(fs::exists(default_folder / "clip.part_1.bmp"));

    // choose_type stores the type and moves the menu's check to the matching item.
    snapshots.choose_type(settings::PictureType::Png);
    QCOMPARE(ini.read("SnapShot", "Picture", ""), std::string("PNG"));
    QCOMPARE(menu.checked(), QString("PNG1"));
    snapshots.take();
    snapshots.take();
    QVERIFY(fs::exists(default_folder / "clip.part_1.png"));
    QVERIFY(fs::exists(default_folder / "clip.part_2.png"));

    // open_folder hands the stored folder to the desktop as a local-file URL.
    snapshots.open_folder();
    QCOMPARE(desktop.opened,
             QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(default_folder.string()))});

    // The dialog returns chosen_folder, which is stored. The next take lands there, numbered from
    // _1 because that folder holds no shot yet.
    snapshots.choose_folder();
    QCOMPARE(ini.read("SnapShot", "Dir", ""), chosen_folder.string());
    snapshots.take();
    QVERIFY(fs::exists(chosen_folder / "clip.part_1.png"));

    // Another type stored behind the menu's back is marked when the menu is asked for.
    ini.write("SnapShot", "Picture", "GIF");
    // Reads the stored type back from option.ini and checks its item without showing any message.
    snapshots.mark_stored_type();
    QCOMPARE(menu.checked(), QString("GIF1"));
    QVERIFY(boxes.shown.isEmpty());
}

void PreviewControllerTest::settings_that_cannot_be_written_leave_the_mark_and_say_so() {
    velmora::testing::TempDir dir;
    // A folder where option.ini should be: every write fails, even for root.
    const settings::IniFile ini(dir.path());
    // The IniFile above points at the temporary folder itself, so no write of option.ini can
    // succeed.
    RecordingPlayer player;
    player.frame = {2, 2, std::vector<uint8_t>(12, 200)};
    SnapshotMenu menu;
    // JPG1 is checked directly, not through the controller, so it is not the type the controller
    // marked.
    menu.menu.findChild<QAction*>("JPG1")->setChecked(true);
    Boxes boxes;
    Desktop desktop;
    // Returns no folder, as a cancelled dialog does.
    settings::FolderDialog folder_dialog(
        [](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            return std::nullopt;
        });
    app::SnapshotController snapshots(player, menu.menu,
                                      {ini, QString::fromStdString((dir.path() / "snaps").string()),
                                       boxes, nullptr, "Velmora", desktop, folder_dialog},
                                      [] { return QString("/in/clip.mp4"); });

    // The mark goes back to the type marked last, BMP before any.
    snapshots.choose_type(settings::PictureType::Gif);
    QCOMPARE(menu.checked(), QString("BMP1"));
    // A failed write shows one error box titled with the application name.
    QCOMPARE(boxes.shown, QStringList{"error|Velmora"});

    snapshots.take();
    snapshots.open_folder();
    snapshots.choose_folder();  // cancelled: nothing to store, nothing to say
    // take and open_folder each add one error box while the settings cannot be written.
    QCOMPARE(boxes.shown, QStringList({"error|Velmora", "error|Velmora", "error|Velmora"}));
    QVERIFY(desktop.opened.isEmpty());
    // The snapshot folder is never created here.
    QVERIFY(!fs::exists(dir.path() / "snaps"));
}

// Creates the application object the widgets need and runs every private slot. The moc include
// follows because the Q_OBJECT class is defined in this file.
QTEST_MAIN(PreviewControllerTest)
#include "preview_controller_test.moc"
