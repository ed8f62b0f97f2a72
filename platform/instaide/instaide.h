#pragma once

// The install-aide library's user interface, as the viewer calls it. The
// viewer's stand-in (InstAide.dll, built here) and any replacement export
// these three functions with C linkage.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The number of handheld users; 0 or less means none.
typedef int32_t (*PltGetUserCountFn)(void);
// Puts the name of user `index` (0 to count - 1) into name, which holds
// *size bytes, as a zero-terminated string.
typedef int32_t (*PltGetUserFn)(int32_t index, char* name, uint32_t* size);
// Puts the directory of the user called `name` into directory, which holds
// *size bytes, as a zero-terminated path.
typedef int32_t (*PltGetUserDirectoryFn)(const char* name, char* directory, uint32_t* size);
// The viewer's own stand-in only: the path of the users file it read last.
typedef int32_t (*InstAideUsersFileFn)(char* path, uint32_t* size);

#ifdef __cplusplus
}
#endif
