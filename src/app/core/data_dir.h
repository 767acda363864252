// Where a run keeps its save: the data directory of the command line (or the default one),
// made if missing; with --fresh the game's own files in it are removed first.
#pragma once

#include "app/core/app.h"
#include "app/core/command_line.h"

namespace cb {

AppPaths prepare_app_paths(const Options& options);

}  // namespace cb
