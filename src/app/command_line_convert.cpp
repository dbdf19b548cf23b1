#include "app/command_line_convert.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/convert_progress.h"
#include "app/interrupt_signals.h"
#include "convert/job_from_file.h"
#include "convert/preset_choice.h"
#include "convert/run_progress.h"
#include "convert/task_building.h"
#include "convert/task_list.h"
#include "jobs/job_list.h"
#include "media/encoder.h"
#include "media/encoder_backend.h"
#include "media/input_file.h"
#include "media/notification_queue.h"
#include "media/worker.h"
#include "platform/app_paths.h"
#include "presets/output_naming.h"
#include "settings/ini_file.h"
#include "settings/settings_keys.h"
#include "settings/settings_rules.h"

namespace velmora::app {

const char* const kConvertHelp =
    "  --convert --preset CODE [--out DIR] [--threads N] [LIST TEXT ...] FILE...\n"
    "                  convert the files without the window, with the settings adding them in\n"
    "                  the window gives under preset CODE (see --list-presets) and its option\n"
    "                  lists; outputs go to DIR (default: the window's output folder), N files\n"
    "                  at a time (1 to 19, default 1); an existing output is never\n"
    "                  overwritten, the new one is numbered instead. Each LIST picks the entry\n"
    "                  TEXT of one option list, as shown in the window; an omitted list keeps\n"
    "                  its preselected entry:\n"
    "                    --resolution TEXT     e.g. 1280*720 or 保持原分辨率\n"
    "                    --video-bitrate TEXT  e.g. \"1600 kbps\"\n"
    "                    --frame-rate TEXT     e.g. 25.00 or 保持原帧速率\n"
    "                    --audio-bitrate TEXT  e.g. \"128 kbps\"\n"
    "                    --sample-rate TEXT    e.g. 44100\n"
    "                    --aspect TEXT         e.g. 宽屏视频16:9模式\n"
    "                  Shows the progress (redrawn in place on a terminal, otherwise one line\n"
    "                  per file and second) and a summary; the exit status is 0 when every\n"
    "                  file was converted, 1 when one was skipped or failed, 2 for unusable\n"
    "                  arguments (a TEXT the preset's list does not offer prints the list's\n"
    "                  entries)\n"
    "  -q, --quiet     with --convert: print errors only\n"
    "  -v, --verbose   with --convert: also print what each file holds and its output\n";

namespace {

using Clock = std::chrono::steady_clock;

// Raises a flag when it goes out of scope.
struct StopOnExit {
    std::atomic<bool>& flag;
    ~StopOnExit() { flag = true; }
};

// The preset's lists with the picked entries; an error text naming the list's entries when one
// is not offered.
std::string apply_picks(const ConvertRequest& arguments, convert::PresetChoice& choice) {
    for (const EntryPick& pick : arguments.picks) {
        if (convert::pick_entry(choice, pick.list, pick.entry)) {
            continue;
        }
        std::string problem = pick.switch_name + " \"" + pick.entry +
                              "\" is not offered by preset " +
                              std::to_string(arguments.preset_code) + "; its entries are:";
        for (std::string_view offered :
             convert::offered_entries(arguments.preset_code, pick.list)) {
            problem += "\n  " + std::string(offered);
        }
        return problem;
    }
    return {};
}

// The output folder the window uses, read without writing option.ini: the stored one when it
// is an absolute path (the window refuses any other), else the default one.
std::string window_output_folder(const platform::AppPaths& paths) {
    const settings::IniFile ini(QFile::encodeName(paths.settings_file).toStdString());
    try {
        if (const std::optional<std::string> stored = settings::read_present(
                ini, settings::keys::kOutPathSection, settings::keys::kOutPath);
            stored && std::filesystem::path(*stored).is_absolute()) {
            return *stored;
        }
    } catch (const std::exception&) {
        // An option.ini that cannot be read holds no folder.
    }
    return QFile::encodeName(paths.default_output_folder).toStdString();
}

// What the probe says of a file it refuses before reading it (a folder, a pipe, an empty file);
// otherwise a file to be read by its conversion.
media::ProbeResult refusal_before_reading(const std::string& file) {
    media::ProbeResult result;
    result.error_text = media::input_file_problem(file);
    result.ok = result.error_text.empty();
    return result;
}

std::string file_name_of(const std::string& path) {
    return std::string(presets::file_name_part(path));
}

// The line of a skipped file: the only report of it.
std::string skipped_line(const std::string& file, const std::string& reason) {
    return "velmora --convert: skipped " + file + ": " + reason;
}

// How the progress is shown for this verbosity and standard output.
ProgressStyle progress_style(Verbosity verbosity) {
    if (verbosity == Verbosity::quiet) {
        return ProgressStyle::none;
    }
    return ::isatty(STDOUT_FILENO) == 1 ? ProgressStyle::redrawn_in_place
                                        : ProgressStyle::line_per_second;
}

// The terminal's width; 80 when it cannot be told.
int terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

struct RunCounts {
    int converted = 0;
    int failed = 0;
    int skipped = 0;                       // found unreadable by the conversion itself
    std::vector<std::string> interrupted;  // the files a signal stopped or kept from starting
};

// Converts the planned jobs.
RunCounts run_tasks(media::NotificationQueue& queue, media::Encoder& encoder,
                    const jobs::JobList& jobs, int threads, ConvertProgress& progress,
                    Verbosity verbosity, const InterruptSignals& interrupts) {
    const int total = jobs.size();
    RunCounts counts;
    bool run_ended = false;
    std::vector<bool> ended(static_cast<size_t>(total), false);
    auto label = [&](int task) {
        return "[" + std::to_string(task + 1) + "/" + std::to_string(total) + "] " +
               file_name_of(jobs.at(task).input_file);
    };
    encoder.on_progress([&](const media::TProgressInfo& info) {
        if (info.TaskIndex < 0 || info.TaskIndex >= total) {
            return;
        }
        const convert::ProgressCells cells = convert::progress_cells(info);
        std::string text = label(info.TaskIndex) + ": " + cells.progress + ' ' +
                           cells.current_time + ' ' + cells.converted_size;
        if (cells.encode_fps) {
            text += ' ' + *cells.encode_fps + " fps";
        }
        progress.update(info.TaskIndex, text, Clock::now());
    });
    encoder.on_terminate([&](const media::TTerminateInfo& info) {
        if (info.TaskIndex < 0) {
            run_ended = true;
            return;
        }
        if (info.TaskIndex >= total) {
            return;
        }
        if (info.Finished && !info.Exception) {
            ended[static_cast<size_t>(info.TaskIndex)] = true;
            ++counts.converted;
            std::string line;
            if (verbosity == Verbosity::verbose) {
                line = label(info.TaskIndex) + ": 100% -> " + info.OutputFile;
            } else if (verbosity == Verbosity::normal) {
                line = label(info.TaskIndex) + ": 100%";
            }
            progress.task_ended(info.TaskIndex, line);
            return;
        }
        progress.task_ended(info.TaskIndex, {});
        if (!info.Exception) {
            return;  // stopped: counted with the interrupted files below
        }
        ended[static_cast<size_t>(info.TaskIndex)] = true;
        if (info.Kind == media::FailureKind::input_refused) {
            ++counts.skipped;
            progress.message(std::cerr,
                             skipped_line(jobs.at(info.TaskIndex).input_file, info.ExceptionMsg));
        } else {
            ++counts.failed;
            progress.message(std::cerr, label(info.TaskIndex) + ": failed: " + info.ExceptionMsg);
        }
    });
    encoder.start(threads);
    while (!run_ended) {
        queue.wait_for_notifications(100);
        queue.pump();
        if (interrupts.received() != 0) {
            // No task starts any more; the running ones stop and their outputs go.
            encoder.stop_and_wait();
            queue.pump();
            break;
        }
    }
    progress.finish();
    for (int task = 0; task < total; ++task) {
        if (!ended[static_cast<size_t>(task)] && interrupts.received() != 0) {
            counts.interrupted.push_back(jobs.at(task).input_file);
        }
    }
    // Any other task without an end counts as failed.
    counts.failed =
        total - counts.converted - counts.skipped - static_cast<int>(counts.interrupted.size());
    return counts;
}

// Ends the output: a write error on standard output (a full disk, a closed pipe) makes the
// status non-zero, as the output is lost.
int with_output_written(int status) {
    std::cout.flush();
    if (!std::cout.good()) {
        std::cerr << "velmora --convert: standard output could not be written\n";
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace

int run_convert_command(const ConvertRequest& arguments, char** argv) {
    // The lists as the window shows them once the preset is chosen and the entries picked.
    convert::PresetChoice choice = convert::preselected_choice(arguments.preset_code);
    if (const std::string problem = apply_picks(arguments, choice); !problem.empty()) {
        std::cerr << "velmora --convert: " << problem << "\n";
        return 2;
    }

    // Several files are read first in the engine's probe worker, as the window reads the files
    // it adds (a file that crashes or hangs the demuxers costs only its own entry; one that
    // cannot be read takes no task number or output name); that starts at once and goes on
    // while the rest is set up. A single file is read once, by the worker that converts it:
    // it opens the file the same way first thing, and a refusal there is reported the same.
    const bool probe_first = arguments.files.size() > 1;

    // Before any thread exists: the copy of this process that starts the workers (for a single
    // file, the one worker it needs, forked now).
    media::WorkerCommand worker = media::forked_worker_command(
        probe_first ? media::WorkerStarts::many : media::WorkerStarts::one);
    // From here on a Ctrl-C or a kill ends the command in order.
    const InterruptSignals interrupts;
    media::NotificationQueue queue;
    media::Encoder encoder(queue, media::core_engine_backend(), std::move(worker));
    std::atomic<bool> stop_probing{false};
    std::promise<std::vector<media::ProbeResult>> probed_promise;
    std::future<std::vector<media::ProbeResult>> probes = probed_promise.get_future();
    std::jthread prober([&encoder, &arguments, &stop_probing, &probed_promise, probe_first] {
        std::vector<media::ProbeResult> results;
        for (const std::string& file : arguments.files) {
            results.push_back(probe_first ? encoder.probe(file, {}, &stop_probing)
                                          : refusal_before_reading(file));
        }
        probed_promise.set_value(std::move(results));
        // Its worker is not needed any more: it ends while the files convert.
        encoder.end_probing();
    });
    // Leaving early ends the probing at once.
    const StopOnExit stop_on_exit{stop_probing};

    // Paths and file names as the window has them.
    int app_argc = 1;
    QCoreApplication app(app_argc, argv);
    const platform::AppPaths paths =
        platform::AppPaths::for_executable_dir(QCoreApplication::applicationDirPath());
    std::string output_folder =
        arguments.output_folder.empty() ? window_output_folder(paths) : arguments.output_folder;
    settings::make_folder(output_folder);
    std::error_code ignored;
    if (!std::filesystem::is_directory(output_folder, ignored)) {
        std::cerr << "velmora --convert: the output folder cannot be made: " << output_folder
                  << "\n";
        return 2;
    }

    std::string error;
    if (!encoder.load_libraries(QFile::encodeName(paths.data_dir + "/LibAV").toStdString(),
                                error)) {
        std::cerr << "velmora --convert: " << error << "\n";
        return 1;
    }

    const Verbosity verbosity = arguments.verbosity;
    ConvertProgress progress(std::cout, progress_style(verbosity), terminal_columns());
    const std::vector<media::ProbeResult> probed = probes.get();
    // The same steps as adding the files in the window with the preset and entries chosen.
    // The jobs of this command alone: the window's saved list is neither read nor changed.
    jobs::JobList jobs;
    int skipped = 0;
    for (size_t n = 0; n < arguments.files.size(); ++n) {
        const std::string& file = arguments.files[n];
        const media::ProbeResult& probe = probed[n];
        presets::OutputNaming naming;
        naming.output_folder = output_folder;
        naming.existing = presets::ExistingOutput::Rename;
        naming.path_exists = [](const std::string& path) {
            std::error_code unused;
            return std::filesystem::exists(path, unused);
        };
        for (const jobs::Job& listed : jobs.jobs()) {
            naming.names_in_use.insert(listed.output_file);
        }
        convert::JobFromFileSteps steps;
        // The window's log: what the file holds, shown when verbose. Its "***" lines say what
        // became of the file, which the lines below say once.
        steps.log = [verbosity](const std::string& line) {
            if (verbosity == Verbosity::verbose && !line.empty() && !line.starts_with("***")) {
                std::cout << line << "\n";
            }
        };
        steps.apply_preset = [&](const std::string& added) {
            return convert::preset_values_for(choice, added, naming);
        };
        const convert::AddedJob job = convert::job_from_file(encoder, file, probe, steps);
        if (job.outcome != convert::AddOutcome::Added) {
            std::cerr << skipped_line(file, job.error_text) << "\n";
            ++skipped;
            continue;
        }
        if (verbosity == Verbosity::verbose) {
            std::cout << file << " -> " << job.values.Video_OutPutFileName << "\n";
        }
        jobs.append(convert::added_job_record(
            job, choice.preset_code,
            jobs::option_positions_of(choice.option_indices).value_or(jobs::OptionPositions{})));
    }

    RunCounts counts;
    int failed_to_start = 0;
    if (!jobs.empty()) {
        // A job that cannot become a task fails alone; the others convert.
        convert::TaskPlan plan = convert::plan_tasks(jobs, output_folder);
        convert::LoadedTasks loaded = convert::load_planned_tasks(encoder, plan.tasks);
        std::vector<convert::BuildProblem> refused = std::move(plan.refused);
        refused.insert(refused.end(), loaded.refused.begin(), loaded.refused.end());
        std::sort(refused.begin(), refused.end(),
                  [](const auto& a, const auto& b) { return a.row > b.row; });
        for (const convert::BuildProblem& problem : refused) {
            std::cerr << "velmora --convert: " << problem.message << "\n";
            ++failed_to_start;
            jobs.remove(problem.row);
        }
        if (jobs.empty()) {
            // Nothing is left to run.
        } else if (interrupts.received() == 0) {
            counts =
                run_tasks(queue, encoder, jobs, arguments.threads, progress, verbosity, interrupts);
        } else {
            for (int task = 0; task < jobs.size(); ++task) {
                counts.interrupted.push_back(jobs.at(task).input_file);
            }
        }
    }
    skipped += counts.skipped;
    counts.failed += failed_to_start;
    for (const std::string& file : counts.interrupted) {
        std::cerr << "velmora --convert: interrupted " << file << ": not converted\n";
    }
    if (verbosity != Verbosity::quiet) {
        std::cout << "converted " << counts.converted << ", failed " << counts.failed
                  << ", skipped " << skipped;
        if (interrupts.received() != 0) {
            std::cout << ", interrupted " << counts.interrupted.size();
        }
        std::cout << "; outputs in " << output_folder << std::endl;
    }
    if (const int signal_number = interrupts.received(); signal_number != 0) {
        return with_output_written(InterruptSignals::exit_status(signal_number));
    }
    return with_output_written(counts.failed == 0 && skipped == 0 ? 0 : 1);
}

}  // namespace velmora::app
