// Include lines of a source above platform/: the system's headers are
// refused, the C++ library's, the compiler's intrinsics and the libraries
// the program is built on are not.
#include <unistd.h>
#include <sys/stat.h>
#include <windows.h>
#include <dlfcn.h>
#include <cstdio>
#include <string>
#include <immintrin.h>
#include <spng.h>
#include <cairo-pdf.h>
#include <QString>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include "platform/files.h"
