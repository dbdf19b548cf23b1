#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace velmora::app {
namespace {

// The few texts of Qt 6 that its Chinese translation, made for an older Qt, does not hold: the
// type column of the file and folder dialogs.
class IconProviderTexts final : public QTranslator {
  public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (std::strcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        static const struct {
            const char* source;
            const char* chinese;
        } kTexts[] = {{"Folder", "文件夹"},   {"File", "文件"},       {"Drive", "驱动器"},
                      {"Computer", "计算机"}, {"%1 File", "%1 文件"}, {"File Folder", "文件夹"}};
        for (const auto& text : kTexts) {
            if (std::strcmp(source, text.source) == 0) {
                return QString::fromUtf8(text.chinese);
            }
        }
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

bool install_qt_translation(QCoreApplication& app) {
    // Dates, sizes and day names in the dialogs follow the interface's language too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new IconProviderTexts(&app));
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace velmora::app
