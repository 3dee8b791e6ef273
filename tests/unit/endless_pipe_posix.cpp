#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <utility>

#include "endless_pipe.h"
#include "test_support.h"

namespace test_support {

// Both ends are opened before any reader comes: a writer that opened only
// once a reader had come would wait for good on a reader that opened and let
// go first. The keeper, open for reading too, is what lets the writer open at
// once and keeps the pipe from ever ending for a reader.
struct EndlessPipe::System {
  TempFolder folder;
  int keeper = -1;
  int writer = -1;
  ~System() {
    if (keeper >= 0) close(keeper);
    if (writer >= 0) close(writer);
  }
};

EndlessPipe::EndlessPipe(const std::string& text) : m_system(std::make_unique<System>()) {
  m_path = (m_system->folder.Path() / "endless").string();
  if (mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("could not make the pipe " + m_path);
  m_system->keeper = open(m_path.c_str(), O_RDWR | O_CLOEXEC);
  m_system->writer = open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
  if (m_system->keeper < 0 || m_system->writer < 0) throw std::runtime_error("could not open the pipe " + m_path);
  std::signal(SIGPIPE, SIG_IGN);  // the writer outlives every reader
  m_writer = std::thread([file = m_system->writer, text, ended = m_ended.get_future()] {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t wrote = write(file, text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
    ended.wait();
  });
}

// Without the keeper the pipe has no reader of its own left, so a writer
// still waiting for room is told that no one reads and stops; once the
// writer's end is closed too, a reader still waiting sees the pipe end.
void EndlessPipe::End() {
  if (!m_writer.joinable()) return;
  m_ended.set_value();
  close(std::exchange(m_system->keeper, -1));
  m_writer.join();
  close(std::exchange(m_system->writer, -1));
}

EndlessPipe::~EndlessPipe() { End(); }

}  // namespace test_support
