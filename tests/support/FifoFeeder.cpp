/*
 * Feeds a FIFO from the feeder's own thread, sending the piece whole up to `times` times and
 * closing the descriptor however the loop ends.
 */
#include "FifoFeeder.h"

#include <fcntl.h>
#include <unistd.h>

namespace kolvarin::test {

void FifoFeeder::Feed(const std::string& fifo, const std::string& piece,
                      std::chrono::milliseconds pause, int times) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  for (int i = 0; fd >= 0 && !stop_ && i < times; ++i) {
    // A write may take only part of the piece; `sent` marks where the next begins.
    for (std::size_t sent = 0; sent < piece.size();) {
      const ssize_t count = ::write(fd, piece.data() + sent, piece.size() - sent);
      if (count <= 0) {
        ::close(fd);
        return;
      }
      sent += static_cast<std::size_t>(count);
    }
    std::this_thread::sleep_for(pause);
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace kolvarin::test
