/*
 * Works out where the program keeps its files. for_executable_dir picks one of two layouts. When a
 * writable LibAV folder sits beside the executable, settings and data stay there. Otherwise
 * settings go to the XDG configuration folder and data comes from the installed data folder,
 * falling back to the executable's folder. The job list and the default output and snapshot
 * folders are set before that choice and do not depend on it, while inside puts everything under
 * one given folder.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace velmora::platform {
namespace {

// The output and snapshot defaults of for_executable_dir hang below this folder in the user's
// home, whatever layout is chosen.
QString default_root() {
    return QDir::homePath() + QDir::separator() + QStringLiteral("Velmora视频软件");
}

// access checks the permission with the process's real user id; a folder that does not exist also
// gives false.
bool is_writable_dir(const QString& dir) {
    return ::access(QFile::encodeName(dir).constData(), W_OK) == 0;
}

}  // namespace

QString AppPaths::user_data_folder() {
    const QString sep = QDir::separator();
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored just like an empty one, and the fallback is
    // ~/.local/share.
    if (data.isEmpty() || QDir::isRelativePath(data)) {
        data = QDir::homePath() + sep + QStringLiteral(".local") + sep + QStringLiteral("share");
    }
    return data + sep + QStringLiteral("velmora");
}

AppPaths AppPaths::for_executable_dir(const QString& exe_dir) {
    AppPaths paths;
    const QString sep = QDir::separator();
    paths.job_list_file = user_data_folder() + sep + QStringLiteral("job-list.txt");
    const QString root = default_root();
    paths.default_output_folder = root + sep + QStringLiteral("输出");
    paths.default_snapshot_folder = root + sep + QStringLiteral("快照");
    // A build or unpacked copy has its "LibAV" folder beside the executable; an installed copy
    // has it in the install's data folder and must not write into the program's folder.
    const bool portable_copy =
        QFileInfo(exe_dir + sep + QStringLiteral("LibAV")).isDir() && is_writable_dir(exe_dir);
    if (portable_copy) {
        paths.settings_file = exe_dir + sep + QStringLiteral("option.ini");
        paths.data_dir = exe_dir;
        return paths;
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + sep + QStringLiteral(".config");
    }
    const QString folder = config + sep + QStringLiteral("velmora");
    // The configuration folder is created up front so option.ini can be written later; whether
    // mkpath succeeded is not checked here.
    QDir().mkpath(folder);
    paths.settings_file = folder + sep + QStringLiteral("option.ini");
    // The install's data folder lies beside its bin folder, whatever the prefix.
    const QString installed_data =
        QDir::cleanPath(exe_dir + sep + QStringLiteral(VELMORA_DATADIR_FROM_BINDIR));
    // When the data folder relative to the bin folder does not exist, data is read from beside the
    // executable instead.
    paths.data_dir = QFileInfo(installed_data).isDir() ? installed_data : exe_dir;
    return paths;
}

// Nothing here reads the home folder or the environment: settings, data, job list and both
// defaults all lie under folder.
AppPaths AppPaths::inside(const QString& folder) {
    const QString sep = QDir::separator();
    AppPaths paths;
    paths.settings_file = folder + sep + QStringLiteral("option.ini");
    paths.data_dir = folder;
    paths.job_list_file = folder + sep + QStringLiteral("job-list.txt");
    paths.default_output_folder =
        folder + sep + QStringLiteral("Velmora视频软件") + sep + QStringLiteral("输出");
    paths.default_snapshot_folder =
        folder + sep + QStringLiteral("Velmora视频软件") + sep + QStringLiteral("快照");
    return paths;
}

}  // namespace velmora::platform
