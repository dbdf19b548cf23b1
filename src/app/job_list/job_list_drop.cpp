/*
 * Turns drags over one widget into lists of local paths: an event filter installed on the target
 * answers drag-enter and drag-move by accepting only when the accepting callback agrees and the
 * drag carries at least one local file URL, and on a drop hands those paths to the dropped
 * callback. URLs that are not local files are left out, and events other than drags and drops pass
 * on to the base filter.
 */
#include "app/job_list/job_list_drop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velmora::app {
namespace {

QStringList local_paths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths << url.toLocalFile();
        }
    }
    return paths;
}

}  // namespace

JobListDrop::JobListDrop(QWidget& target, std::function<bool()> accepting,
                         std::function<void(const QStringList&)> dropped)
    : QObject(&target), accepting_(std::move(accepting)), dropped_(std::move(dropped)) {
    target.setAcceptDrops(true);
    target.installEventFilter(this);
}

bool JobListDrop::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (accepting_() && !local_paths(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            // Returning true consumes the drag event whether accepted or ignored, so the target's
            // own drag handling never sees it.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = local_paths(drop->mimeData());
            // Both conditions are checked again at the drop, since accepting may have changed
            // since the last drag move.
            if (!accepting_() || paths.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            dropped_(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}

}  // namespace velmora::app
