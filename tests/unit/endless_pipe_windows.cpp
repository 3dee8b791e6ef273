#include <windows.h>

#include <random>

#include "endless_pipe.h"

namespace test_support {

// A named pipe: the file functions open it by its name, as they open a file.
struct EndlessPipe::System {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  ~System() {
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
  }
};

EndlessPipe::EndlessPipe(const std::string& text) : m_system(std::make_unique<System>()) {
  std::random_device random;
  m_path = "\\\\.\\pipe\\launcher-test-" + std::to_string(random());
  const std::wstring name(m_path.begin(), m_path.end());
  m_system->pipe =
      CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 0, 0, nullptr);
  if (m_system->pipe == INVALID_HANDLE_VALUE) throw std::runtime_error("could not make the pipe " + m_path);
  m_writer = std::thread([this, text, ended = m_ended.get_future()] {
    const HANDLE pipe = m_system->pipe;
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD written = 0;
      // Fails once a reader that stopped in time has closed its end.
      WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    ended.wait();
  });
}

void EndlessPipe::End() {
  if (!m_writer.joinable()) return;
  m_ended.set_value();
  m_writer.join();
  CloseHandle(m_system->pipe);
  m_system->pipe = INVALID_HANDLE_VALUE;
}

EndlessPipe::~EndlessPipe() { End(); }

}  // namespace test_support
