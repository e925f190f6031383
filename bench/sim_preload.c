/* Loaded into the simulator with LD_PRELOAD by bench/run; it changes nothing the
 * simulator answers:
 * - every accepted connection gets TCP_NODELAY (unless BENCH_SIM_NODELAY=0). Without
 *   it a small answer written in two parts (headers, then body) waits for the client's
 *   delayed acknowledgement, about 40 ms per exchange, which would swamp what the
 *   benchmarks compare;
 * - with BENCH_ACCEPT_LOG set, every accepted connection appends a line to that file,
 *   so the suite can count the connections a command opens. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static void accepted(int fd) {
  if (fd < 0) return;
  const char* nodelay = getenv("BENCH_SIM_NODELAY");
  if (!nodelay || strcmp(nodelay, "0") != 0) {
    int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  const char* log = getenv("BENCH_ACCEPT_LOG");
  if (log && *log) {
    int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      (void)!write(out, "accept\n", 7);
      close(out);
    }
  }
}

int accept(int fd, struct sockaddr* addr, socklen_t* len) {
  static int (*real)(int, struct sockaddr*, socklen_t*);
  if (!real) real = (int (*)(int, struct sockaddr*, socklen_t*))dlsym(RTLD_NEXT, "accept");
  int client = real(fd, addr, len);
  accepted(client);
  return client;
}

int accept4(int fd, struct sockaddr* addr, socklen_t* len, int flags) {
  static int (*real)(int, struct sockaddr*, socklen_t*, int);
  if (!real) real = (int (*)(int, struct sockaddr*, socklen_t*, int))dlsym(RTLD_NEXT, "accept4");
  int client = real(fd, addr, len, flags);
  accepted(client);
  return client;
}
