// A display number whose "X server" takes connections and never answers: a
// loopback TCP port (6000 + the number) listening, with nobody accepting.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace dm::test {

class SilentXServer {
 public:
  // Tries display numbers from `first` on; Display() is empty when none was free.
  explicit SilentXServer(int first) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    for (int n = first; fd_ >= 0 && n < first + 60 && display_.empty(); ++n) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 4) == 0)
        display_ = "127.0.0.1:" + std::to_string(n);
    }
  }
  ~SilentXServer() {
    if (fd_ >= 0) close(fd_);
  }
  SilentXServer(const SilentXServer&) = delete;
  SilentXServer& operator=(const SilentXServer&) = delete;

  const std::string& Display() const { return display_; }

 private:
  int fd_ = -1;
  std::string display_;
};

}  // namespace dm::test
