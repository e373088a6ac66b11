// Holds an advisory lock on a file the way another copy of the program would, until its
// standard input closes: kv-lock-holder FILE read|write
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 3)
        return 64;
    const bool write = std::strcmp(argv[2], "write") == 0;
    const int fd = open(argv[1], write ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return 2;
    struct flock fl {};
    fl.l_type = write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0)
        return 3;
    std::puts("locked");
    std::fflush(stdout);
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
