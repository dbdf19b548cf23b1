/*
 * Maps picture names to SVG files in the compiled-in resource tree and turns them into icons and
 * pixmaps. Every function reaches a file through picture_path, which registers the resources on
 * its first call, so they are in place before any lookup. Icons are drawn by SvgPictureEngine,
 * optionally with a grey variant of the same picture. category_pictures and format_pictures build
 * the icon lists whose positions the selectors' picture indices refer to.
 */
#include "app/pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <array>

#include "app/svg_picture_engine.h"
#include "presets/catalogue.h"

// Registers the pictures compiled into this static library (must stand outside any namespace).
static void register_picture_resources() {
    Q_INIT_RESOURCE(velmora_app);
}

namespace velmora::app {

QString picture_path(const QString& name) {
    // The function-local static runs the registration once, on the first call; the comma
    // expression lets a void call initialise a bool.
    static const bool registered = (register_picture_resources(), true);
    (void)registered;
    // For example "formats/format_a" becomes ":/velmora/formats/format_a.svg".
    return QStringLiteral(":/velmora/") + name + QStringLiteral(".svg");
}

QIcon picture_icon(const QString& name) {
    return QIcon(new SvgPictureEngine(picture_path(name), QString()));
}

QIcon picture_icon_with_grey(const QString& name) {
    // The grey picture is the same name with "_grey" appended, e.g. "x" and
    // ":/velmora/x_grey.svg".
    return QIcon(
        new SvgPictureEngine(picture_path(name), picture_path(name + QStringLiteral("_grey"))));
}

QPixmap picture_pixmap(const QString& name, QSize size_px) {
    QPixmap pixmap(size_px);
    // A new QPixmap's content is undefined, so it is cleared first and anything the SVG leaves
    // unpainted stays see-through.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(picture_path(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

QList<QIcon> category_pictures() {
    // One glyph per category, in category order.
    static constexpr std::array<const char*, presets::kCategoryCount> kGlyphs = {
        "video",   "audio",   "hd",      "player",  "phone",   "game",    "tag_3gp", "tag_mov",
        "game",    "player",  "tag_mp4", "tag_flv", "tablet",  "tag_mpg", "tag_swf", "tag_avi",
        "tag_mkv", "tag_wmv", "tag_asf", "android", "disc",    "camera",  "camera",  "tag_rm",
        "phone",   "tablet",  "tv",      "box",     "next_gen"};
    QList<QIcon> pictures;
    for (const char* glyph : kGlyphs) {
        pictures.append(picture_icon(QStringLiteral("categories/") + QLatin1String(glyph)));
    }
    return pictures;
}

QList<QIcon> format_pictures() {
    // fill_formats passes position % 2, so the formats of a category alternate between these two
    // icons.
    return {picture_icon(QStringLiteral("formats/format_a")),
            picture_icon(QStringLiteral("formats/format_b"))};
}

}  // namespace velmora::app
