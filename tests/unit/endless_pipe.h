#pragma once

// A pipe that gives its text and then stays open, so that a reader that wants
// more waits until End(). One definition per system, chosen by CMake.

#include <future>
#include <memory>
#include <string>
#include <thread>

namespace test_support {

class EndlessPipe {
 public:
  explicit EndlessPipe(const std::string& text);
  ~EndlessPipe();
  EndlessPipe(const EndlessPipe&) = delete;
  EndlessPipe& operator=(const EndlessPipe&) = delete;

  // Where a reader opens it, as a UTF-8 path.
  const std::string& Path() const { return m_path; }
  // Closes the pipe: a reader still waiting sees its end.
  void End();

 private:
  struct System;
  std::unique_ptr<System> m_system;
  std::string m_path;
  std::promise<void> m_ended;
  std::thread m_writer;
};

}  // namespace test_support
