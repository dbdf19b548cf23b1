// The status line under the window's body: files an add command skipped, and the run as a whole
// (also in the window title, the taskbar entry and, at its end, a desktop notification).
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>

#include "app/form1.h"

namespace velmora::app {
namespace {

// "1小时5分", "3分20秒", "45秒".
QString time_left_text(std::chrono::seconds left) {
    // Whole seconds are split into units; for example, 3920 s gives hours 1, minutes 3920 % 3600 /
    // 60 = 5 and seconds 20, shown as "1小时5分" with the seconds dropped.
    const long long total = left.count();
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long seconds = total % 60;
    if (hours > 0) {
        return QStringLiteral("%1小时%2分").arg(hours).arg(minutes);
    }
    // Under an hour the largest nonzero unit decides the form: 200 s gives "3分20秒", 45 s gives
    // "45秒", and 0 s gives "0秒".
    if (minutes > 0) {
        return QStringLiteral("%1分%2秒").arg(minutes).arg(seconds);
    }
    return QStringLiteral("%1秒").arg(seconds);
}

// With no estimate yet, the line says the remaining time is still being worked out instead of
// showing a number.
QString remaining_text(const convert::RunSummary& summary) {
    return summary.remaining ? QStringLiteral("剩余约 ") + time_left_text(*summary.remaining)
                             : QStringLiteral("正在估算剩余时间");
}

// decodeName reverses the local 8-bit encoding the path was stored in, and only the last path
// component is shown.
QString file_name_of(const std::string& path) {
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
}

// Failures are appended only when nonzero, so a run with none reads as successes alone.
QString outcome_counts(const convert::RunSummary& summary) {
    QString text = QStringLiteral("成功 %1 个").arg(summary.converted);
    if (summary.failed > 0) {
        text += QStringLiteral("，失败 %1 个").arg(summary.failed);
    }
    return text;
}

}  // namespace

// The label takes rich text so the skipped-files link can be clicked; the overall bar stays hidden
// until a converting or paused status shows it.
void TForm1::build_status_line() {
    QStatusBar* line = statusBar();
    line->setObjectName(QStringLiteral("statusLine"));
    line->setSizeGripEnabled(false);
    status_text_ = new QLabel(line);
    status_text_->setObjectName(QStringLiteral("statusText"));
    status_text_->setTextFormat(Qt::RichText);
    status_text_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The link's target is ignored: any activation shows the details stored by the last
    // tell_skipped_files.
    connect(status_text_, &QLabel::linkActivated, this,
            [this] { boxes_.notice(this, QStringLiteral("提示"), skipped_details_); });
    line->addWidget(status_text_, 1);
    overall_bar_ = new QProgressBar(line);
    overall_bar_->setObjectName(QStringLiteral("overallProgress"));
    overall_bar_->setRange(0, 100);
    overall_bar_->setFixedWidth(160);
    overall_bar_->hide();
    line->addPermanentWidget(overall_bar_);
}

void TForm1::tell_skipped_files(const QList<SkippedFile>& skipped) {
    // The details are kept in a member because the link click reads them later, after this call
    // has returned.
    skipped_details_ = skipped_files_details(skipped);
    // In the skin's own text colour, the link underlined: a fixed colour would vanish on one of
    // the dark or light skins.
    const QString colour = status_text_->palette().color(QPalette::WindowText).name();
    // The summary is HTML-escaped because the label renders rich text and file names could contain
    // markup characters.
    status_text_->setText(QStringLiteral("%1 <a href=\"details\" style=\"color:%2\">查看详情</a>")
                              .arg(skipped_files_summary(skipped).toHtmlEscaped(), colour));
    status_text_->setToolTip(skipped_details_);
}

void TForm1::show_run_status(const RunStatus& status) {
    const convert::RunSummary& summary = status.summary;
    QString line;
    QString title = kProgramTitle;
    // This stays empty for the ended and stopped phases, which hides both the in-window bar and
    // the taskbar progress.
    std::optional<double> taskbar;
    switch (status.phase) {
        case RunPhase::converting:
            line = QStringLiteral("正在转换：已完成 %1/%2 个，总进度 %3%，%4")
                       .arg(summary.ended)
                       .arg(summary.tasks)
                       .arg(summary.percent)
                       .arg(remaining_text(summary));
            // The first arg fills %1 with the percent, and the two-string arg fills %2 and %3,
            // e.g. "42% 剩余约 3分20秒 - " followed by the program title.
            title = QStringLiteral("%1% %2 - %3")
                        .arg(summary.percent)
                        .arg(remaining_text(summary), kProgramTitle);
            // The taskbar takes a fraction, so 42 percent becomes 0.42.
            taskbar = summary.percent / 100.0;
            break;
        case RunPhase::paused:
            line = QStringLiteral("已暂停：已完成 %1/%2 个，总进度 %3%")
                       .arg(summary.ended)
                       .arg(summary.tasks)
                       .arg(summary.percent);
            title = QStringLiteral("已暂停 %1% - %2").arg(summary.percent).arg(kProgramTitle);
            taskbar = summary.percent / 100.0;
            break;
        case RunPhase::ended:
            line = QStringLiteral("转换完成：") + outcome_counts(summary) +
                   (summary.failed > 0 ? QStringLiteral("。把鼠标停在“失败”上可以看到原因。")
                                       : QStringLiteral("。"));
            break;
        case RunPhase::stopped:
            line = QStringLiteral("转换已停止：") + outcome_counts(summary) + QStringLiteral("。");
            break;
    }
    // The text is escaped because the label is rich text. The tooltip is cleared so the
    // skipped-files details no longer show once a run reports.
    status_text_->setText(line.toHtmlEscaped());
    status_text_->setToolTip({});
    overall_bar_->setVisible(taskbar.has_value());
    overall_bar_->setValue(summary.percent);
    // Ended and stopped leave the title at its initial program name, undoing the percent shown
    // during the run.
    setWindowTitle(title);
    desktop_.show_taskbar_progress(taskbar);

    // A long run ends while the user works elsewhere: the desktop says so.
    if (status.phase == RunPhase::ended && !isActiveWindow()) {
        QString body = outcome_counts(summary);
        if (!status.failed_inputs.empty()) {
            QStringList names;
            for (const std::string& input : status.failed_inputs) {
                names << file_name_of(input);
            }
            body += QStringLiteral("。失败的文件：") + names.join(QStringLiteral("、"));
        }
        // The heading depends on whether any task failed. The body names the failed inputs by file
        // name only, joined with "、".
        desktop_.notify(summary.failed > 0 ? QStringLiteral("转换完成，有文件失败")
                                           : QStringLiteral("转换完成"),
                        body);
    }
}

}  // namespace velmora::app
