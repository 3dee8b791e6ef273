#include <sys/resource.h>

#include <csignal>

#include "full_disk.h"

namespace test_support {

// A file-size limit: writes past it fail with EFBIG once the signal that
// would end the process is ignored.
FullDisk::FullDisk() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  m_previous = limit.rlim_cur;
  std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = kRoomLeft;
  m_holds = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FullDisk::~FullDisk() {
  if (!m_holds) return;
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(m_previous);
  setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace test_support
