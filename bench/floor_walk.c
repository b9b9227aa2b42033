/* The floor for a compare-only run: the least work a program must do to look
 * at every entry of two trees the way mirvex compares them, and nothing more.
 *
 *   floor_walk SIDE1 SIDE2
 *
 * Every folder of side 1 is read once; each of its entries is looked up with
 * one fstatat (not following links) relative to the open folder on side 1 and
 * one relative to the matching folder on side 2, which is opened with openat.
 * Sub-folders are walked in turn. No log, no decisions: it prints only the
 * number of entries it looked up, so a run can be checked against the tree.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned long long entries;

/* Walks the folder held open as fd1 (side 1) and its match fd2 (side 2, or
 * -1 when side 2 has no such folder). Takes ownership of both. */
static int walk(int fd1, int fd2) {
    DIR* dir = fdopendir(fd1);
    if (dir == NULL) {
        perror("fdopendir");
        close(fd1);
        if (fd2 >= 0)
            close(fd2);
        return -1;
    }
    int status = 0;
    for (;;) {
        errno = 0;
        const struct dirent* e = readdir(dir);
        if (e == NULL)
            break;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat s1, s2;
        if (fstatat(fd1, name, &s1, AT_SYMLINK_NOFOLLOW) != 0) {
            perror(name);
            status = -1;
            continue;
        }
        ++entries;
        int found2 = fd2 >= 0 && fstatat(fd2, name, &s2, AT_SYMLINK_NOFOLLOW) == 0;
        if (S_ISDIR(s1.st_mode)) {
            int sub1 = openat(fd1, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub1 < 0) {
                perror(name);
                status = -1;
                continue;
            }
            int sub2 = -1;
            if (found2 && S_ISDIR(s2.st_mode))
                sub2 = openat(fd2, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (walk(sub1, sub2) != 0)
                status = -1;
        }
    }
    if (errno != 0) {
        perror("readdir");
        status = -1;
    }
    closedir(dir);
    if (fd2 >= 0)
        close(fd2);
    return status;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: floor_walk SIDE1 SIDE2\n");
        return 2;
    }
    int fd1 = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd1 < 0) {
        perror(argv[1]);
        return 1;
    }
    int fd2 = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd2 < 0) {
        perror(argv[2]);
        close(fd1);
        return 1;
    }
    int status = walk(fd1, fd2);
    printf("%llu\n", entries);
    return status == 0 ? 0 : 1;
}
