#include "full_disk.h"

namespace test_support {

// Windows has no per-process limit on file sizes.
FullDisk::FullDisk() = default;
FullDisk::~FullDisk() = default;

}  // namespace test_support
