// The one error that content files raise, shared by every reader of content (JSON fields,
// the asset table, the scene loader, the app's settings).
#pragma once

#include <stdexcept>

namespace cb {

// A designer's mistake in a content file: the message names the file, the object path, the
// component (behaviour) and the field, e.g.
// "content/scenes/mainmanu.json: Canvas/menu: mainmanu.pk_cmpltpanel: no object at path
// \"Canvas/pk_cmplt\"". Several mistakes come as several lines.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace cb
