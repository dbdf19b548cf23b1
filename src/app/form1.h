// The main window `TForm1`: the job list, the preset controls, the preview pane, the output
// folder row, the menus and the toolbar, and the routing of every command to its handler.
//
// The window's code is split by role:
//   form1.cpp                start-up order, dialogs, close
//   form1_layout.cpp         the controls and where they stand
//   form1_toolbar.cpp        the toolbar
//   form1_menus.cpp          the main menu and the Help commands
//   form1_groups.cpp         control groups and the run commands' buttons
//   form1_catalogue.cpp      the category and format selectors
//   form1_output_folder.cpp  the output folder row and the skin
//   form1_adding.cpp         the job list's commands, forwarded to job_list/
//   form1_run.cpp            the run commands, forwarded to run_control/
//   form1_preview.cpp        the preview pane, forwarded to preview/
//   form1_snapshots.cpp      the snapshot button and menu, forwarded to preview/
//   form1_status.cpp         the status line: skipped files, the run as a whole
#pragma once

#include <QMainWindow>
#include <QString>

#include <deque>
#include <memory>

#include "app/control_groups.h"
#include "app/job_list/add_dialogs.h"
#include "app/job_list/add_engine.h"
#include "app/job_list/adding_controller.h"
#include "app/job_list/editing_controller.h"
#include "app/job_list/list_keeper.h"
#include "app/job_list/rename_controller.h"
#include "app/preset_panel/preset_panel_controller.h"
#include "app/preset_panel/window_ports.h"
#include "app/preview/preview_controller.h"
#include "app/preview/preview_player.h"
#include "app/preview/snapshot_controller.h"
#include "app/run_control/run_controller.h"
#include "app/run_control/run_engine.h"
#include "app/run_control/run_options.h"
#include "convert/job_from_file.h"
#include "convert/probe_queue.h"
#include "jobs/job_list.h"
#include "platform/app_paths.h"
#include "platform/desktop_services.h"
#include "platform/message_boxes.h"
#include "presets/format_change.h"
#include "settings/ini_file.h"
#include "settings/skin.h"

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QFrame;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace velmora::media {
class Encoder;
class Player;
enum class TPlayState;
}  // namespace velmora::media

namespace velmora::preview {
class ScreenPanel;
}

namespace velmora::settings {
class FolderDialog;
class TForm5;
enum class PictureType;
}  // namespace velmora::settings

namespace velmora::jobs {
class JobListView;
}

namespace velmora::app {

class ExitLineEdit;
class OptionComboBox;
class PassFocusLineEdit;
class PictureComboBox;
class TForm2;

// The program's title: the application name, the main window's caption, message box titles.
inline const QString kProgramTitle = QStringLiteral("Velmora视频格式转换器");

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // Size of the area under the menu bar (toolbar and window body).
    static constexpr int kClientWidthPx = 804;
    static constexpr int kClientHeightPx = 541;

    // Builds the window and runs the start-up steps; the collaborators outlive the window.
    TForm1(const platform::AppPaths& paths, platform::DesktopServices& desktop,
           platform::MessageBoxes& boxes, settings::FolderDialog& folder_dialog,
           media::Encoder& encoder, QWidget* parent = nullptr);
    ~TForm1() override;

    // Takes the about box and the options dialog, created after this window, for the commands
    // that show them; paints them with the main skin and lets the options dialog drive the
    // encoder's preview switch.
    void attach_dialogs(TForm2& about, settings::TForm5& options);

    // --- control groups ------------------------------------------------------------------
    // The one place a group's controls are enabled or disabled.
    void set_group_enabled(ControlGroup group, GroupState state,
                           GroupReach reach = GroupReach::Whole);
    GroupState group_state(ControlGroup group) const { return groups_.state(group); }
    // Disables the Preset group (a run starts).
    void Button22Click();
    // Enables the Preset group (a run ends or is stopped).
    void Button23Click();

    // --- start-up routines ---------------------------------------------------------------
    // Reads the output folder from option.ini into the box and `FileOutPutPath`.
    void Button17Click();
    // Builds the filter of the open-file dialogs.
    void Button21Click();
    // Reads the skin index from option.ini and applies the skins.
    void Button3Click();
    // Fills the format selector for the selected category and selects its first format.
    void Button2Click();

