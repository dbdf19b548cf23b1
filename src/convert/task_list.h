// Handing planned tasks to the engine: the task list rebuilt from the job rows.
#pragma once

#include <vector>

#include "convert/task_building.h"

namespace velmora::media {
class Encoder;
}

namespace velmora::convert {

// The engine's tasks of a run: the row of each task index, and the planned jobs the engine
// refused (their input could not be opened, or their output not attached).
struct LoadedTasks {
    std::vector<int> task_rows;
    std::vector<BuildProblem> refused;
};

// Clears the engine's task list, then adds each planned task in order and attaches its output.
// A task the engine refuses is left out, with its row and a text saying why in the user's words
// (a missing input is not called damaged) followed by the engine's reason; the others are loaded.
LoadedTasks load_planned_tasks(media::Encoder& encoder, std::vector<PlannedTask>& planned);

}  // namespace velmora::convert
