#pragma once

namespace vobix {

// Outcome of reading one record, and summed up over a whole load.
enum : int {
  LOAD_OK = 0,
  LOAD_TOO_OLD = 1,
  LOAD_DAMAGED = 2,
  LOAD_UNRECOGNISED = 3,
};

}  // namespace vobix
