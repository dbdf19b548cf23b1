/*
 * Implements a QIconEngine that reads each mode's SVG renderer lazily and caches the drawn pixmaps
 * by size and mode. paint calls pixmap, which calls actualSize, which calls renderer, so the first
 * call for a mode reads its file. Selected mode, and Disabled mode without a file of its own, is
 * the normal picture restyled by the application style.
 */
#include "app/svg_picture_engine.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace velmora::app {

SvgPictureEngine::SvgPictureEngine(QString normal_path, QString disabled_path)
    : normal_path_(std::move(normal_path)), disabled_path_(std::move(disabled_path)) {}

QSvgRenderer* SvgPictureEngine::renderer(QIcon::Mode mode) {
    // Only Disabled with its own path uses the second renderer. Every other mode, including
    // Disabled without a path, shares the normal one.
    const bool own_disabled = mode == QIcon::Disabled && !disabled_path_.isEmpty();
    std::unique_ptr<QSvgRenderer>& slot = own_disabled ? disabled_ : normal_;
    if (!slot) {
        slot = std::make_unique<QSvgRenderer>(own_disabled ? disabled_path_ : normal_path_);
    }
    // An invalid renderer is kept, so a bad file is read once and then answers null on every call.
    return slot->isValid() ? slot.get() : nullptr;
}

QSize SvgPictureEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State) {
    QSvgRenderer* svg = renderer(mode);
    if (svg == nullptr) {
        return {};
    }
    // Fits the picture's own size inside the request while keeping its aspect ratio: a 100x50
    // picture asked for at 32x32 gives 32x16.
    return svg->defaultSize().scaled(size, Qt::KeepAspectRatio).boundedTo(size);
}

QPixmap SvgPictureEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    const QSize fitted = actualSize(size, mode, state);
    if (fitted.isEmpty()) {
        return {};
    }
    // The key holds the fitted size and the mode, for example "32x16:1" for Disabled, so the
    // normal and restyled pixmaps of one size are cached apart.
    const QString key = QStringLiteral("%1x%2:%3")
                            .arg(fitted.width())
                            .arg(fitted.height())
                            .arg(static_cast<int>(mode));
    if (const auto found = drawn_.constFind(key); found != drawn_.constEnd()) {
        return *found;
    }
    QPixmap picture(fitted);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        // renderer cannot be null here, because an invalid renderer made actualSize return an
        // empty size above.
        renderer(mode)->render(&painter);
    }
    const bool styled =
        (mode == QIcon::Disabled && disabled_path_.isEmpty()) || mode == QIcon::Selected;
    if (styled && QApplication::style() != nullptr) {
        QStyleOption option;
        option.palette = QApplication::palette();
        picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
    }
    drawn_.insert(key, picture);
    return picture;
}

void SvgPictureEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                             QIcon::State state) {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // The request is scaled to device pixels: at ratio 2, a 16x16 rect asks for a 32x32 pixmap.
    const QPixmap picture = pixmap(rect.size() * ratio, mode, state);
    if (picture.isNull()) {
        return;
    }
    // Dividing by the ratio returns to logical pixels, and the target centres the picture in rect
    // when it is smaller in one direction.
    QSize shown = picture.size() / ratio;
    const QRect target(rect.x() + (rect.width() - shown.width()) / 2,
                       rect.y() + (rect.height() - shown.height()) / 2, shown.width(),
                       shown.height());
    painter->drawPixmap(target, picture);
}

QIconEngine* SvgPictureEngine::clone() const {
    return new SvgPictureEngine(normal_path_, disabled_path_);
}

QString SvgPictureEngine::key() const {
    return QStringLiteral("velmora-svg");
}

}  // namespace velmora::app
