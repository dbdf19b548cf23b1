// The add commands' dialogs live with the job list now (job_list/add_dialogs.h); this name
// stays for the code that includes it from here.
#pragma once

#include "app/job_list/add_dialogs.h"