    // --- catalogue -----------------------------------------------------------------------
    // The category selector changed: refills the format selector.
    void bsSkinOfficeComboBox2Change();
    // The format-change processing of the format selector.
    void bsSkinOfficeComboBox1Change();
    // (category index + 1) * 100 + format index of the two selectors.
    int current_preset_code() const;
    // How often the format-change processing ran (for tests).
    int format_changes_run() const { return preset_panel_->format_changes_run(); }

    // --- output folder -------------------------------------------------------------------
    // "浏览...": chooses the output folder with the shared folder dialog.
    void bsSkinButton5Click();
    // "打开": opens the output folder, then gives the focus to the job list.
    void bsSkinButton6Click();
    // Saves `FileOutPutPath` as OutPath when that folder exists.
    void Button16Click();
    // Opens the folder in the output folder box in the file browser.
    void Button20Click();
    // The output folder in use; always the text of the output folder box.
    const QString& FileOutPutPath() const { return FileOutPutPath_; }

    // --- commands --------------------------------------------------------------------------
    // Adds one file.
    void btnAddClick();
    // Adds several files.
    void Button8Click();
    // Adds every file of a directory.
    void Button12Click();
    // Removes the selected job ("删除", "删除选择").
    void btnRemoveClick();
    // Clears the job list ("清空", "清空文件").
    void btnClearClick();
    // Moves the selected job up ("上移", "上移文件").
    void bsSkinButton3Click();
    // Moves the selected job down ("下移", "下移文件").
    void bsSkinButton4Click();
    // Renames the selected job's output ("重命名").
    void bsSkinButton21Click();
    // Renames the selected job's output ("重新命名").
    void N26Click();
    // Starts the run.
    void btnStartClick();
    // Stops the run.
    void btnStopClick();
    // Pauses the run.
    void btnPauseClick();
    // Resumes the run.
    void btnResumeClick();
    // Toolbar "暂停" and menu "暂停转换": pauses, then shows "继续" in place of "暂停".
    void PauseButtonClick();
    // Toolbar "继续" and menu "继续继续": resumes, then shows "暂停" in place of "继续".
    void ResumeButtonClick();
    // Toolbar "选项" and menu "选项设置": shows the options dialog modally.
    void btnOptionClick();
    // "帮助系统" (F1): opens the product's web site.
    void HelpSystemClick();
    // "官方网站": opens the product's web site.
    void WebSiteClick();
    // "联系邮箱": opens a new mail to the support mailbox.
    void MailClick();
    // "关于软件": shows the about box modally.
    void AboutClick();
    // The window moved (while moving and after): the preview re-places its video output.
    void FormWindowPosChanged();

    // --- job list context menu (form1_context_menu.cpp) ---------------------------------
    // The list asks for its menu at a point of the screen for a row (-1 beside the rows):
    // selects the row and shows the menu; beside the rows only the commands that need none.
    void lvFilesContextPopup(int row, const QPoint& global_pos);
    // "预览": opens the selected job's input in the preview pane, as selecting it does, and plays.
    void preview_selected_job();
    // "打开所在文件夹": opens the folder holding the selected job's input in the file browser.
    void open_input_folder();
    // The job list's context menu.
    QMenu* lvFiles_menu() const;

  private:
    // Makes the job list's context menu and gives the list the keys that act only on it.
    void build_job_list_menu();

