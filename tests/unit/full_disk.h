#pragma once

// While it lives, every write that would make a file longer than a few bytes
// fails, as on a disk that fills up part way through. One definition per
// system, chosen by CMake.

namespace test_support {

class FullDisk {
 public:
  FullDisk();
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // False where the system cannot make writes fail so.
  bool Holds() const { return m_holds; }

  static constexpr long kRoomLeft = 4;  // bytes a file may still grow to

 private:
  bool m_holds = false;
  unsigned long long m_previous = 0;
};

}  // namespace test_support
