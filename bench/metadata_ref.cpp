// Reference for the metadata benchmark: a static program that writes the same bytes
// as the plug-in's metadata answer (captured by bench/run into metadata_bytes.inc) in
// one write and exits. It stands for the least a program can do to answer.
#include <unistd.h>

namespace {
const unsigned char kBytes[] = {
#include "metadata_bytes.inc"
};
}  // namespace

int main() {
  const unsigned char* p = kBytes;
  long left = static_cast<long>(sizeof kBytes);
  while (left > 0) {
    const long n = ::write(1, p, static_cast<unsigned long>(left));
    if (n <= 0) return 1;
    p += n;
    left -= n;
  }
  return 0;
}
