// An icon engine for the program's SVG pictures that reads a picture only when it is first
// drawn or measured, and keeps each size it drew. Qt's own SVG engine reads every file when
// the icon is made, so a window with many pictures, most of them not on show (the grey ones,
// the category list's), paid for all of them at start-up.
#pragma once

#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QString>
#include <QSvgRenderer>
#include <memory>

namespace velmora::app {

class SvgPictureEngine : public QIconEngine {
  public:
    // disabled_path: the picture shown while the control is disabled; empty: the normal picture
    // greyed as the style greys pixmaps.
    SvgPictureEngine(QString normal_path, QString disabled_path);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

  private:
    // The renderer of the file drawn in this mode, read on first use; null when it cannot be.
    QSvgRenderer* renderer(QIcon::Mode mode);

    QString normal_path_;
    QString disabled_path_;
    std::unique_ptr<QSvgRenderer> normal_;
    std::unique_ptr<QSvgRenderer> disabled_;
    QHash<QString, QPixmap> drawn_;
};

}  // namespace velmora::app