  public:
    // --- presets: option lists, defaults, format change, rename (form1_presets.cpp) -----
    // The preset panel's own work is PresetPanelController's (src/app/preset_panel/); these
    // handlers forward to it.
    // Whom the defaults routine writes besides the current preset values.
    using DefaultsTarget = PresetPanelController::DefaultsTarget;
    // The current preset values (the Video_* fields).
    const presets::PresetValues& preset_values() const { return preset_panel_->values(); }
    // Sets Video_AddFileName, the input whose output name the next defaults load derives.
    void set_add_file_name(const QString& input_file);
    // Resets the current preset values.
    void Button6Click();
    // Loads the current preset's defaults into the values and derives Video_OutPutFileName;
    // with DefaultsTarget::SelectedRow also writes the selected job's settings columns.
    void Button5Click(DefaultsTarget target);
    // Takes the entries the six option lists show into the current preset values.
    void Button13Click();
    // Refills the six option lists for the current preset and preselects their defaults.
    void Button18Click();
    // Resolution list changed: writes the choice into the selected job.
    void bsSkinComboBox1Change();
    // Video bitrate list changed: writes the choice into the selected job.
    void bsSkinComboBox2Change();
    // Audio bitrate list changed: writes the choice into the selected job.
    void bsSkinComboBox3Change();
    // Aspect mode list changed: writes the choice into the selected job.
    void bsSkinComboBox4Change();
    // Frame rate list changed: writes the choice into the selected job.
    void bsSkinComboBox9Change();
    // Sample rate list changed: writes the choice into the selected job.
    void bsSkinComboBox10Change();
    // The six lists' selected positions as the twelve OptionIndices characters.
    QString current_option_indices() const;
    // Puts a job's choices back into the controls: the category, the format, then the six
    // lists, each assignment handled as if the user had made it; the job's output name stays and
    // its option columns end holding what the lists show.
    void restore_job_choices(int preset_code, const QString& option_indices);
    // Double click on the job list: opens the output-name editor over the selected job.
    void lvFilesDblClick();
    // The output-name editor lost the focus: commits the typed name into the selected job.
    void edtExit();
    // The in-place output-name editor.
    QLineEdit* edt() const;

    // --- adding files, task building, run control, after-done (form1_adding.cpp, form1_run.cpp)
    // Replaces the dialogs of the add commands (tests answer them).
    void set_add_dialogs(AddDialogs dialogs);
    // The name filters of the open-file dialogs, as `Button21Click` built them.
    const QStringList& open_file_filters() const { return adding_->open_file_filters(); }
    // Adds files and folders named by a drop on the job list or on the command line: the
    // files as "添加多个文件" does, each folder as "添加整个目录" does. Nothing while the Add
    // group is disabled.
    void add_named_paths(const QStringList& named_paths);
    // An add command is probing its files (they come in one by one; adding, editing, clearing
    // and starting are held meanwhile), or waits for its turn.
    bool adding() const;
    // Replaces how the add commands probe their files (tests hold a probe in progress with it).
    // Ignored while adding.
    void set_file_probe(convert::FileProbe probe);
    // Rebuilds the engine's task list from the job rows; false (after an error box naming the
    // row) when a row cannot become a task.
    bool button28Click();
    // Encoder progress notification: updates the task's row.
    void FFVCLProgress(const media::TProgressInfo& AProgressInfo);
    // Encoder task-end notification: finishes a row, or ends the run.
    void FFVCLTerminate(const media::TTerminateInfo& ATerminateInfo);
    // Shuts the computer down, letting other programs close normally.
    void Button25Click();
    // Plays "sounds/ring001.wav" of the data folder without waiting, when it exists.
    void Button29Click();

