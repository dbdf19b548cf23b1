// The list editing commands, forwarded to job_list/editing_controller.h, and what an emptied
// list shows.
#include <QSlider>

#include "app/form1.h"
#include "media/player.h"

namespace velmora::app {

void TForm1::show_empty_list() {
    set_empty_list_panel_visible(true);
    preview_->empty_list();
}

void TForm1::btnRemoveClick() {
    editing_->remove_selected();
}

void TForm1::btnClearClick() {
    editing_->clear();
}

void TForm1::bsSkinButton3Click() {
    editing_->move_selected(-1);
}

void TForm1::bsSkinButton4Click() {
    editing_->move_selected(+1);
}

}  // namespace velmora::app
