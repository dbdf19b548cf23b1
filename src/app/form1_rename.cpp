// Renaming the selected job's output, forwarded to job_list/rename_controller.h.
#include "app/form1.h"
#include "app/widgets/exit_line_edit.h"

namespace velmora::app {

void TForm1::bsSkinButton21Click() {
    rename_->rename_selected();
}

void TForm1::lvFilesDblClick() {
    rename_->open_on_selected();
}

QLineEdit* TForm1::edt() const {
    return edt_;
}

void TForm1::edtExit() {
    rename_->commit();
}

}  // namespace velmora::app
