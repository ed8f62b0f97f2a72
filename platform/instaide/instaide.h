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

// The viewer's own stand-in only, and optional for a caller: where the
// HotSync wrote its last note file. Without a users file the library then
// finds the users in the HotSync folder itself: lastSyncPath is
// <HotSync folder>/<user>/<vobixDirectory>/<vobixFile>, and each folder
// beside <user> that holds <vobixDirectory>/<vobixFile> is a user of that
// folder's name. Null or empty texts forget the location. Kept until the
// next call.
typedef void (*InstAideSetSyncLocationFn)(const char* lastSyncPath, const char* vobixDirectory,
                                          const char* vobixFile);

// Where the users of the last reading came from (INSTAIDE_SOURCE_*), with
// the users file or the HotSync folder put into path (empty for none, or
// when it does not fit: *size then holds the bytes needed). A library that
// says INSTAIDE_SOURCE_NONE has no users to give at all: the caller treats
// it as a missing library.
typedef int32_t (*InstAideUserSourceFn)(char* path, uint32_t* size);
#define INSTAIDE_SOURCE_NONE 0
#define INSTAIDE_SOURCE_USERS_FILE 1
#define INSTAIDE_SOURCE_HOTSYNC_FOLDER 2

#ifdef __cplusplus
}
#endif
