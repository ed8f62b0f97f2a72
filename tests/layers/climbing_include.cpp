// Include lines that reach a higher layer's header by climbing out of the
// including file's folder. Were this file in bitmap/, the first would find
// the application's header beside it, whatever the include path; the build's
// check of the include lines refuses every one of them.
#include "../app/vobix_viewer_app.h"
#include "bitmap/../app/vobix_viewer_app.h"
#include </usr/include/stdio.h>
