// The worker executable on the real core, as `velmora --engine-worker` and
// `velmora --probe-worker` run it.
#include <cstring>

#include "media/probe_worker.h"
#include "media/worker.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], velmora::media::kProbeWorkerSwitch) == 0) {
        return velmora::media::probe_worker_main();
    }
    return velmora::media::worker_main(argc, argv);
}
