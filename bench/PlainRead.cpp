// The baseline: read() a file in 1 MiB blocks and do nothing with the bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_read FILE\n");
    return 64;
  }
  const int descriptor = ::open(argv[1], O_RDONLY);
  if (descriptor < 0) {
    std::perror(argv[1]);
    return 2;
  }
  // Page-aligned, as the kernel copies fastest into such memory.
  constexpr std::size_t BlockSize = std::size_t{1} << 20;
  alignas(4096) static char block[BlockSize];
  unsigned long long total = 0;
  for (ssize_t count; (count = ::read(descriptor, block, BlockSize)) > 0;) {
    total += static_cast<unsigned long long>(count);
  }
  ::close(descriptor);
  std::printf("%llu\n", total);
  return 0;
}
