#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "endless_pipe.h"
#include "test_support.h"

namespace test_support {

struct EndlessPipe::System {
  TempFolder folder;
};

EndlessPipe::EndlessPipe(const std::string& text) : m_system(std::make_unique<System>()) {
  m_path = (m_system->folder.Path() / "endless").string();
  if (mkfifo(m_path.c_str(), 0600) != 0) throw std::runtime_error("could not make the pipe " + m_path);
  std::signal(SIGPIPE, SIG_IGN);  // the writer outlives a reader that stopped in time
  m_writer = std::thread([this, text, ended = m_ended.get_future()] {
    std::ofstream out(m_path, std::ios::binary);
    out << text << std::flush;
    ended.wait();
  });
}

void EndlessPipe::End() {
  if (!m_writer.joinable()) return;
  m_ended.set_value();
  m_writer.join();
}

EndlessPipe::~EndlessPipe() { End(); }

}  // namespace test_support
