#pragma once

// The command identifiers are the application's, shared by every window.
#include "app/command_ids.h"
