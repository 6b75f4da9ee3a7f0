/* Writes what it inherited to the file named by its argument: the targets of descriptors 0 and 1,
 * then the number of every open descriptor, one per line. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    char targets[2][4096];
    for (int fd = 0; fd < 2; ++fd) {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, targets[fd], sizeof targets[fd] - 1);
        targets[fd][n > 0 ? n : 0] = '\0';
    }
    int open[256];
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return 3;
    int own = dirfd(dir);
    for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        if (e->d_name[0] == '.') continue;
        int fd = atoi(e->d_name);
        if (fd != own && count < 256) open[count++] = fd;
    }
    closedir(dir);
    FILE* out = fopen(argv[1], "w");
    if (!out) return 4;
    fprintf(out, "%s\n%s\n", targets[0], targets[1]);
    for (int i = 0; i < count; ++i) fprintf(out, "%d\n", open[i]);
    fclose(out);
    return 0;
}
