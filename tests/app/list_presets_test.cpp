// The program's command line without a window: "--list-presets" (tab-separated and JSON) and
// "--help".
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <sstream>

#include "app/windowless_run.h"
#include "presets/presets_listing.h"

namespace {

using Run = velmora::testing::WindowlessRun;

// The default empty stdout_file is passed on unchanged to run_without_window.
Run run_program(const QStringList& arguments, const QString& stdout_file = {}) {
    return velmora::testing::run_without_window(arguments, stdout_file);
}

}  // namespace

class ListPresetsTest : public QObject {
    Q_OBJECT
  private slots:
    void listing_is_printed_without_a_window();
    void help_names_the_listing();
    void json_listing_says_what_the_tab_listing_says();
};

// The expected text is produced in this process by write_presets_listing; the final comparison
// covers every line, the earlier checks pin the line count and the ends of the listing.
void ListPresetsTest::listing_is_printed_without_a_window() {
    const Run run = run_program({"--list-presets"});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.err, QString());
    std::ostringstream expected;
    velmora::presets::write_presets_listing(expected);
    const QString listing = QString::fromStdString(expected.str());
    QStringList lines = run.out.split('\n');
    // The output ends with a newline, so splitting leaves an empty last piece; takeLast removes it
    // and checks that it is empty.
    QCOMPARE(lines.takeLast(), QString());  // the last line ends too
    QCOMPARE(lines.size(), 298);
    const QStringList expected_lines = listing.split('\n');
    QCOMPARE(lines.first(), expected_lines.first());
    QCOMPARE(lines.last(), expected_lines[297]);
    // Columns are tab-separated, with the preset code in the first column.
    QVERIFY(lines.first().startsWith("100\t常用视频\tAVI - 音频视频交错格式(*.avi)\t.avi\t"));
    QVERIFY(lines.last().startsWith("2909\t"));
    QCOMPARE(run.out, listing);
}

void ListPresetsTest::help_names_the_listing() {
    const Run run = run_program({"--help"});
    QCOMPARE(run.exit_code, 0);
    QVERIFY(run.out.contains("--list-presets"));
    QVERIFY(run.out.contains("--help"));
}

// A JSON value as the tab-separated listing writes it.
QString as_listed(const QJsonValue& value) {
    // Booleans become "True" or "False", numbers go through toInteger so they print without a
    // decimal part, and any other value goes through toString, which is empty for non-strings.
    if (value.isBool()) {
        return value.toBool() ? "True" : "False";
    }
    if (value.isDouble()) {
        return QString::number(value.toInteger());
    }
    return value.toString();
}

// A list of the JSON listing as the tab-separated listing writes it: "position:entry|entry".
QString list_as_listed(const QJsonValue& list) {
    // A null list stands for an empty column.
    if (list.isNull()) {
        return {};
    }
    QStringList entries;
    for (const QJsonValue& entry : list["entries"].toArray()) {
        entries << entry.toString();  // a non-text entry shows as empty and differs
    }
    // For example preselected 2 with entries x and y gives "2:x|y".
    return QString::number(list["preselected"].toInt()) + ":" + entries.join('|');
}

void ListPresetsTest::json_listing_says_what_the_tab_listing_says() {
    const Run tabs = run_program({"--list-presets"});
    const Run json = run_program({"--list-presets", "--json"});
    QCOMPARE(json.exit_code, 0);
    QCOMPARE(json.err, QString());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QVERIFY(document.isArray());
    const QJsonArray presets = document.array();
    QStringList lines = tabs.out.split('\n');
    // Drops the empty piece after the final newline, so each preset must match one full line.
    lines.removeLast();
    QCOMPARE(presets.size(), lines.size());

    // The columns of the tab-separated listing, in order, by their names in JSON.
    const QStringList top = {"code", "category", "format", "extension"};
    const QStringList defaults = {
        "file_ext",      "video_codec",        "video_tag",   "frame_size",     "video_bitrate",
        "frame_rate",    "frame_aspect_ratio", "audio_codec", "audio_channels", "audio_sample_rate",
        "audio_bitrate", "disable_video",      "target_type", "norm_type"};
    const QStringList lists = {"resolution",    "video_bitrate", "frame_rate",
                               "audio_bitrate", "sample_rate",   "aspect"};
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QStringList columns = lines[n].split('\t');
        // Each line has 4 + 14 + 6 = 24 columns, the three name lists laid end to end.
        QCOMPARE(columns.size(), top.size() + defaults.size() + lists.size());
        const QJsonObject preset = presets[n].toObject();
        // The four top keys plus the "defaults" and "option_lists" objects.
        QCOMPARE(preset.keys().size(), top.size() + 2);
        QVERIFY(preset["code"].isDouble());
        // One column index walks the line across the three groups, in the order the name lists
        // give.
        qsizetype column = 0;
        for (const QString& name : top) {
            QCOMPARE(as_listed(preset[name]), columns[column++]);
        }
        const QJsonObject preset_defaults = preset["defaults"].toObject();
        QCOMPARE(preset_defaults.keys().size(), defaults.size());
        // Numbers and booleans must keep their JSON types; as_listed alone would not tell a number
        // from its text.
        QVERIFY(preset_defaults["video_bitrate"].isDouble());
        QVERIFY(preset_defaults["disable_video"].isBool());
        for (const QString& name : defaults) {
            QVERIFY2(preset_defaults.contains(name), qPrintable(name));
            QCOMPARE(as_listed(preset_defaults[name]), columns[column++]);
        }
        const QJsonObject preset_lists = preset["option_lists"].toObject();
        QCOMPARE(preset_lists.keys().size(), lists.size());
        for (const QString& name : lists) {
            QVERIFY2(preset_lists.contains(name), qPrintable(name));
            QCOMPARE(list_as_listed(preset_lists[name]), columns[column++]);
        }
    }
}

QTEST_GUILESS_MAIN(ListPresetsTest)
#include "list_presets_test.moc"