    // --- preview pane, snapshots, list editing (form1_preview.cpp, form1_editing.cpp) ----
    // Full path of the file the preview pane plays: the input of the job selected last.
    QString T_Movie_PLayer_FileName;
    // The list's selection changed: restores the selected job's choices and opens its input.
    void lvFilesSelectItem();
    // A click on the list: closes the previewed file when no row stays selected.
    void lvFilesClick();
    // Opens T_Movie_PLayer_FileName in the screen panel, paused.
    void Button31Click();
    // "播放": continues the paused preview.
    void bsSkinButton13Click();
    // "暂停": pauses the preview.
    void bsSkinButton14Click();
    // "停止": opens the selected job's input again, paused at its start.
    void bsSkinButton15Click();
    // "静音": silences the preview.
    void bsSkinButton16Click();
    // The muted "静音": turns the sound back on.
    void bsSkinButton20Click();
    // A mouse button pressed on the seek slider: holds the slider and pauses.
    void bsSkinSlider1MouseDown();
    // A mouse button released on the seek slider: seeks to the slider's point and plays.
    void bsSkinSlider1MouseUp();
    // The player has read the file (after Open returned): logs it, sets the display size and
    // the slider's range.
    void FFPlayerFileOpen(int64_t ADuration, int AFrameWidth, int AFrameHeight, int& AScreenWidth,
                          int& AScreenHeight);
    // The player could not open the file: the reason goes to the log.
    void FFPlayerOpenFailed(const std::string& AErrorText);
    // The player's playing time moved: the slider follows unless it is held.
    void FFPlayerPosition(int64_t APTS);
    // The player's state changed: logs it; a stop shows the logo, the end waits at the start.
    void FFPlayerState(media::TPlayState AState);
    // "快照": saves the shown picture into the snapshot folder.
    void bsSkinButton22Click();
    // Left press on "设置": shows the snapshot menu at the mouse cursor.
    void bsSkinButton23MouseDown();
    // "设置" clicked: marks the stored picture type in the menu.
    void bsSkinButton23Click();
    // "打开快照目录": opens the snapshot folder in the file browser.
    void MenuItem1Click();
    // "设置快照目录": chooses the snapshot folder with the shared folder dialog.
    void MenuItem2Click();
    // "BMP文件", "JPG文件", "GIF文件", "PNG文件": store and mark the picture type.
    void BMP1Click();
    void JPG1Click();
    void GIF1Click();
    void PNG1Click();
    // The preview player.
    media::Player& FFPlayer();
    // Duration of the file opened last, in microseconds (0 before any).
    int64_t FDuration() const;
    // The seek slider's drag flag: "Down" while a mouse button holds it, "UP" otherwise.
    const QString& bsSkinSlider1_down_UP() const;
    // The snapshot settings menu.
    QMenu* bsSkinPopupMenu2() const { return snapshot_menu_; }

    // --- status line (form1_status.cpp) ------------------------------------------------------
    // The line under the window's body: what the last add skipped, the run as a whole.
    QLabel* status_text() const { return status_text_; }
    QProgressBar* overall_progress() const { return overall_bar_; }

    // Shows or hides the picture panel that covers the empty job list.
    void set_empty_list_panel_visible(bool visible);
    // Appends one line to the diagnostic log.
    void append_log(const QString& line);
    // The diagnostic log's whole text.
    QString log_text() const;

    // --- controls ------------------------------------------------------------------------
    jobs::JobListView* lvFiles() const { return lvFiles_; }
    jobs::JobList& jobs() { return jobs_; }
    // Saves the job list after each change and put it back at start.
    ListKeeper& list_keeper() { return *keeper_; }
    PictureComboBox* bsSkinOfficeComboBox2() const { return category_box_; }
    PictureComboBox* bsSkinOfficeComboBox1() const { return format_box_; }
    // Option list by name: 1 resolution, 2 video bitrate, 3 audio bitrate, 4 aspect mode,
    // 9 frame rate, 10 sample rate (nullptr for any other number).
    OptionComboBox* bsSkinComboBox(int number) const;
    PassFocusLineEdit* Video_OutPut_Folder_Edit() const { return folder_edit_; }
    QFrame* bsSkinPanel5() const { return empty_list_panel_; }
    preview::ScreenPanel* Panel6() const { return screen_panel_; }
    QSlider* bsSkinSlider1() const { return seek_slider_; }
    QPlainTextEdit* mmoLog() const { return log_; }
    QToolBar* main_tool_bar() const { return tool_bar_; }
    QToolButton* tool_button(const QString& object_name) const;
    QAction* action(const QString& object_name) const;
    media::Encoder& FFVCL() { return encoder_; }
    const settings::IniFile& ini() const { return ini_; }
    const platform::AppPaths& paths() const { return paths_; }
    const settings::SkinData& bsSkinData1() const { return bsSkinData1_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    // form1_layout.cpp
    void build_body();
    QWidget* build_list_area();
    QWidget* build_preset_panel();
    QWidget* build_preview_panel();
    QWidget* build_output_panel();
    void fix_client_size();
    // form1_toolbar.cpp
    void build_toolbar();
    // form1_menus.cpp
    void build_menus();
    // form1_groups.cpp
    void register_groups();
    void show_pause_button(bool pause_visible);
    // form1_catalogue.cpp
    void fill_category_selector();
    // form1_output_folder.cpp
    void set_output_folder(const QString& folder);
    void apply_second_skin();
    // Styles the window with the stored main skin before its widgets are made, so each is
    // styled once; only reads option.ini (Button3Click writes a missing value in its turn).
    void apply_stored_skin_before_building();
    // form1_status.cpp
    void build_status_line();
    // The run as a whole: the status line, the window title, the taskbar entry, and at the run's
    // end a desktop notification when the window is not the active one.
    void show_run_status(const RunStatus& status);
    // An add command skipped files: the status line says so; its link shows the whole list.
    void tell_skipped_files(const QList<SkippedFile>& skipped);
    QLabel* status_text_ = nullptr;
    QProgressBar* overall_bar_ = nullptr;
    QString skipped_details_;
    // form1.cpp
    void run_start_up_steps();
    // Puts the saved job list back: its rows, the controls that follow them, its selection;
    // tells the user once when the saved list could not be read.
    void restore_saved_list();
    // Detaches the notifications, stops the encoder and waits for its running tasks.
    void close_down();
    void focus_job_list();

    // presets state (form1_presets.cpp, form1_catalogue.cpp)
    // Connects the option lists, the job list's double click and the output-name editor.
    void connect_preset_controls();
    // The preset panel's widgets as its ports, and the panel itself; made once the widgets are.
    std::unique_ptr<PresetPanelWidgets> preset_widgets_;
    std::unique_ptr<PresetPanelController> preset_panel_;
    ExitLineEdit* edt_ = nullptr;

    // job list and run controllers (job_list/, run_control/)
    // Builds the job list's controllers (adding, editing, renaming) and takes the list's drops.
    void connect_job_list();
    // The list became empty: the picture panel, the player closed, the slider at 0.
    void show_empty_list();
    std::unique_ptr<AddEngine> add_engine_;
    std::unique_ptr<AddingController> adding_;
    std::unique_ptr<JobTasks> job_tasks_;
    std::unique_ptr<EditingController> editing_;
    std::unique_ptr<RenameController> rename_;
    // Builds the run control on the engine, the job list and the control groups.
    void connect_run_control();
    std::unique_ptr<RunEngine> run_engine_;
    std::unique_ptr<OptionsDialogRunOptions> run_options_;
    std::unique_ptr<RunController> run_;

    // preview and snapshot controllers (preview/)
    // Creates the player on the notification queue, the preview's controller, and connects the
    // pane's controls.
    void connect_preview_controls();
    // Builds the snapshot controller and connects the snapshot button and the settings menu.
    void connect_snapshot_controls();
    // Detaches the player's events and ends its playback (the window is closing).
    void detach_preview();
    std::unique_ptr<QueuedPreviewPlayer> preview_player_;
    std::unique_ptr<ScreenPanelScreen> preview_screen_;
    std::unique_ptr<PreviewController> preview_;
    std::unique_ptr<SnapshotController> snapshots_;

    const platform::AppPaths& paths_;
    platform::DesktopServices& desktop_;
    platform::MessageBoxes& boxes_;
    settings::FolderDialog& folder_dialog_;
    media::Encoder& encoder_;
    settings::IniFile ini_;
    settings::SkinData bsSkinData1_;
    settings::SkinData bsSkinData2_;
    jobs::JobList jobs_;
    std::unique_ptr<ListKeeper> keeper_;
    ControlGroups groups_;
    QString FileOutPutPath_;
    bool closed_down_ = false;
    bool centred_ = false;

    TForm2* about_ = nullptr;
    settings::TForm5* options_ = nullptr;

    QToolBar* tool_bar_ = nullptr;
    QAction* pause_place_ = nullptr;   // the toolbar place of "暂停"
    QAction* resume_place_ = nullptr;  // the toolbar place of "继续"
    jobs::JobListView* lvFiles_ = nullptr;
    QFrame* empty_list_panel_ = nullptr;
    PictureComboBox* category_box_ = nullptr;
    PictureComboBox* format_box_ = nullptr;
    OptionComboBox* option_boxes_[6] = {};
    PassFocusLineEdit* folder_edit_ = nullptr;
    QPushButton* browse_button_ = nullptr;
    preview::ScreenPanel* screen_panel_ = nullptr;
    QSlider* seek_slider_ = nullptr;
    QMenu* snapshot_menu_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
};

}  // namespace velmora::app
